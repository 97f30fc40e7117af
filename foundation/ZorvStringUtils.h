#pragma once
// Text operations of the library, all class operations of a class that is
// never made: tokens and key=value lines, HTML and URL escaping, hexadecimal
// text, number texts with a chosen count of significant digits, fractions and
// feet-and-inch texts, word lists and keyword searches, text files, and a
// visual reordering of right-to-left text.
//
// Positions are 1-based UTF-16 code units. Trimming removes every code of 32
// or less from both ends. Number texts use the user's decimal separator.
// StripHtmlTags drops tags for display only: it is no sanitiser.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

class TStream;

class TZorvStringUtils {
public:
    TZorvStringUtils() = delete;

    // The word separators of TextToWordList (40 characters).
    static constexpr QStringView delimiters =
        u"\r\n\t !@#$%^&*()-_=+{}[]\\|:;\"<>,.?/~`\u201C\u201D\u2019\u2018'";

    // Tokens, quotes and key=value lines. Tokenize gives n + 1 pieces for n
    // separators; Tokenize2 does not split inside double quotes and gives no
    // piece for the empty text. Both clear sl and return the count.
    static qsizetype Tokenize(QStringList& sl, const QString& aSeparator, const QString& s);
    static qsizetype Tokenize2(QStringList& sl, const QString& aSeparator, const QString& s);
    static QString UnTokenize(const QStringList& sl, const QString& aSeparator);
    static QString StripQuotes(const QString& s);
    // Removes every code unit up to the blank from both ends, as the
    // platform's trim does (QString::trimmed keeps control characters).
    static QString Trim(const QString& s);
    static QStringView Trim(QStringView s);
    // Lines split at CR LF, CR or LF; a line end at the very end adds no empty line.
    static QStringList SplitLines(const QString& aText);
    // The line of aText that begins at aFrom, as SplitLines cuts it, goes to
    // aLine; returns where the next one begins (aText's size after the last).
    static qsizetype NextLine(QStringView aText, qsizetype aFrom, QStringView& aLine);
    // True when the key is not empty; aStripComments cuts at ";" and "//".
    static bool SplitKeyValuePair(const QString& s, QString& aKey, QString& aValue, bool aStripComments);
    static QString StripKeyValueQuotes(const QString& s);

    // HTML and escaping.
    static QString StripHtmlTags(const QString& s);
    static QString HtmlEncode(const QString& s, bool aConvertLFs);
    // The size of HtmlEncode's text, without making it.
    static qsizetype HtmlEncodedSize(const QString& s, bool aConvertLFs);
    static QString HtmlDecode(const QString& s);
    // The text through the first "</html>" and one character more, and the rest.
    static QString HtmlPart(const QString& s);
    static QString PostHtmlPart(const QString& s);
    // Tab, line feed, carriage return, quotes and backslash as backslash escapes.
    static QString FixSpecialChars(const QString& s);
    // Per code unit, not UTF-8: a code above 255 gives three or four hex digits.
    static QString URLEncode(const QString& s);
    // '+' and %XX to bytes, read as UTF-8; an invalid escape stays as it is.
    static QString URLDecode(const QString& s);

    // Numbers and hexadecimal text.
    static qint32 HexToInt(const QString& aHex);
    // The low aChars hexadecimal digits of n, upper case, zero-padded.
    static QString IntToHex(qint32 n, int aChars);
    static void ParseVersionString(const QString& aVersion, qint32& aMajor, qint32& aMinor, qint32& aTrivial);
    static QString ZorvStr(double x, int aSignificantDigits);
    static QString DecimalToFractionStr(double x, int aMaxDenominator);
    // Rounding -1 floor, 0 nearest, 1 ceiling, 2 to the nearest quarter inch.
    static QString DimStr(double x, int aRounding);

    // Text files. Reading takes the byte-order mark, else UTF-8, else
    // Windows-1252; missing files raise EFOpenError. SetTextFileContents
    // writes UTF-8 without a mark. Writers replace the file atomically and
    // raise EFOpenError or EWriteError.
    static QString FileToCommaText(const QString& aFileName);
    static QString GetTextFileContents(const QString& aFileName);
    // The file's text as decoded, its line breaks as written: for readers
    // that walk it a line at a time with NextLine.
    static QString ReadTextFile(const QString& aFileName);
    static void SetTextFileContents(const QString& aFileName, const QString& s);
    static void SaveAsUTF8(const QStringList& aLines, const QString& aFileName);
    static void SaveAsUTF8(const QString& aText, const QString& aFileName);
    // The bytes from the stream's position to its end as UTF-8; a leading
    // byte-order mark stays as U+FEFF.
    static QString Utf8StreamToString(TStream& aStream);

    // Words and searches.
    static bool KeywordSearch(const QStringList& aKwdFile, const QStringList& aKeywords, bool aDoinOr);
    static qint32 FullTextSearch(const QStringList& aItxtFile, const QStringList& aKeywords, bool aDoinOr);
    static void TextToWordList(const QString& s, QStringList& aList);
    // 1-based position at or after aStartPos; 0 when none.
    static qsizetype PosEx(const QString& aSubStr, const QString& s, qsizetype aStartPos);
    static qsizetype PosEx(QChar c, const QString& s, qsizetype aStartPos);

    // Right-to-left text for output that does not reorder it itself.
    static bool IsRtlChar(QChar c);
    static QString ConvertToBiDi(const QString& s);
};
