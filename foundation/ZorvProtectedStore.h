#pragma once
// Secrets (stored passwords) kept in a protected form in files and records.
//
// Protect seals a secret with a per-user key (libsodium's secretbox, a
// fresh random nonce each time) and gives a text that starts with a marker;
// Unprotect opens it again. The key is 32 random bytes in a file of the
// user's application-data folder that only the user may read (mode 0600),
// made on first use; no key is built into the program. A stored text without
// the marker is a plain value written before secrets were protected, and is
// read as it is. Secrets that are only ever checked (passwords, keys) are
// not sealed but hashed, with Pbkdf2Sha256 (libsodium's HMAC). Nothing here
// logs or shows a secret.

#include "foundation/ZorvExceptions.h"

#include <QString>

// The key file cannot be made or read.
class EProtectedStoreError : public Exception {
public:
    using Exception::Exception;
};

class TZorvProtectedStore {
public:
    TZorvProtectedStore() = delete;

    // The stored form of aSecret, which never ends in "=" (ini readers drop
    // such lines); the empty text stays empty.
    static QString Protect(const QString& aSecret);
    // The secret of a stored text. A sealed text that this user's key does
    // not open (written by another user) gives the empty text.
    static QString Unprotect(const QString& aStored);
    static bool IsProtected(const QString& aStored);

    // The key file's full name.
    static QString KeyFilename();

    // PBKDF2 (RFC 8018) with HMAC-SHA256: the first 32-byte block derived
    // from aPassword and aSalt in aRounds rounds, for salted slow hashes.
    static QByteArray Pbkdf2Sha256(const QByteArray& aPassword, const QByteArray& aSalt, int aRounds);
};
