#pragma once
// Sends one plain-text mail through an SMTP account, on libcurl (through
// TZorvCurlEasy).
//
// The channel is always encrypted: the client speaks smtp:// and insists on
// STARTTLS before anything else is sent, so a server that does not offer it
// gets neither the account's password nor the mail. Certificates are checked
// as libcurl does by default, against the system's trusted certificates or
// the account's own certificate file. The client is for one thread at a time.

#include "foundation/ZorvExceptions.h"

#include <QString>
#include <memory>

class TZorvCurlEasy;

// The mail could not be handed to the server: no connection, no STARTTLS,
// refused credentials, an address refused, a malformed address or header.
class EZorvSmtpError : public Exception {
public:
    using Exception::Exception;
};

struct TZorvMailAccount {
    static constexpr int kDefaultPort = 587;

    QString Host;
    int Port = kDefaultPort;
    // No authentication when both are empty.
    QString User;
    QString Password;
    // A PEM file of the certificates to trust instead of the system's; empty
    // for the system's.
    QString CaFile;

    // Host and Port from "host" or "host:port" (kDefaultPort when none).
    void SetServer(const QString& aHostAndPort);
};

// Sent as text/plain, UTF-8 in the header and the body.
struct TZorvMail {
    QString From;
    QString To;
    QString Subject;
    QString Body;
};

class TZorvSmtpClient {
public:
    TZorvSmtpClient();
    ~TZorvSmtpClient();
    TZorvSmtpClient(const TZorvSmtpClient&) = delete;
    TZorvSmtpClient& operator=(const TZorvSmtpClient&) = delete;

    // Milliseconds; 0 means none of our own. The total time-out bounds the
    // whole conversation.
    void SetConnectTimeout(int aMilliseconds) { fConnectTimeoutMs = aMilliseconds; }
    void SetTotalTimeout(int aMilliseconds) { fTotalTimeoutMs = aMilliseconds; }

    // Raises EZorvSmtpError when the server did not take the mail, or before
    // anything is sent when an address or the subject holds a line break.
    void Send(const TZorvMailAccount& anAccount, const TZorvMail& aMail);

private:
    std::unique_ptr<TZorvCurlEasy> fCurl;
    int fConnectTimeoutMs = 10000;
    int fTotalTimeoutMs = 60000;
};
