/*
 * Builds a plain-text UTF-8 mail and sends it over SMTP through libcurl. Send checks both
 * addresses and the host, renders the whole message once with messageText, and hands those bytes
 * to curl through readUpload, which moves a cursor kept in a TUpload on Send's stack. The Subject
 * becomes RFC 2047 encoded words unless it is printable ASCII, and the body is Base64 in
 * 76-character lines. TLS is required for the session, no proxy comes from the environment, and
 * the handle is reset after each transfer. SetServer splits a "host:port" text and falls back to
 * kDefaultPort.
 */
#include "foundation/ZorvSmtp.h"

#include "foundation/ZorvCurl.h"
#include "foundation/ZorvStringUtils.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype kBase64LineLength = 76;
// UTF-8 bytes per encoded word: 60 Base64 characters, with the markers
// within the 75 characters a word may have.
constexpr qsizetype kEncodedWordBytes = 45;

// A bare address such as name@example.org: nothing that could end a header
// line or an SMTP command, or make it a list.
void checkAddress(const QString& anAddress, const char* aRole)
{
    const bool wellFormed = !anAddress.isEmpty() && anAddress.contains(u'@') &&
                            std::none_of(anAddress.cbegin(), anAddress.cend(), [](QChar c) {
                                // Codes below 33 cover the controls and the plain space; isSpace
                                // also rejects other Unicode spaces.
                                return c.unicode() < 33 || c.unicode() == 127 || c.isSpace() ||
                                       QStringView(u"<>,;\"").contains(c);
                            });
    if (!wellFormed)
        throw EZorvSmtpError(QStringLiteral("The %1 address \"%2\" is not a plain mail address.")
                                 .arg(QLatin1StringView(aRole), anAddress));
}

bool isPrintableAscii(const QString& aText)
{
    // A tab or any other control fails this test, so a subject holding one is sent as encoded
    // words.
    return std::all_of(aText.cbegin(), aText.cend(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
}

// RFC 2047 encoded words of at most 45 UTF-8 bytes each, never splitting a
// character, folded onto continuation lines.
QByteArray encodedWords(const QString& aText)
{
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < aText.size();) {
        // A surrogate pair is taken whole so a character outside the BMP never straddles two
        // words; a high surrogate at the very end is taken alone.
        const qsizetype units = (aText[i].isHighSurrogate() && i + 1 < aText.size()) ? 2 : 1;
        const QByteArray character = aText.mid(i, units).toUtf8();
        // The word is closed before it would overflow: fifteen 3-byte characters fill 45 bytes, so
        // the sixteenth starts a new word.
        if (chunk.size() + character.size() > kEncodedWordBytes) {
            words.append(chunk);
            chunk.clear();
        }
        chunk += character;
        i += units;
    }
    // An empty text still yields one word, so the header keeps a value.
    if (!chunk.isEmpty() || words.isEmpty())
        words.append(chunk);
    for (QByteArray& word : words)
        word = "=?UTF-8?B?" + word.toBase64() + "?=";
    // CR LF and a space fold each later word onto a continuation line.
    return words.join("\r\n ");
}

QByteArray headerText(const QString& aText)
{
    if (aText.contains(u'\r') || aText.contains(u'\n'))
        throw EZorvSmtpError(QStringLiteral("A mail header cannot hold a line break."));
    return isPrintableAscii(aText) ? aText.toLatin1() : encodedWords(aText);
}

QByteArray base64Lines(const QByteArray& aBytes)
{
    const QByteArray encoded = aBytes.toBase64();
    QByteArray lines;
    // The last line may be shorter; an empty body gives no lines at all.
    for (qsizetype at = 0; at < encoded.size(); at += kBase64LineLength)
        lines += encoded.mid(at, kBase64LineLength) + "\r\n";
    return lines;
}

QByteArray messageText(const TZorvMail& aMail, const QDateTime& aDate)
{
    // The part after the last '@' becomes the Message-ID's domain; Send has already made sure an
    // '@' is there.
    const QString domain = aMail.From.section(u'@', -1);
    const QByteArray messageId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toUtf8();
    // From and To go out raw, which relies on checkAddress having kept them free of line breaks
    // and separators.
    return "Date: " + aDate.toString(Qt::RFC2822Date).toLatin1() + "\r\n" +
           "From: " + aMail.From.toUtf8() + "\r\n" +
           "To: " + aMail.To.toUtf8() + "\r\n" +
           "Subject: " + headerText(aMail.Subject) + "\r\n" +
           "Message-ID: <" + messageId + ">\r\n" +
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "\r\n" +
           base64Lines(aMail.Body.toUtf8());
}

struct TUpload {
    QByteArray Bytes;
    qsizetype Sent = 0;
};

// Called from C: throws nothing.
size_t readUpload(char* aBuffer, size_t aSize, size_t aCount, void* anUpload)
{
    auto* upload = static_cast<TUpload*>(anUpload);
    // Once Sent reaches the size this returns 0, which ends the upload: 100 bytes through a
    // 64-byte buffer go as 64, then 36, then 0.
    const size_t n = std::min(aSize * aCount, static_cast<size_t>(upload->Bytes.size() - upload->Sent));
    std::memcpy(aBuffer, upload->Bytes.constData() + upload->Sent, n);
    upload->Sent += static_cast<qsizetype>(n);
    return n;
}

QString serverUrl(const TZorvMailAccount& anAccount)
{
    const bool ipv6 = anAccount.Host.contains(u':') && !anAccount.Host.startsWith(u'[');
    const QString host = ipv6 ? u'[' + anAccount.Host + u']' : anAccount.Host;
    return QStringLiteral("smtp://%1:%2").arg(host, QString::number(anAccount.Port));
}

}  // namespace

