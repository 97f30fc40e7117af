/*
 * Implements the three case-insensitive comparisons. Ascii folds only a-z before comparing code
 * units. Unicode uses QStringView's case-insensitive compare, and UnicodeKey folds each code point
 * so that equal texts hash alike. Locale goes through one QCollator that is built on first use and
 * shared by every call, and ResetLocale drops it so the next call builds it again.
 */
#include "foundation/ZorvTextCompare.h"

#include <QCollator>
#include <QLocale>
#include <memory>

namespace {

char16_t asciiUpper(char16_t c)
{
    // Subtracting 32 maps 'a' (97) to 'A' (65); 'é' and other non-ASCII letters stay as they are.
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

std::unique_ptr<QCollator>& localeCollator()
{
    // Returned by reference so ResetLocale can empty it; the next LocaleCompare then builds a
    // collator from the default QLocale of that moment.
    static std::unique_ptr<QCollator> collator;
    if (!collator) {
        collator = std::make_unique<QCollator>(QLocale());
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return collator;
}

}  // namespace

int TZorvTextCompare::AsciiCompare(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = asciiUpper(a[i].unicode());
        const char16_t cb = asciiUpper(b[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // On a common prefix the shorter text sorts first: "ab" against "ABC" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool TZorvTextCompare::AsciiSame(QStringView a, QStringView b)
{
    return a.size() == b.size() && AsciiCompare(a, b) == 0;
}

int TZorvTextCompare::UnicodeCompare(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

bool TZorvTextCompare::UnicodeSame(QStringView a, QStringView b)
{
    return UnicodeCompare(a, b) == 0;
}

QString TZorvTextCompare::UnicodeKey(QStringView s)
{
    QString key;
    key.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A well-formed surrogate pair is folded as one code point and written back as a pair; a
        // lone surrogate takes the per-unit branch.
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, s[++i]));
            key += QChar(QChar::highSurrogate(folded));
            key += QChar(QChar::lowSurrogate(folded));
        } else {
            key += QChar(static_cast<char16_t>(QChar::toCaseFolded(c.unicode())));
        }
    }
    return key;
}

int TZorvTextCompare::LocaleCompare(const QString& a, const QString& b)
{
    return localeCollator()->compare(a, b);
}

bool TZorvTextCompare::LocaleSame(const QString& a, const QString& b)
{
    return LocaleCompare(a, b) == 0;
}

void TZorvTextCompare::ResetLocale()
{
    localeCollator().reset();
}
