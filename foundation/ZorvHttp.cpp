/*
 * Turns the collected key=value lines into multipart form parts, posts them through the borrowed
 * client and reports the outcome on the caller's stream. Field lines become UTF-8 text parts, and
 * file lines read the whole file into a part carrying its bare name. DoPost first takes the parts,
 * which empties the one-shot lists, then asks whether credentials may be sent, tries up to kTries
 * times, appends the reply and checks it against the error pattern.
 */
#include "foundation/ZorvHttp.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvHtmlDialog.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The form fields of the data server's login.
constexpr QStringView kLoginFields[] = {u"user", u"pwd", u"cred"};

// A line key=value: the name is the trimmed text before the first "=", the
// value the text after it, unchanged.
QString nameOf(const QString& aLine)
{
    // section returns the whole line when it holds no "=", so such a line keeps its trimmed text
    // as name and, through valueOf, gets an empty value.
    return TZorvStringUtils::Trim(aLine.section(u'=', 0, 0));
}

QString valueOf(const QString& aLine)
{
    const qsizetype equals = aLine.indexOf(u'=');
    return equals < 0 ? QString() : aLine.mid(equals + 1);
}

TZorvFormPart fieldPart(const QString& aLine)
{
    // Fields carry no file name; that empty name is how CarriesCredentials tells a field from a
    // file.
    return {nameOf(aLine), valueOf(aLine).toUtf8(), QString(), "text/xml; charset=utf-8", "8bit"};
}

TZorvFormPart filePart(const QString& aLine)
{
    const QString fileName = valueOf(aLine);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // Only the last path component goes into the form, so the sender's folders are not sent.
    return {nameOf(aLine), file.readAll(), QFileInfo(fileName).fileName(), "binary", {}};
}

}  // namespace

TZorvWebServerInfo::TZorvWebServerInfo(TZorvHttpClient& aHttp) : fHttp(aHttp)
{
    fHttp.SetConnectTimeout(10000);
    fHttp.SetReadTimeout(20000);
}

QString TZorvWebServerInfo::BuildUrl(const QString& fn) const
{
    QString scheme = QStringLiteral("https");
    QString host = fServerURL;
    // The text before the first "//", without colons and lower-cased, becomes the scheme: "HTTP:"
    // gives http, while an address starting with "//" or holding no "//" keeps https.
    const qsizetype slashes = host.indexOf(QStringLiteral("//"));
    if (slashes >= 0) {
        const QString given = host.left(slashes).remove(u':').toLower();
        if (!given.isEmpty())
            scheme = given;
        host = host.mid(slashes + 2);
    }
    if (!host.endsWith(u'/'))
        host += u'/';
    return scheme + QStringLiteral("://") + host + fn;
}

QString TZorvWebServerInfo::BuildUrl2(const QString& fn) const
{
    // The "?" is added even when there are no permanent fields.
    QString url = BuildUrl(fn) + u'?';
    for (qsizetype i = 0; i < fPermItems.size(); ++i) {
        const QString name = nameOf(fPermItems[i]);
        const auto first = std::find_if(fPermItems.cbegin(), fPermItems.cend(), [&name](const QString& line) {
            return TZorvTextCompare::UnicodeSame(nameOf(line), name);
        });
        if (i > 0)
            url += u'&';
        // Name and value are both percent-encoded, so "=", "&" or spaces inside them cannot break
        // the query.
        url += QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'=' +
               QString::fromLatin1(QUrl::toPercentEncoding(valueOf(*first)));
    }
    return url;
}

void TZorvWebServerInfo::AddPermPostItem(const QString& key, const QString& value)
{
    fPermItems.append(key + u'=' + value);
}

void TZorvWebServerInfo::AddPostItem(const QString& key, const QString& value)
{
    fTempItems.append(key + u'=' + value);
}

void TZorvWebServerInfo::AddPostFile(const QString& key, const QString& fn)
{
    fTempFileItems.append(key + u'=' + fn);
}

