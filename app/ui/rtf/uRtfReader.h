#pragma once
// TRtfReader: shows an RTF document in a QTextDocument: paragraphs with
// alignment, indents and spacing; bold, italic, underline, struck-out,
// raised and lowered text in the document's fonts, sizes and colours; PNG and
// JPEG pictures; simple tables. Text in fonts and sizes the document does not
// name keeps the QTextDocument's default font.
//
// Read replaces what the document held. Bytes that are no RTF raise
// ERtfReadError (uRtfParser.h) and leave the document empty.

#include "app/ui/rtf/uRtfParser.h"

#include <QByteArray>

class QTextDocument;

class TRtfReader {
public:
    // Tables wider than this put further cells into their last column.
    static constexpr int cMaxTableColumns = 64;

    static void Read(const QByteArray& aRtf, QTextDocument& aDocument);
};
