/*
 * Tests the RTF reader by reading RTF bytes into a fresh QTextDocument and checking what lands
 * there: its plain text against an external oracle, character and block formats, tables, code
 * pages and Unicode escapes, pictures, and input refused past a bound. The helpers above the tests
 * turn a read document into word lists, formats or table strings that the cases compare. A refused
 * read throws ERtfReadError, and the tests check that the target document is then empty, even when
 * it held text before. Cases are built from the TRtfParser, TRtfReader and TRtfWordMeter constants
 * so that each one sits exactly at a bound or one past it.
 */
#include "app/ui/rtf/uRtfReader.h"
#include "app/ui/rtf/uRtfWordMeter.h"
#include "tests/support/Oracle.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/PngBytes.h"
#include "tests/support/QtPrinters.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

QByteArray Fixture(const QString& aName)
{
    // The fixture path is the build's fixtures folder plus "rtf/"; a file that does not open
    // records a failure and yields empty bytes, so the test goes on and fails on its own checks.
    QFile file(QStringLiteral(QUENLAR_FIXTURES_DIR "/rtf/") + aName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << aName.toStdString();
    return file.readAll();
}

QStringList Words(const QString& aText)
{
    // simplified() folds line breaks, tabs and runs of spaces into one space first, so "a\n\n b"
    // gives {"a", "b"} and layout differences do not count against the oracle.
    return aText.simplified().split(u' ', Qt::SkipEmptyParts);
}

QString PlainText(const QByteArray& aRtf)
{
    // A new document for each read; an ERtfReadError from Read propagates to the calling test.
    QTextDocument document;
    TRtfReader::Read(aRtf, document);
    return document.toPlainText();
}

// The format of the fragment holding aText; a default format when none does.
QTextCharFormat FormatOf(const QTextDocument& aDocument, const QString& aText)
{
    // The first fragment in document order whose text contains aText wins, so the searched text
    // should be unique. A fragment is a run of one format, so text spread over two formats matches
    // nothing.
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(aText))
                return it.fragment().charFormat();
    ADD_FAILURE() << "no fragment holds " << aText.toStdString();
    return {};
}

// A font table of aCount fonts, \f0 to \f<aCount - 1>, of the families F0, F1 and on.
QByteArray FontTable(int aCount)
{
    // FontTable(2) gives "{\fonttbl{\f0 F0;}{\f1 F1;}}": each entry's number and family differ, so
    // each counts as a family of its own.
    QByteArray table = "{\\fonttbl";
    for (int i = 0; i < aCount; ++i)
        table += "{\\f" + QByteArray::number(i) + " F" + QByteArray::number(i) + ";}";
    return table + "}";
}

QTextBlockFormat BlockFormatOf(const QTextDocument& aDocument, const QString& aText)
{
    // The first block whose text contains aText wins, as in FormatOf.
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next())
        if (block.text().contains(aText))
            return block.blockFormat();
    ADD_FAILURE() << "no block holds " << aText.toStdString();
    return {};
}

