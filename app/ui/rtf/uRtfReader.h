#pragma once
// TRtfReader: shows an RTF document in a QTextDocument: paragraphs with
// alignment, indents and spacing; bold, italic, underline, struck-out,
// raised and lowered text in the document's fonts, sizes and colours; PNG and
// JPEG pictures, within the bounds of one list of pictures
// (foundation/ZorvImageUtils.h); simple tables. Text in fonts and sizes the document does not
// name keeps the QTextDocument's default font.
//
// Read replaces what the document held, in time in proportion to the RTF's
// length. Bytes that are no RTF, or a document past the bounds below, raise
// ERtfReadError (uRtfParser.h) and leave the document empty. A document it
// accepts is laid out in time in proportion to its length.

#include "app/ui/rtf/uRtfParser.h"
#include "app/ui/rtf/uRtfTableFlow.h"
#include "app/ui/rtf/uRtfWordMeter.h"

#include <QByteArray>

class QTextDocument;

class TRtfReader {
public:
    // Tables wider than this put further cells into their last column.
    static constexpr int cMaxTableColumns = TRtfTableFlow::cMaxColumns;
    // A document past either bound is refused. The document holds each
    // table in about 1 kB and each cell in about 120 bytes, however little
    // of the RTF they take: a row shorter than the widest of its table
    // still takes the full width.
    static constexpr int cMaxTables = 10000;
    static constexpr int cMaxTableCells = 200000;
    // Laid out, each paragraph takes about 550 bytes however short it is:
    // a document of more paragraphs than this is refused. Its words are
    // bounded too (uRtfWordMeter.h).
    static constexpr int cMaxParagraphs = 100000;

    static void Read(const QByteArray& aRtf, QTextDocument& aDocument);
};
