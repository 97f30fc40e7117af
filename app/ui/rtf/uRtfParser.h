#pragma once
// TRtfParser: reads RTF bytes and hands what they show, in order, to a sink:
// runs of text with their character format, paragraph and table-cell ends
// with their paragraph format, row ends and pictures (PNG or JPEG). It keeps
// the font and colour tables, the code pages and the Unicode skip counts, and
// passes over destinations it does not show (\* groups, headers, footnotes,
// field instructions, metafile pictures and the like).
//
// The input is hostile: group depth is bounded, \bin counts are checked
// against the bytes left, numbers are clamped to sensible ranges, and a
// document that is no RTF or nests too deeply raises ERtfReadError. Any other
// bytes read to the end without a crash; text after the outer group is ignored.

#include "foundation/ZorvExceptions.h"

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <vector>

class ERtfReadError : public Exception {
public:
    using Exception::Exception;
};

struct TRtfCharFormat {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int VerticalAlign = 0;   // -1 subscript, 0 normal, 1 superscript
    int FontSizeHalfPoints = 0;  // 0: the reader's default size
    QString FontFamily;  // empty: the reader's default font
    // The same number for the same family, told apart without reading the
    // family's text; -1 with the reader's default font.
    int FontFamilyNumber = -1;
    bool HasColor = false;
    QRgb Color = 0;
    bool HasBackground = false;
    QRgb Background = 0;

    bool operator==(const TRtfCharFormat&) const = default;
};

struct TRtfParagraphFormat {
    enum TAlignment { Left, Center, Right, Justify };
    TAlignment Alignment = Left;
    // Distances in twips (1/1440 inch).
    int LeftIndent = 0;
    int RightIndent = 0;
    int FirstLineIndent = 0;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    bool InTable = false;
};

struct TRtfPicture {
    QByteArray Data;
    QByteArray Format;  // "PNG" or "JPEG"
    // Shown size in twips; 0 when the document gives none.
    int Width = 0;
    int Height = 0;
};

class TRtfSink {
public:
    virtual ~TRtfSink() = default;
    virtual void Text(const QString& aText, const TRtfCharFormat& aChar, const TRtfParagraphFormat& aParagraph) = 0;
    virtual void Picture(const TRtfPicture& aPicture, const TRtfParagraphFormat& aParagraph) = 0;
    virtual void ParagraphEnd(const TRtfParagraphFormat& aParagraph) = 0;
    virtual void CellEnd(const TRtfParagraphFormat& aParagraph) = 0;
    virtual void RowEnd() = 0;
    // The last paragraph, which the document may leave without \par.
    virtual void DocumentEnd(const TRtfParagraphFormat& aParagraph) = 0;
};

class TRtfParser {
public:
    static constexpr int cMaxGroupDepth = 256;
    // Laying out text costs a look-up in the system's fonts for each family
    // the first time it is met, and those grow slower the more there were:
    // a document that names more families than this is refused.
    static constexpr int cMaxFontFamilies = 1000;

    static void Parse(const QByteArray& aRtf, TRtfSink& aSink);
};
