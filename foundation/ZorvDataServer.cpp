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
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F');
}

QStringList replyLines(QString aReply)
{
    if (aReply.startsWith(QChar(0xFEFF)))
        aReply.remove(0, 1);
    return TZorvStringUtils::SplitLines(aReply);
}

}  // namespace

QString TZorvDataServer::TimeStamp(const QDateTime& aUtc, QChar aTimeSeparator)
{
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
    const auto take = [&hash](qint64 aValue) { hash = (hash * 65536 + aValue) % kHashModulus; };
    for (qsizetype at = 0; at < kGuidDigits; at += kGroupDigits)
        take(TZorvStringUtils::HexToInt(digits.mid(at, kGroupDigits)));
    for (QChar c : aTimeStamp) {
        if (c >= u'0' && c <= u'9')
            take(c.unicode() - u'0');
    }
    return QString::number(hash);
}

bool TZorvDataServer::IsSuccessReply(const QString& aReply)
{
    const QStringList lines = replyLines(aReply);
    return !lines.isEmpty() && lines.first() == kSuccess;
}

QList<QPair<QString, QString>> TZorvDataServer::ReplySettings(const QString& aReply)
{
    QList<QPair<QString, QString>> settings;
    if (!IsSuccessReply(aReply))
        return settings;
    const QStringList lines = replyLines(aReply);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = TZorvStringUtils::Trim(lines[i]);
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || line.endsWith(u'='))
            continue;
        settings.append({line.left(equals), line.mid(equals + 1)});
    }
    return settings;
}

const QStringList& TZorvDataServer::ServerSettableKeys()
{
    static const QStringList keys{QStringLiteral("dataserver.user_name"), QStringLiteral("dataserver.organization"),
                                  QStringLiteral("dataserver.email"), QStringLiteral("dataserver.message")};
    return keys;
}
