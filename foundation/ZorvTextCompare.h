#pragma once
// The three kinds of case-insensitive text comparison. Every caller names
// the one it means:
// - Ascii: code unit by code unit with only a-z folded to A-Z (keys, commands,
//   file extensions, stored words);
// - Unicode: Unicode simple case folding, no locale;
// - Locale: the user's locale's collation, ignoring case (sorted lists that
//   users see).

#include <QString>

class TZorvTextCompare {
public:
    static int AsciiCompare(QStringView a, QStringView b);
    static bool AsciiSame(QStringView a, QStringView b);

    static int UnicodeCompare(QStringView a, QStringView b);
    static bool UnicodeSame(QStringView a, QStringView b);
    // The key under which texts that are UnicodeSame are one: each code point
    // replaced by its simple case folding, for hash tables.
    static QString UnicodeKey(QStringView s);

    static int LocaleCompare(const QString& a, const QString& b);
    static bool LocaleSame(const QString& a, const QString& b);
    // Must be called when the user's locale changes (start-up does it once).
    static void ResetLocale();
};