void TZorvMailAccount::SetServer(const QString& aHostAndPort)
{
    const QString text = TZorvStringUtils::Trim(aHostAndPort);
    const qsizetype colon = text.lastIndexOf(u':');
    bool portGiven = false;
    // The port is read only after a colon past the first character and only if it converts, so
    // "mail.example.org:587" gives port 587 and "mail.example.org" keeps the whole text as host
    // with kDefaultPort.
    const int port = colon > 0 ? text.mid(colon + 1).toInt(&portGiven) : 0;
    Host = portGiven ? text.left(colon) : text;
    Port = portGiven ? port : kDefaultPort;
}

TZorvSmtpClient::TZorvSmtpClient()
    : fCurl(TZorvCurlEasy::Make<EZorvSmtpError>(QStringLiteral("The mail client could not be created.")))
{
}

TZorvSmtpClient::~TZorvSmtpClient() = default;

void TZorvSmtpClient::Send(const TZorvMailAccount& anAccount, const TZorvMail& aMail)
{
    checkAddress(aMail.From, "sender");
    checkAddress(aMail.To, "recipient");
    if (anAccount.Host.isEmpty())
        throw EZorvSmtpError(QStringLiteral("No mail server is set."));
    TUpload upload{messageText(aMail, QDateTime::currentDateTime()), 0};
    // The recipient goes in angle brackets, the form the RCPT command takes.
    TZorvCurlList recipients(curl_slist_append(nullptr, ('<' + aMail.To + '>').toUtf8().constData()));

    TZorvCurlEasy& curl = *fCurl;
    // Clears options left over from an earlier send before this one's are set.
    curl.Reset();
    curl.SetText(CURLOPT_URL, serverUrl(anAccount));
    curl.Set(CURLOPT_PROTOCOLS_STR, "smtp");
    curl.Set(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!anAccount.CaFile.isEmpty())
        curl.SetText(CURLOPT_CAINFO, anAccount.CaFile);
    // Credentials are set only when one of them is given, so with both empty no login is tried.
    if (!anAccount.User.isEmpty() || !anAccount.Password.isEmpty()) {
        curl.SetText(CURLOPT_USERNAME, anAccount.User);
        curl.SetText(CURLOPT_PASSWORD, anAccount.Password);
    }
    curl.SetText(CURLOPT_PROXY, QString());  // none from the environment
    curl.Set(CURLOPT_NOSIGNAL, 1L);
    curl.Set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(fConnectTimeoutMs));
    curl.Set(CURLOPT_TIMEOUT_MS, static_cast<long>(fTotalTimeoutMs));
    curl.SetText(CURLOPT_MAIL_FROM, u'<' + aMail.From + u'>');
    curl.Set(CURLOPT_MAIL_RCPT, recipients.get());
    curl.Set(CURLOPT_UPLOAD, 1L);
    curl.Set(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.Bytes.size()));
    curl.Set(CURLOPT_READFUNCTION, readUpload);
    curl.Set(CURLOPT_READDATA, &upload);

    const CURLcode code = curl_easy_perform(curl.Handle);
    const QString detail = curl.ErrorText(code);
    curl.Reset();  // the handle must not outlive the recipients and the upload in its options
    if (code != CURLE_OK)
        throw EZorvSmtpError(QStringLiteral("The mail to %1 could not be sent through %2: %3")
                                 .arg(aMail.To, anAccount.Host, detail));
}
