#pragma once
// RTF is 7-bit text. The demo's RTF sources and document texts are written in
// UTF-8 for readability; the builder escapes every character outside ASCII:
// those of the Latin-1 range as \'hh (the same byte in the ANSI code page
// 1252), all others as the Unicode escape \uN with N the signed 16-bit code
// unit, followed by the fallback character written as \'3f ("?"), so that no
// reader takes the text after it for part of the escape. RtfText also escapes
// backslashes and braces and turns line breaks into paragraphs; RtfSource
// keeps the markup of an RTF source.

#include <QByteArray>
#include <QString>

QByteArray RtfText(const QString& aText);
QByteArray RtfSource(const QString& anRtf);
