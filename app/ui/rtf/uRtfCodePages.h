#pragma once
// Windows code pages of RTF documents: the document's \ansicpg and the code
// pages that font character sets (\fcharset) imply, decoded to UTF-16.

#include <QByteArray>
#include <QString>

class TRtfCodePages {
public:
    static constexpr int cAnsi = 1252;

    // The code page of a font character set; 0 when the charset implies none
    // (the document's code page applies).
    static int FromCharset(int aCharset);

    // Bytes in that code page; a byte sequence the code page does not hold
    // gives U+FFFD, and an unknown code page reads as Windows-1252.
    static QString Decode(int aCodePage, const QByteArray& aBytes);
};
