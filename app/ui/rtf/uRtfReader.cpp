#include "app/ui/rtf/uRtfReader.h"

#include <QColor>
#include <QImage>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>
#include <algorithm>

namespace {

// Twips to the document's pixels (96 per inch).
double Pixels(int aTwips)
{
    return aTwips / 15.0;
}

QTextCharFormat CharFormat(const TRtfCharFormat& aChar)
{
    QTextCharFormat format;
    format.setFontWeight(aChar.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(aChar.Italic);
    format.setFontUnderline(aChar.Underline);
    format.setFontStrikeOut(aChar.StrikeOut);
    if (aChar.VerticalAlign != 0)
        format.setVerticalAlignment(aChar.VerticalAlign > 0 ? QTextCharFormat::AlignSuperScript
                                                            : QTextCharFormat::AlignSubScript);
    if (aChar.FontSizeHalfPoints > 0)
        format.setFontPointSize(aChar.FontSizeHalfPoints / 2.0);
    if (!aChar.FontFamily.isEmpty())
        format.setFontFamilies({aChar.FontFamily});
    if (aChar.HasColor)
        format.setForeground(QColor(aChar.Color));
    if (aChar.HasBackground)
        format.setBackground(QColor(aChar.Background));
    return format;
}

QTextBlockFormat BlockFormat(const TRtfParagraphFormat& aParagraph)
{
    QTextBlockFormat format;
    switch (aParagraph.Alignment) {
    case TRtfParagraphFormat::Left: format.setAlignment(Qt::AlignLeft); break;
    case TRtfParagraphFormat::Center: format.setAlignment(Qt::AlignHCenter); break;
    case TRtfParagraphFormat::Right: format.setAlignment(Qt::AlignRight); break;
    case TRtfParagraphFormat::Justify: format.setAlignment(Qt::AlignJustify); break;
    }
    format.setLeftMargin(Pixels(aParagraph.LeftIndent));
    format.setRightMargin(Pixels(aParagraph.RightIndent));
    format.setTextIndent(Pixels(aParagraph.FirstLineIndent));
    // A bullet or number hangs before the paragraph: the tab after it goes
    // to the left indent, where the lines below begin.
    if (aParagraph.FirstLineIndent < 0)
        format.setTabPositions({QTextOption::Tab(Pixels(aParagraph.LeftIndent), QTextOption::LeftTab)});
    format.setTopMargin(Pixels(aParagraph.SpaceBefore));
    format.setBottomMargin(Pixels(aParagraph.SpaceAfter));
    return format;
}

QTextTableFormat TableFormat()
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    return format;
}

// Writes what the parser reads at the end of the document, or into the table
// cell the paragraph belongs to.
class TDocumentBuilder : public TRtfSink {
public:
    explicit TDocumentBuilder(QTextDocument& aDocument) : fDocument(aDocument), fCursor(&aDocument) {}

    void Text(const QString& aText, const TRtfCharFormat& aChar, const TRtfParagraphFormat& aParagraph) override
    {
        Place(aParagraph.InTable);
        fCursor.insertText(aText, CharFormat(aChar));
    }

    void Picture(const TRtfPicture& aPicture, const TRtfParagraphFormat& aParagraph) override
    {
        QImage image;
        if (!image.loadFromData(aPicture.Data, aPicture.Format.constData()))
            return;
        Place(aParagraph.InTable);
        const QUrl name(QStringLiteral("rtf-picture:%1").arg(++fPictureCount));
        fDocument.addResource(QTextDocument::ImageResource, name, image);
        QTextImageFormat format;
        format.setName(name.toString());
        if (aPicture.Width > 0 && aPicture.Height > 0) {
            format.setWidth(Pixels(aPicture.Width));
            format.setHeight(Pixels(aPicture.Height));
        }
        fCursor.insertImage(format);
    }

    void ParagraphEnd(const TRtfParagraphFormat& aParagraph) override
    {
        Place(aParagraph.InTable);
        fCursor.setBlockFormat(BlockFormat(aParagraph));
        fCursor.insertBlock();
    }

    void CellEnd(const TRtfParagraphFormat& aParagraph) override
    {
        Place(true);
        fCursor.setBlockFormat(BlockFormat(aParagraph));
        ++fColumn;
        fPlaced = false;
    }

    void RowEnd() override
    {
        if (!fTable)
            return;
        ++fRow;
        fColumn = 0;
        fPlaced = false;
    }

    void DocumentEnd(const TRtfParagraphFormat& aParagraph) override
    {
        if (!fTable)
            fCursor.setBlockFormat(BlockFormat(aParagraph));
    }

private:
    // Moves the cursor to where a paragraph in or outside a table goes:
    // tables grow by a row after each row end and by columns as cells come.
    void Place(bool aInTable)
    {
        if (!aInTable) {
            if (fTable) {
                fTable = nullptr;
                fCursor.movePosition(QTextCursor::End);
            }
            return;
        }
        if (!fTable) {
            fTable = fCursor.insertTable(1, 1, TableFormat());
            fRow = 0;
            fColumn = 0;
            fPlaced = false;
        }
        if (fPlaced)
            return;
        if (fRow >= fTable->rows()) {
            fTable->appendRows(1);
            fRow = fTable->rows() - 1;
        }
        const int column = std::min(fColumn, TRtfReader::cMaxTableColumns - 1);
        if (column >= fTable->columns())
            fTable->appendColumns(column - fTable->columns() + 1);
        fCursor = fTable->cellAt(fRow, column).lastCursorPosition();
        fPlaced = true;
    }

    QTextDocument& fDocument;
    QTextCursor fCursor;
    QTextTable* fTable = nullptr;
    int fRow = 0;
    int fColumn = 0;
    bool fPlaced = false;
    int fPictureCount = 0;
};

}  // namespace

void TRtfReader::Read(const QByteArray& aRtf, QTextDocument& aDocument)
{
    const bool undo = aDocument.isUndoRedoEnabled();
    aDocument.setUndoRedoEnabled(false);
    aDocument.clear();
    try {
        TDocumentBuilder builder(aDocument);
        TRtfParser::Parse(aRtf, builder);
    } catch (...) {
        aDocument.clear();
        aDocument.setUndoRedoEnabled(undo);
        throw;
    }
    aDocument.setUndoRedoEnabled(undo);
}
