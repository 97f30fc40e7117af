/*
 * Turns UTF-16 text into 7-bit RTF bytes, one code unit at a time. The two entry points differ
 * only in whether backslashes, braces and line breaks are escaped.
 */
#include "demo/builder/RtfText.h"

namespace {

QByteArray escaped(const QString& aText, bool anEscapeMarkup)
{
    QByteArray rtf;
    rtf.reserve(aText.size());
    for (const QChar c : aText) {
        const char16_t unit = c.unicode();
        if (unit >= 0xA0 && unit <= 0xFF) {
            // The hex comes out as two lowercase digits, since the unit is at least 0xA0; for
            // example, é (0xE9) becomes \'e9.
            rtf += "\\'" + QByteArray::number(unit, 16);
        } else if (unit >= 0x80) {
            rtf += "\\u" + QByteArray::number(static_cast<qint16>(unit)) + "\\'3f";
        } else if (anEscapeMarkup && (unit == u'\\' || unit == u'{' || unit == u'}')) {
            rtf += '\\';
            rtf += static_cast<char>(unit);
        } else if (anEscapeMarkup && unit == u'\n') {
            rtf += "\\par ";
        } else {
            // The remaining ASCII, control characters included, is copied unchanged. In source
            // mode this also covers backslashes, braces and line breaks.
            rtf += static_cast<char>(unit);
        }
    }
    return rtf;
}

}  // namespace

QByteArray RtfText(const QString& aText)
{
    return escaped(aText, true);
}

QByteArray RtfSource(const QString& anRtf)
{
    return escaped(anRtf, false);
}