std::vector<TZorvFormPart> TZorvWebServerInfo::TakeFormParts()
{
    // The permanent fields come first and stay for later posts; exchange empties the one-shot
    // fields and files before any file is read, so they are dropped even when a file fails to
    // open.
    const QStringList fields = fPermItems + std::exchange(fTempItems, {});
    const QStringList files = std::exchange(fTempFileItems, {});
    std::vector<TZorvFormPart> form;
    for (const QString& line : fields)
        form.push_back(fieldPart(line));
    for (const QString& line : files)
        form.push_back(filePart(line));
    return form;
}

bool TZorvWebServerInfo::CarriesCredentials(const std::vector<TZorvFormPart>& aForm) const
{
    if (!fServerUID.isEmpty() || !fServerPwd.isEmpty() || !fUid.isEmpty() || !fPwd.isEmpty())
        return true;
    return std::any_of(aForm.cbegin(), aForm.cend(), [](const TZorvFormPart& part) {
        // A login field counts only as a text part with a value: an empty "pwd" field, or a file
        // part named "user", carries no credentials.
        return part.FileName.isEmpty() && !part.Data.isEmpty() &&
               std::any_of(std::begin(kLoginFields), std::end(kLoginFields),
                           [&part](QStringView field) { return TZorvTextCompare::AsciiSame(part.Name, field); });
    });
}

bool TZorvWebServerInfo::BeginsWithErrorPattern(const QByteArray& aReply) const
{
    // Each pattern character takes at least one UTF-8 byte, so a reply with fewer bytes than the
    // pattern has characters cannot begin with it.
    if (fErrorPattern.isEmpty() || aReply.size() < fErrorPattern.size())
        return false;
    // Enough bytes for the pattern in UTF-8 after a byte-order mark, which
    // the decoder drops.
    const QString start = QString::fromUtf8(aReply.left(3 * fErrorPattern.size() + 3));
    // For the default "ERROR", five characters, the first 18 bytes are decoded: up to 15 for the
    // pattern plus 3 for the mark.
    return start.startsWith(fErrorPattern, Qt::CaseSensitive);
}

bool TZorvWebServerInfo::DoPost(const QString& command, TStream& inStream)
{
    const std::vector<TZorvFormPart> form = TakeFormParts();
    fHttp.SetBasicAuth(fServerUID, fServerPwd);
    fHttp.SetProxy(fProxyServer, fProxyPort, fProxyUID, fProxyPwd);
    const QString url = BuildUrl(command);

    std::optional<QByteArray> reply;
    fFailures.clear();
    // When refused, the loop never runs and nothing is appended, yet the stream is still shown in
    // debug mode and rewound.
    fRefused = CarriesCredentials(form) && !fHttp.IsPrivateChannel(url);
    if (!fRefused) {
        for (int attempt = 1; attempt <= kTries && !reply; ++attempt) {
            if (fTryHandler)
                fTryHandler(attempt);
            const QString failedTry = QStringLiteral("try %1 of %2: ").arg(attempt).arg(kTries);
            try {
                reply = fHttp.Post(url, form);
            } catch (const EZorvHttpReplyTooLarge& e) {
                fFailures.append(failedTry + e.Message());
                break;
            } catch (const EZorvHttpError& e) {
                // Other HTTP errors are recorded and the next try follows; exceptions of any other
                // kind leave DoPost.
                fFailures.append(failedTry + e.Message());
            }
        }
    }
    bool succeeded = reply.has_value();
    if (reply) {
        inStream.SetPosition(inStream.Size());
        inStream.WriteBuffer(reply->constData(), reply->size());
    }
    if (fDebug)
        ShowHtmlDialog(QStringLiteral("Diagnostic:"), inStream);
    if (reply && BeginsWithErrorPattern(*reply)) {
        succeeded = false;
        // A reply on try k follows k - 1 failure lines, so fFailures.size() + 1 is k: a reply
        // after one failed try gives "try 2 of 3".
        fFailures.append(QStringLiteral("try %1 of %2: the reply begins with \"%3\"")
                             .arg(fFailures.size() + 1)
                             .arg(kTries)
                             .arg(fErrorPattern));
        ShowHtmlDialog(QStringLiteral("Post Error:"), inStream);
    }
    inStream.Rewind();
    return succeeded;
}
