// The RTF reader's worst cases: documents made of one short piece repeated,
// each repeat a run of its own format, a paragraph or a table row in the
// QTextDocument the reader builds.

#include "app/ui/rtf/uRtfReader.h"
#include "bench/ReaderBenchCase.h"

#include <QTextDocument>

namespace {

QString ReadRtf(const QByteArray& aInput)
{
    QTextDocument document;
    try {
        TRtfReader::Read(aInput, document);
    } catch (const ERtfReadError& error) {
        return QStringLiteral("refused: ") + error.Message();
    }
    return QStringLiteral("%1 characters in %2 blocks").arg(document.characterCount()).arg(document.blockCount());
}

// A document of aHead and then aPiece repeated as often as the size says.
TReaderBenchCase RepeatedPiece(const QString& aName, const QString& aSizeMeaning, const QByteArray& aHead,
                               const QByteArray& aPiece, QList<qint64> aSizes, qint64 aSmokeSize)
{
    return {aName, aSizeMeaning, aSizes, aSmokeSize,
            [aHead, aPiece](qint64 aSize) { return "{\\rtf1\\ansi " + aHead + aPiece.repeated(aSize) + "}"; },
            ReadRtf};
}

// Every font a document may name, each family in turn: a run in each.
QByteArray EveryFont(bool aTable)
{
    QByteArray fonts;
    for (int i = 0; i < TRtfParser::cMaxFontFamilies; ++i) {
        const QByteArray number = QByteArray::number(i);
        fonts += aTable ? "{\\f" + number + " F" + number + ";}" : "\\f" + number + " a";
    }
    return aTable ? "{\\fonttbl" + fonts + "}" : fonts;
}

}  // namespace

QList<TReaderBenchCase> RtfReaderCases()
{
    return {
        RepeatedPiece(QStringLiteral("rtf-bold-alternations"), QStringLiteral("bold and plain pairs"), {},
                      "\\b a\\b0 a", {60000, 120000}, 500),
        RepeatedPiece(QStringLiteral("rtf-sibling-groups"), QStringLiteral("groups"), {}, "{\\b a}", {100000, 200000},
                      1000),
        RepeatedPiece(QStringLiteral("rtf-table-rows"), QStringLiteral("rows"), {}, "\\trowd\\cellx1000 a\\cell\\row",
                      {5000, 10000}, 200),
        RepeatedPiece(QStringLiteral("rtf-table-rows-in-table"), QStringLiteral("rows"), {},
                      "\\trowd\\cellx1000\\pard\\intbl a\\cell\\row", {15000, 30000}, 200),
        RepeatedPiece(QStringLiteral("rtf-tables"), QStringLiteral("tables"), {}, "-\\cell", {5000, 10000}, 200),
        RepeatedPiece(QStringLiteral("rtf-wide-table-rows"), QStringLiteral("rows"),
                      "\\pard\\intbl" + QByteArray("\\cell").repeated(TRtfReader::cMaxTableColumns) + "\\row",
                      "\\cell\\row", {1500, 3000}, 20),
        RepeatedPiece(QStringLiteral("rtf-paragraphs"), QStringLiteral("paragraphs"), {}, "\\par ", {200000, 400000},
                      2000),
        RepeatedPiece(QStringLiteral("rtf-font-families"), QStringLiteral("runs in each of 1000 fonts"), EveryFont(true),
                      EveryFont(false), {100, 200}, 1),
    };
}