QString CellText(const QTextTable& aTable, int aRow, int aColumn)
{
    const QTextTableCell cell = aTable.cellAt(aRow, aColumn);
    // Selecting from the cell's first to its last cursor position takes all of its paragraphs,
    // joined by QChar::ParagraphSeparator, which TablesText turns into "/".
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Each table of the document as text: its rows on lines of their own, the
// cells of a row parted by "|", the paragraphs of a cell by "/".
QStringList TablesText(const QTextDocument& aDocument)
{
    QStringList tables;
    // Only the root frame's direct children are looked at, so a table inside another frame is not
    // listed; frames that are not tables are skipped.
    for (QTextFrame* frame : aDocument.rootFrame()->childFrames()) {
        const auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QStringList rows;
        for (int row = 0; row < table->rows(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columns(); ++column)
                cells << CellText(*table, row, column).replace(QChar::ParagraphSeparator, u'/');
            rows << cells.join(u'|');
        }
        tables << rows.join(u'\n');
    }
    return tables;
}

TEST(RtfReader, TextEqualsWhatUnrtfReads)
{
    for (const QString& name : {QStringLiteral("formatted.rtf"), QStringLiteral("table.rtf")}) {
        SCOPED_TRACE(name.toStdString());
        const TOracleResult oracle =
            RunOracle(QStringLiteral("rtf_words.py"), {QStringLiteral(QUENLAR_FIXTURES_DIR "/rtf/") + name});
        // The oracle script gets the fixture's path and prints its words as a JSON array.
        ASSERT_EQ(oracle.exitCode, 0) << oracle.errors.toStdString();
        QStringList expected;
        for (const QJsonValue& word : QJsonDocument::fromJson(oracle.output.toUtf8()).array())
            expected << word.toString();
        // An empty oracle answer would match an empty reading, so it stops the case instead.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(Words(PlainText(Fixture(name))), expected);
    }
}

TEST(RtfReader, CharacterAndParagraphFormats)
{
    QTextDocument document;
    TRtfReader::Read(Fixture(QStringLiteral("formatted.rtf")), document);
    EXPECT_EQ(FormatOf(document, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatOf(document, QStringLiteral("Plain")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(FormatOf(document, QStringLiteral("italic")).fontItalic());
    EXPECT_TRUE(FormatOf(document, QStringLiteral("underlined")).fontUnderline());
    EXPECT_TRUE(FormatOf(document, QStringLiteral("struck")).fontStrikeOut());
    EXPECT_EQ(FormatOf(document, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(FormatOf(document, QStringLiteral("blue")).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(FormatOf(document, QStringLiteral("Times")).fontFamilies().toStringList(),
              QStringList({QStringLiteral("Times New Roman")}));
    EXPECT_EQ(FormatOf(document, QStringLiteral("Courier")).fontFamilies().toStringList(),
              QStringList({QStringLiteral("Courier New")}));
    EXPECT_EQ(FormatOf(document, QStringLiteral("Plain")).fontFamilies().toStringList(), QStringList({QStringLiteral("Arial")}));
    EXPECT_EQ(FormatOf(document, QStringLiteral("Report heading")).fontPointSize(), 16);
    EXPECT_EQ(FormatOf(document, QStringLiteral("Plain")).fontPointSize(), 12);

    EXPECT_EQ(BlockFormatOf(document, QStringLiteral("Report heading")).alignment(), Qt::AlignHCenter);
    EXPECT_EQ(BlockFormatOf(document, QStringLiteral("Plain")).alignment(), Qt::AlignLeft);
    EXPECT_EQ(BlockFormatOf(document, QStringLiteral("costs")).alignment(), Qt::AlignRight);
    EXPECT_EQ(BlockFormatOf(document, QStringLiteral("skipped")).alignment(), Qt::AlignJustify);
    // 48 and -24 together make a hanging indent: the first line starts 24 left of the rest of the
    // paragraph.
    EXPECT_EQ(BlockFormatOf(document, QStringLiteral("Colours")).leftMargin(), 48);
    EXPECT_EQ(BlockFormatOf(document, QStringLiteral("Colours")).textIndent(), -24);
    // A paragraph's properties end with \pard.
    EXPECT_EQ(BlockFormatOf(document, QStringLiteral("costs")).leftMargin(), 0);
}

// As many fonts as a document may name, one family under two numbers
// counted once; each run keeps the family of its own font.
TEST(RtfReader, EachRunKeepsItsFamilyAmongAsManyFontsAsADocumentMayName)
{
    const int last = TRtfParser::cMaxFontFamilies - 1;
    // chopped(1) drops the table's closing brace so one more entry, number 5000 with family F7,
    // can be added. That makes cMaxFontFamilies + 1 entries, but F7 is already a family, so only
    // cMaxFontFamilies families remain and the read is not refused.
    const QByteArray fonts = FontTable(TRtfParser::cMaxFontFamilies).chopped(1) + "{\\f5000 F7;}}";
    QTextDocument document;
    // \f5000 and \f7 name the same family, and the switch back to \f0 checks that each run keeps
    // its own font rather than the last one set.
    TRtfReader::Read("{\\rtf1 " + fonts + "\\f" + QByteArray::number(last) + " last\\f5000  again\\f7  seven\\f0  first}",
                     document);
    EXPECT_EQ(FormatOf(document, QStringLiteral("last")).fontFamilies().toStringList(),
              QStringList({QStringLiteral("F%1").arg(last)}));
    EXPECT_EQ(FormatOf(document, QStringLiteral("again")).fontFamilies().toStringList(), QStringList({QStringLiteral("F7")}));
    EXPECT_EQ(FormatOf(document, QStringLiteral("seven")).fontFamilies().toStringList(), QStringList({QStringLiteral("F7")}));
    EXPECT_EQ(FormatOf(document, QStringLiteral("first")).fontFamilies().toStringList(), QStringList({QStringLiteral("F0")}));
}

TEST(RtfReader, TablesKeepTheirRowsAndCells)
{
    QTextDocument document;
    TRtfReader::Read(Fixture(QStringLiteral("table.rtf")), document);
    QTextTable* table = nullptr;
    // Keeps the first child frame that is a table and ignores any later ones.
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        table = table ? table : qobject_cast<QTextTable*>(frame);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    EXPECT_EQ(CellText(*table, 0, 0), QStringLiteral("Cell one"));
    EXPECT_EQ(CellText(*table, 0, 1), QStringLiteral("Cell two"));
    EXPECT_EQ(CellText(*table, 1, 0), QStringLiteral("Cell three"));
    EXPECT_EQ(CellText(*table, 1, 1), QStringLiteral("Cell four"));
    // The paragraph after the table follows it in the text, so the table ended at its last row.
    EXPECT_TRUE(document.toPlainText().endsWith(QStringLiteral("After the table.\n")));
}

TEST(RtfReader, TablesTakeTheWidthOfTheirWidestRowAndEndWithTheirLastCell)
{
    struct TCase {
        const char* rtf;
        QStringList tables;
        const char* text;
    };
    // First case: the widest row has three cells, so the row "a" is padded to "a||". The empty
    // \row\row after it add nothing, and "e\par f\cell" is one cell of two paragraphs, "e/f".
    // Second case: "mid" ends the first table, and the document's end closes "d|e" without a \row.
    // Third case: each \cell outside \intbl starts its own table, here two.
    const TCase cases[] = {
        // Rows as wide as the widest; a row end without cells adds no row.
        {R"({\rtf1 before\par\pard\intbl a\cell\row\pard\intbl b\cell c\cell d\cell\row\row\row)"
         R"(\pard\intbl e\par f\cell\row\pard after})",
         {"a||\nb|c|d\ne/f||"},
         "before\n\na\n\n\nb\nc\nd\ne\nf\n\n\nafter"},
        // A paragraph outside ends the table; the document's end does too.
        {R"({\rtf1\pard\intbl a\cell\row\pard mid\par\pard\intbl b\cell c\cell\row\pard\intbl d\cell e})",
         {"a", "b|c\nd|e"},
         "\na\nmid\n\nb\nc\nd\ne\n"},
        // A cell end outside a table paragraph starts a table of its own.
        {R"({\rtf1 a\cell b\cell\row c})", {"", ""}, "a\n\nb\n\nc"},
        // A picture that does not decode starts no table.
        {R"({\rtf1 a\par\pard\intbl {\pict\pngblip 00ff}\pard b})", {}, "a\nb"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.rtf);
        QTextDocument document;
        TRtfReader::Read(c.rtf, document);
        EXPECT_EQ(TablesText(document), c.tables);
        EXPECT_EQ(document.toPlainText(), QString::fromUtf8(c.text));
    }
}

// A view lays out its document anew after each change. However many runs,
// groups, paragraphs, rows and tables the RTF holds, reading changes the
// document as often, so that a view lays them all out once.
TEST(RtfReader, LongDocumentChangesAsOftenAsShortOne)
{
    // Counts contentsChange signals while reading. The same piece read once and read 300 times
    // must give the same count, so reading may not change the document once per run, group,
    // paragraph or row.
    const auto changes = [](const QByteArray& aPieces) {
        QTextDocument document;
        document.documentLayout();  // as a view's document has
        int count = 0;
        QObject::connect(&document, &QTextDocument::contentsChange, [&count] { ++count; });
        TRtfReader::Read("{\\rtf1\\ansi " + aPieces + "}", document);
        return count;
    };
    for (const QByteArray piece : {"\\b a \\b0 a ", "{\\b a} ", "\\par ", "-\\cell", "\\pard\\intbl a\\cell\\row"}) {
        SCOPED_TRACE(piece.toStdString());
        EXPECT_EQ(changes(piece.repeated(300)), changes(piece));
    }
}

TEST(RtfReader, CharactersFromCodePagesAndUnicodeEscapes)
{
    struct TCase {
        const char* rtf;
        const char16_t* text;
    };
    const TCase cases[] = {
        {R"({\rtf1\ansi caf\'e9 \'80 \'93q\'94})", u"café € “q”"},
        {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", u"Привет"},
        {R"({\rtf1\ansi\ansicpg932 \'82\'a0\'82\'a2})", u"あい"},
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset177 David;}}\f0 a{\f1 \'e0\'e1}b})", u"aאבb"},
        {R"({\rtf1\ansi\ansicpg1253{\fonttbl{\f0\fcharset0 Arial;}}\f0 \'e1})", u"α"},
        {R"({\rtf1\ansi \u8364? \u-10179?\u-8704? \u-3913?})", u"€ 😀 \uF0B7"},
        {R"({\rtf1\ansi {\uc2 x\u225\'e1\'e1 y}\u225? z})", u"xá yá z"},
        {R"({\rtf1\ansi {\uc0 \u8364\'80}})", u"€€"},
        {R"({\rtf1\ansi \u-10179?lone})", u"\uFFFDlone"},
        {R"({\rtf1\ansi a\~b\_c\-d \{\}\\ \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})", u"a b‑c\u00ADd {}\\ —–•‘’“”"},
        {R"({\rtf1\ansi one\line two\tab three\par four})", u"one\ntwo\tthree\nfour"},
        {R"({\rtf1\ansi {\*\fldinst x}{\nonshppict {\pict\wmetafile8 0102}}{\stylesheet{\s0 Normal;}}shown})", u"shown"},
        {R"({\rtf1 truncated {\b bold)", u"truncated bold"},
        {R"({\rtf1 end}ignored after the end)", u"end"},
        {"{\\rtf1 hex\\'zzbad\\'4", u"hexzzbad4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(PlainText(QByteArray(c.rtf)), QString::fromUtf16(c.text));
    }
}

QByteArray Encoded(const QImage& aImage, const char* aFormat)
{
    // Encodes the image with Qt's own writer into memory, for embedding as hex or as raw \bin
    // bytes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    aImage.save(&buffer, aFormat);
    return bytes;
}

TEST(RtfReader, PngAndJpegPicturesAreShownOthersSkipped)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QByteArray png = Encoded(image, "PNG");
    const QByteArray jpeg = Encoded(image, "JPEG");
    // Three pictures should be shown: the hex PNG, whose goals of 1500 and 750 give 100 x 50 at 15
    // per pixel, the JPEG inside \shppict, and the raw PNG after \bin with its exact byte count.
    // The metafile in \nonshppict, the EMF and the undecodable "00ff" are skipped.
    const QByteArray rtf = "{\\rtf1\\ansi a{\\pict\\pngblip\\picwgoal1500\\pichgoal750 " + png.toHex() +
                           "}b{\\*\\shppict{\\pict\\jpegblip\\picscalex200 " + jpeg.toHex() +
                           "}}{\\nonshppict{\\pict\\wmetafile8 00}}{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) +
                           " " + png + "}{\\pict\\emfblip 0102}{\\pict\\pngblip 00ff}c}";
    QTextDocument document;
    TRtfReader::Read(rtf, document);
    QList<QTextImageFormat> images;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                images << it.fragment().charFormat().toImageFormat();
    ASSERT_EQ(images.size(), 3);
    EXPECT_EQ(images[0].width(), 100);
    EXPECT_EQ(images[0].height(), 50);
    for (const QTextImageFormat& format : images) {
        // Each stored picture keeps its decoded 4 x 3 size; goals and \picscalex change only the
        // format's display size.
        const QImage shown = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
        EXPECT_EQ(shown.size(), QSize(4, 3));
    }
    // Each shown picture stands in the text as U+FFFC; skipped ones leave nothing.
    EXPECT_EQ(document.toPlainText(), QStringLiteral("a\uFFFCb\uFFFC\uFFFCc"));
}

TEST(RtfReader, HostileInputIsRefusedOrBounded)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("old"));
    // Not RTF, empty, a \bin claiming 999 bytes that are not there, and 300 nested groups are
    // refused. The earlier "old" text must be gone after each refusal.
    for (const QByteArray& bad : {QByteArray("plain text"), QByteArray(), QByteArray("{\\rtf1 a\\bin999 b}"),
                                  QByteArray("{\\rtf1") + QByteArray(300, '{') + "deep"}) {
        SCOPED_TRACE(bad.left(40).toStdString());
        EXPECT_THROW(TRtfReader::Read(bad, document), ERtfReadError);
        EXPECT_TRUE(document.isEmpty());
    }
    // The deepest nesting allowed still reads.
    const int depth = TRtfParser::cMaxGroupDepth - 1;
    // The outer group plus depth inner groups make cMaxGroupDepth levels, closed by depth + 1
    // braces.
    EXPECT_EQ(PlainText("{\\rtf1" + QByteArray(depth, '{') + "deep" + QByteArray(depth + 1, '}')), QStringLiteral("deep"));

    // Oversized numbers are clamped rather than refused: the size ends at 1638 points and the
    // margin at -2112.
    TRtfReader::Read("{\\rtf1 \\fs99999999999999 \\li-99999999999 \\uc99999 big}", document);
    EXPECT_EQ(FormatOf(document, QStringLiteral("big")).fontPointSize(), 1638);
    EXPECT_EQ(document.begin().blockFormat().leftMargin(), -2112);

    QByteArray wide = "{\\rtf1\\trowd\\pard\\intbl ";
    for (int i = 0; i < 100; ++i)
        wide += "c\\cell ";
    // A row of 100 cells is cut to cMaxTableColumns columns, not refused.
    TRtfReader::Read(wide + "\\row}", document);
    const auto* table = qobject_cast<QTextTable*>(document.rootFrame()->childFrames().value(0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columns(), TRtfReader::cMaxTableColumns);
}

// Each table costs the document about 1 kB and each cell of its grid about
// 120 bytes, however few bytes of RTF make them; a picture of a few bytes
// may claim gigabytes, and is refused from its header.
TEST(RtfReader, DocumentsPastTheirBoundsAreRefused)
{
    // One row of cMaxTableColumns cells makes every later row as wide. With rowsAtBound more
    // one-cell rows, the grid holds (rowsAtBound + 1) x cMaxTableColumns cells, one row past
    // cMaxTableCells.
    const QByteArray widestRow = "\\pard\\intbl" + QByteArray("\\cell").repeated(TRtfReader::cMaxTableColumns) + "\\row";
    const int rowsAtBound = TRtfReader::cMaxTableCells / TRtfReader::cMaxTableColumns;
    struct TCase {
        QByteArray rtf;
        QString message;
    };
    // "-\cell" outside a table paragraph starts a table each time, so cMaxTables + 1 repeats make
    // one table too many. 5792 x 5792 is 33,547,264 pixels, about twice the 16,777,216 bound, and
    // the refusal comes from the header bytes alone.
    const TCase cases[] = {
        {"{\\rtf1 " + QByteArray("-\\cell").repeated(TRtfReader::cMaxTables + 1) + "}",
         QStringLiteral("The RTF document holds more than 10000 tables.")},
        {"{\\rtf1 " + widestRow + QByteArray("\\cell\\row").repeated(rowsAtBound) + "}",
         QStringLiteral("The RTF document's tables hold more than 200000 cells.")},
        {"{\\rtf1 a{\\pict\\pngblip " + PngHeaderBytes(5792, 5792).toHex() + "}}",
         QStringLiteral("The image is 5792 x 5792 pixels, more than the 16777216 pixels an image may have.")},
        {"{\\rtf1 a{\\pict\\jpegblip " + ProgressiveJpegBytes(QSize(16, 16), 1, 65).toHex() + "}}",
         QStringLiteral("The image has 65 scans, more than the 64 scans a JPEG image may have.")},
        {"{\\rtf1 " + FontTable(TRtfParser::cMaxFontFamilies + 1) + "a}",
         QStringLiteral("The RTF document names more than 1000 fonts.")},
    };
    for (const TCase& c : cases) {
        QTextDocument document;
        document.setPlainText(QStringLiteral("old"));
        try {
            TRtfReader::Read(c.rtf, document);
            // Reaching this line means the read did not throw; either way the document must end up
            // empty.
            ADD_FAILURE() << "read past the bound: " << c.message.toStdString();
        } catch (const ERtfReadError& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_TRUE(document.isEmpty());
    }
}

// A view lays out a word that does not fit its line in time that grows
// with the square of its letters, and faster still with its runs of one
// format, script or direction: one word of a million letters took 17 s, and
// one of 100,000 bold switches two and a half minutes. Each paragraph takes
// about 550 bytes laid out, however short. Each bound holds exactly.
TEST(RtfReader, DocumentsItsViewCouldNotLayOutInProportionAreRefused)
{
    // Each case is the body of one RTF document. An empty message means it must read; otherwise it
    // must be refused with exactly that message.
    const int letters = TRtfWordMeter::cMaxWordLetters;
    const int runs = TRtfWordMeter::cMaxWordRuns;
    const QByteArray word(letters, 'a');
    const QString tooManyLetters =
        QStringLiteral("The RTF document holds a word of more than 1000 letters with no place to break its line.");
    const QString tooManyRuns =
        QStringLiteral("The RTF document holds a word of more than 100 runs of different formats, scripts or directions.");
    struct TCase {
        QByteArray body;
        QString message;  // empty: read
    };
    // A word of exactly cMaxWordLetters letters reads and one more letter is refused; two halves
    // split by a bold group still make one word of letters + 1. Each "\b a\b0 a" repeat adds two
    // runs, so runs / 2 repeats reach the bound and one more "\b a" passes it. Alternating
    // scripts, and digits among right-to-left letters, add runs in the same way; letters of one
    // script side by side, and digits among left-to-right letters, do not.
    const TCase cases[] = {
        {word, {}},
        {word + "a", tooManyLetters},
        // Spaces after a word hang past the line's end; a paragraph, a cell
        // or a space ends a word, a change of format does not.
        {word + QByteArray(3 * letters, ' ') + word, {}},
        {word + "\\par " + word + "\\intbl\\cell " + word + "\\cell\\row", {}},
        {word.left(letters / 2) + "{\\b " + word.left(letters / 2 + 1) + "}", tooManyLetters},
        // Each ideograph may end a line.
        {QByteArray("\\u20013?").repeated(3 * letters), {}},
        {QByteArray("\\b a\\b0 a").repeated(runs / 2), {}},
        {QByteArray("\\b a\\b0 a").repeated(runs / 2) + "\\b a", tooManyRuns},
        {QByteArray("\\b a \\b0 a ").repeated(runs), {}},
        // Scripts, and digits among letters written right to left.
        {QByteArray("a\\u945?").repeated(runs / 2) + "a", tooManyRuns},
        {QByteArray("\\u1576?1").repeated(runs / 2) + "\\u1576?", tooManyRuns},
        {QByteArray("\\u1576?\\u1577?").repeated(runs) + QByteArray("a1").repeated(runs), {}},
        {QByteArray("\\par ").repeated(TRtfReader::cMaxParagraphs), {}},
        {QByteArray("\\par ").repeated(TRtfReader::cMaxParagraphs + 1),
         QStringLiteral("The RTF document holds more than 100000 paragraphs.")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.body.left(60).toStdString());
        QTextDocument document;
        QString refusal;
        try {
            TRtfReader::Read("{\\rtf1\\ansi " + c.body + "}", document);
        } catch (const ERtfReadError& error) {
            refusal = error.Message();
        }
        // A refused document is left empty and a read one is not; every case's body holds text or
        // paragraphs.
        EXPECT_EQ(refusal, c.message);
        EXPECT_EQ(document.isEmpty(), !c.message.isEmpty());
    }
}

}  // namespace
