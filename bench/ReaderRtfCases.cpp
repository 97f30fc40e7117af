// The RTF reader's worst cases: documents made of one short piece repeated,
// each repeat a run of its own format, a paragraph, a letter of one word or
// a table row in the QTextDocument the reader builds. The time counts the
// read and the layout at the width of a document view.

#include "app/ui/rtf/uRtfReader.h"
#include "bench/ReaderBenchCase.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextDocument>

namespace {

constexpr int kViewWidth = 800;

QString ReadRtf(const QByteArray& aInput)
{
    QTextDocument document;
    try {
        TRtfReader::Read(aInput, document);
    } catch (const ERtfReadError& error) {
        return QStringLiteral("refused: ") + error.Message();
    }
    QElapsedTimer layout;
    layout.start();
    document.setTextWidth(kViewWidth);
    const QSizeF size = document.documentLayout()->documentSize();
    return QStringLiteral("%1 characters in %2 blocks, %3 pixels high, laid out in %4 s")
        .arg(document.characterCount())
        .arg(document.blockCount())
        .arg(size.height(), 0, 'f', 0)
        .arg(double(layout.elapsed()) / 1000);
}

// A document of aHead and then aPiece repeated as often as the size says.
TReaderBenchCase RepeatedPiece(const QString& aName, const QString& aSizeMeaning, const QByteArray& aHead,
                               const QByteArray& aPiece, QList<qint64> aSizes, qint64 aSmokeSize)
{
    return {aName, aSizeMeaning, aSizes, aSmokeSize,
            [aHead, aPiece](qint64 aSize) { return "{\\rtf1\\ansi " + aHead + aPiece.repeated(aSize) + "}"; },
            ReadRtf};
}

QByteArray WordAtBound()
{
    return QByteArray(TRtfWordMeter::cMaxWordLetters, 'a');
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
        RepeatedPiece(QStringLiteral("rtf-long-word"), QStringLiteral("letters"), {}, "a", {250000, 500000}, 1000),
        RepeatedPiece(QStringLiteral("rtf-longest-words"), QStringLiteral("words"), {}, WordAtBound() + " ",
                      {1000, 2000}, 10),
        // A letter a line: each line walks the rest of its word.
        RepeatedPiece(QStringLiteral("rtf-longest-words-largest-font"), QStringLiteral("words"), "\\fs3276 ",
                      WordAtBound() + " ", {100, 200}, 2),
        RepeatedPiece(QStringLiteral("rtf-words-of-most-runs"), QStringLiteral("words"), {},
                      QByteArray("\\b a\\b0 a").repeated(TRtfWordMeter::cMaxWordRuns / 2) + " ", {5000, 10000}, 10),
        RepeatedPiece(QStringLiteral("rtf-paragraphs"), QStringLiteral("paragraphs"), {}, "\\par ",
                      {TRtfReader::cMaxParagraphs / 2, TRtfReader::cMaxParagraphs}, 2000),
        RepeatedPiece(QStringLiteral("rtf-words"), QStringLiteral("words of seven letters"), {}, "abcdefg ",
                      {250000, 500000}, 1000),
        RepeatedPiece(QStringLiteral("rtf-font-families"), QStringLiteral("runs in each of 1000 fonts"), EveryFont(true),
                      EveryFont(false), {100, 200}, 1),
    };
}
