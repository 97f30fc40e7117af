#pragma once
// What a host's deployment sets for every runtime module of the process:
// how the data server is reached beyond the module's own address, the SMTP
// account of the fallback mail and the waits. Set once at start-up
// (TKvRuntimeModule::SetDeployment); empty until then, which leaves the
// system's authorities and no mail account.

#include "foundation/ZorvDataServerPost.h"

#include <QString>

struct TKvRuntimeDeployment {
    // A PEM file of the authorities the data server's certificate must
    // chain to; the system's when empty.
    QString DataServerCaFile;
    // The fallback mail's server, "host" or "host:port" (587 when none).
    QString MailHost;
    // The SMTP account's user name, which is also the sender address.
    QString MailUser;
    // The account's password as the deployment keeps it: the protected form
    // of TZorvProtectedStore, opened only to send (a plain value is taken as
    // it is).
    QString MailPassword;
    // A PEM file of the certificates the mail server's must chain to,
    // instead of the system's.
    QString MailCaFile;
    TZorvDataServerTimeouts Timeouts;
};
