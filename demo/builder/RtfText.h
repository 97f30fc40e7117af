#pragma once
// RTF is 7-bit text. The demo's RTF sources and document texts are written in
// UTF-8 for readability; RtfText turns every character outside ASCII into its
// RTF Unicode escape (\uN? with N the signed 16-bit code unit), so German and
// Hebrew read right in any RTF reader. Plain text (RtfText) also has its
// backslashes and braces escaped; RTF source (RtfSource) keeps its markup.

#include <QByteArray>
#include <QString>

QByteArray RtfText(const QString& aText);
QByteArray RtfSource(const QString& anRtf);
