#pragma once
// What the program and its data server agree on, beside the form post itself
// (TZorvWebServerInfo): the time stamp and check value of a session post, and
// how a reply is read. README.md ("The data server") states the same rules
// for the server's side.
//
// - A reply is a success when its first line is exactly "success" (a line
//   ends at CR LF, LF or CR; a byte-order mark before it does not count);
//   "unsuccessful" or a reply that merely mentions the word is not.
// - The lines after it may carry settings, one key=value per line; only the
//   keys of ServerSettableKeys are taken.
// - GUID_HASH is built from the project identifier's 32 hexadecimal digits
//   and the time stamp's 14 digits (see GuidHash).

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

class TZorvDataServer {
public:
    TZorvDataServer() = delete;

    static constexpr QStringView kSuccess = u"success";
    // The check value's modulus, 2^31 - 1.
    static constexpr qint64 kHashModulus = 2147483647;

    // aUtc as "yyyy-MM-dd HH:mm:ss", aTimeSeparator standing for ":".
    static QString TimeStamp(const QDateTime& aUtc, QChar aTimeSeparator);

    // The check value in decimal digits. The values are, in order, the eight
    // groups of four hexadecimal digits of the identifier (braces and dashes
    // removed, either case) read as numbers, then each decimal digit of the
    // time stamp; h starts at 0 and takes each value v as
    // h := (h * 65536 + v) mod (2^31 - 1). Raises EConvertError when the
    // identifier is not 32 hexadecimal digits.
    static QString GuidHash(const QString& aProjectGuid, const QString& aTimeStamp);

    static bool IsSuccessReply(const QString& aReply);
    // Gives aSetting the settings of a success reply in turn: every line
    // after the first, trimmed; lines that begin or end with "=" or hold none
    // are left out; the key is the text before the first "=", the value the
    // rest. None for a reply that is no success. The reply is read a line at
    // a time in place, so a reply of any size costs no more than itself.
    using TSettingHandler = std::function<void(const QString& aKey, const QString& aValue)>;
    static void ForEachReplySetting(const QString& aReply, const TSettingHandler& aSetting);
    // The settings a login reply may make; any other key is left out, so that
    // no server can change answers, the language, stored logins or what
    // pages and scripts act on.
    static const QStringList& ServerSettableKeys();
};
