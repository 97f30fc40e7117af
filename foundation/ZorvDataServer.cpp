/*
 * Implements the data server's shared rules. GuidHash folds the identifier's eight digit groups
 * and the time stamp's digits into one value modulo kHashModulus. Reply reading first drops a
 * leading byte-order mark, then compares the first line with kSuccess. ForEachReplySetting then
 * walks the later lines in place, handing each usable key=value pair to the caller's handler.
 */
#include "foundation/ZorvDataServer.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStringUtils.h"

#include <algorithm>

namespace {

constexpr qsizetype kGuidDigits = 32;
constexpr qsizetype kGroupDigits = 4;

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    // Only upper-case letters pass, which is why GuidHash upper-cases the digits before checking
    // them.
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F');
}

// The reply without a byte-order mark before its first line.
QStringView replyText(const QString& aReply)
{
    const QStringView reply(aReply);
    return reply.startsWith(QChar(0xFEFF)) ? reply.mid(1) : reply;
}

// Where the lines after a success reply's first begin; -1 for a reply that
// is no success.
qsizetype afterSuccess(QStringView aReply)
{
    QStringView first;
    const qsizetype next = TZorvStringUtils::NextLine(aReply, 0, first);
    // The comparison is exact, so a first line that merely contains "success" among other text is
    // no success.
    return first == TZorvDataServer::kSuccess ? next : -1;
}

}  // namespace

QString TZorvDataServer::TimeStamp(const QDateTime& aUtc, QChar aTimeSeparator)
{
    // Converting to UTC first makes the stamp independent of the zone the QDateTime carries. The
    // separator then replaces every colon, so '.' gives HH.mm.ss.
    return aUtc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).replace(u':', aTimeSeparator);
}

QString TZorvDataServer::GuidHash(const QString& aProjectGuid, const QString& aTimeStamp)
{
    QString digits = aProjectGuid;
    digits.remove(u'{').remove(u'}').remove(u'-');
    // Upper case first, so that HexToInt reads every digit as its value.
    digits = digits.toUpper();
    if (digits.size() != kGuidDigits || !std::all_of(digits.cbegin(), digits.cend(), isHexDigit))
        throw EConvertError(
            QStringLiteral("The project identifier \"%1\" is not a GUID of 32 hexadecimal digits.").arg(aProjectGuid));
    qint64 hash = 0;
    // hash stays below 2^31 and each value below 65536, so hash * 65536 + value stays below 2^47
    // and cannot overflow qint64.
    const auto take = [&hash](qint64 aValue) { hash = (hash * 65536 + aValue) % kHashModulus; };
    // Eight groups of four digits each, every group read as a number from 0 to 0xFFFF.
    for (qsizetype at = 0; at < kGuidDigits; at += kGroupDigits)
        take(TZorvStringUtils::HexToInt(digits.mid(at, kGroupDigits)));
    // Dashes, blanks and separators are skipped, so a stamp from TimeStamp contributes its 14
    // digits one at a time.
    for (QChar c : aTimeStamp) {
        if (c >= u'0' && c <= u'9')
            take(c.unicode() - u'0');
    }
    return QString::number(hash);
}

bool TZorvDataServer::IsSuccessReply(const QString& aReply)
{
    return afterSuccess(replyText(aReply)) >= 0;
}

void TZorvDataServer::ForEachReplySetting(const QString& aReply, const TSettingHandler& aSetting)
{
    const QStringView reply = replyText(aReply);
    QStringView line;
    // afterSuccess gives -1 for a failed reply, so the loop never starts. Each NextLine call moves
    // at past the line it returns.
    for (qsizetype at = afterSuccess(reply); at >= 0 && at < reply.size();) {
        at = TZorvStringUtils::NextLine(reply, at, line);
        line = TZorvStringUtils::Trim(line);
        const qsizetype equals = line.indexOf(u'=');
        // equals is -1 when there is no '=' and 0 when the line starts with one; a trailing '='
        // would give an empty value. All of these lines are skipped. "a=b=c" gives key "a" and
        // value "b=c".
        if (equals <= 0 || line.endsWith(u'='))
            continue;
        aSetting(line.left(equals).toString(), line.mid(equals + 1).toString());
    }
}

const QStringList& TZorvDataServer::ServerSettableKeys()
{
    // Built once on the first call and returned by reference afterwards.
    static const QStringList keys{QStringLiteral("dataserver.user_name"), QStringLiteral("dataserver.organization"),
                                  QStringLiteral("dataserver.email"), QStringLiteral("dataserver.message")};
    return keys;
}
