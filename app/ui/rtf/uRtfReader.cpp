#include "app/ui/rtf/uRtfReader.h"

#include "foundation/ZorvImageUtils.h"

#include <QColor>
#include <QImage>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTextTable>
#include <QUrl>

namespace {

// Twips to the document's pixels (96 per inch).
double Pixels(int aTwips)
{
    return aTwips / 15.0;
}

// The document keeps each distinct format once, found by a hash that reads
// a number but not a list of families: without the family's number, runs
// that differ only in their font would all share one hash, and a document
// of many fonts would take the square of its runs to read.
constexpr int kFontFamilyNumber = QTextFormat::UserProperty;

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
    if (!aChar.FontFamily.isEmpty()) {
        format.setFontFamilies({aChar.FontFamily});
        format.setProperty(kFontFamilyNumber, aChar.FontFamilyNumber);
    }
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

// The first reading of the document: the size each table reaches and the
// pictures that decode. A QTextTable rebuilds its whole grid whenever it
// gains a row, so the second reading makes each table at its full size. It
// also refuses a document its view could not lay out in proportion to its
// length.
class TDocumentSurvey : public TRtfSink {
public:
    struct TTableSize {
        int rows = 0;
        int columns = 0;
    };

    void Text(const QString& aText, const TRtfCharFormat& aChar, const TRtfParagraphFormat& aParagraph) override
    {
        Place(aParagraph.InTable);
        fWords.Text(aText, aChar);
    }

    void Picture(const TRtfPicture& aPicture, const TRtfParagraphFormat& aParagraph) override
    {
        fPictures.append(Decoded(aPicture));
        if (fPictures.constLast().isNull())
            return;
        Place(aParagraph.InTable);
        fWords.Picture();
    }

    void ParagraphEnd(const TRtfParagraphFormat& aParagraph) override
    {
        Place(aParagraph.InTable);
        fWords.ParagraphEnd();
        if (++fParagraphs > TRtfReader::cMaxParagraphs)
            throw ERtfReadError(
                QStringLiteral("The RTF document holds more than %1 paragraphs.").arg(TRtfReader::cMaxParagraphs));
    }

    void CellEnd(const TRtfParagraphFormat&) override
    {
        Place(true);
        fWords.ParagraphEnd();
        fFlow.CellEnd();
    }

    void RowEnd() override { fFlow.RowEnd(); }

    void DocumentEnd(const TRtfParagraphFormat&) override
    {
        fWords.ParagraphEnd();
        if (fFlow.InTable())
            TableEnded();
    }

    // In the order the document shows them; a null image for a picture
    // that does not decode.
    const QList<QImage>& Pictures() const { return fPictures; }
    const QList<TTableSize>& TableSizes() const { return fTableSizes; }

private:
    // A damaged picture is left out, as other readers of RTF do; one past
    // the bounds of pictures refuses the document.
    QImage Decoded(const TRtfPicture& aPicture)
    {
        try {
            return fPictureDecoder.Decode(aPicture.Data);
        } catch (const EZorvImageTooLarge& e) {
            throw ERtfReadError(e.Message());
        } catch (const EZorvImageError&) {
            return {};
        }
    }

    void Place(bool aInTable)
    {
        const TRtfTableFlow::TStep step = fFlow.Place(aInTable);
        // The text goes into another paragraph of the document.
        if (step != TRtfTableFlow::TStep::Stay)
            fWords.ParagraphEnd();
        if (step == TRtfTableFlow::TStep::TableEnded)
            TableEnded();
        else if (step == TRtfTableFlow::TStep::TableStarted && fTableSizes.size() == TRtfReader::cMaxTables)
            throw ERtfReadError(
                QStringLiteral("The RTF document holds more than %1 tables.").arg(TRtfReader::cMaxTables));
    }

    void TableEnded()
    {
        fCells += qint64(fFlow.Rows()) * fFlow.Columns();
        if (fCells > TRtfReader::cMaxTableCells)
            throw ERtfReadError(
                QStringLiteral("The RTF document's tables hold more than %1 cells.").arg(TRtfReader::cMaxTableCells));
        fTableSizes.append({fFlow.Rows(), fFlow.Columns()});
    }

    TRtfTableFlow fFlow;
    TZorvImageListDecoder fPictureDecoder;
    QList<QImage> fPictures;
    QList<TTableSize> fTableSizes;
    qint64 fCells = 0;
    TRtfWordMeter fWords;
    int fParagraphs = 0;
};

// Writes what the parser reads at the end of the document, or into the table
// cell the paragraph belongs to.
class TDocumentBuilder : public TRtfSink {
public:
    TDocumentBuilder(QTextDocument& aDocument, const TDocumentSurvey& aSurvey)
        : fDocument(aDocument), fSurvey(aSurvey), fCursor(&aDocument)
    {
    }

    void Text(const QString& aText, const TRtfCharFormat& aChar, const TRtfParagraphFormat& aParagraph) override
    {
        Place(aParagraph.InTable);
        fCursor.insertText(aText, CharFormat(aChar));
    }

    void Picture(const TRtfPicture& aPicture, const TRtfParagraphFormat& aParagraph) override
    {
        const QImage image = fSurvey.Pictures().value(fPictureIndex++);
        if (image.isNull())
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
        fFlow.CellEnd();
    }

    void RowEnd() override { fFlow.RowEnd(); }

    void DocumentEnd(const TRtfParagraphFormat& aParagraph) override
    {
        if (!fFlow.InTable())
            fCursor.setBlockFormat(BlockFormat(aParagraph));
    }

private:
    // Moves the cursor to where a paragraph in or outside a table goes.
    void Place(bool aInTable)
    {
        switch (fFlow.Place(aInTable)) {
        case TRtfTableFlow::TStep::Stay:
            return;
        case TRtfTableFlow::TStep::TableEnded:
            // Not movePosition, which lays out the block it leaves.
            fCursor.setPosition(fDocument.characterCount() - 1);
            return;
        case TRtfTableFlow::TStep::TableStarted: {
            const TDocumentSurvey::TTableSize size = fSurvey.TableSizes().value(fTableIndex++);
            fTable = fCursor.insertTable(size.rows, size.columns, TableFormat());
            break;
        }
        case TRtfTableFlow::TStep::CellEntered:
            break;
        }
        fCursor = fTable->cellAt(fFlow.Row(), fFlow.Column()).lastCursorPosition();
    }

    QTextDocument& fDocument;
    const TDocumentSurvey& fSurvey;
    QTextCursor fCursor;
    TRtfTableFlow fFlow;
    QTextTable* fTable = nullptr;
    qsizetype fTableIndex = 0;
    qsizetype fPictureIndex = 0;
    int fPictureCount = 0;
};

}  // namespace

void TRtfReader::Read(const QByteArray& aRtf, QTextDocument& aDocument)
{
    const bool undo = aDocument.isUndoRedoEnabled();
    aDocument.setUndoRedoEnabled(false);
    aDocument.clear();
    // One edit block: the document finds its tables and tells its layout
    // once, and the cursor no longer lays out its block after each insert,
    // which made a block of many runs cost the square of its length.
    QTextCursor edit(&aDocument);
    edit.beginEditBlock();
    try {
        TDocumentSurvey survey;
        TRtfParser::Parse(aRtf, survey);
        TDocumentBuilder builder(aDocument, survey);
        TRtfParser::Parse(aRtf, builder);
    } catch (...) {
        edit.endEditBlock();
        aDocument.clear();
        aDocument.setUndoRedoEnabled(undo);
        throw;
    }
    edit.endEditBlock();
    aDocument.setUndoRedoEnabled(undo);
}
