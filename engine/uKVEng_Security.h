#pragma once
// The author's lock of a knowledge base: the key check behind the lock text
// stored in the knowledge-base stream.
//
// The lock text is 32 UTF-16 code units holding a random 16-byte salt and a
// PBKDF2-HMAC-SHA256 digest (100000 rounds, 32 bytes) of the key's UTF-16LE
// code units, 12 bits per unit as the characters U+4E00..U+5DFF (no
// surrogates, no NUL). The key cannot be recovered from the lock, and a
// guess costs the full derivation. Keys are compared in constant time.

#include <QString>

class TSecurityKey {
public:
    static constexpr int kLockLength = 32;
    static constexpr int kSaltBytes = 16;
    static constexpr int kDigestBytes = 32;
    static constexpr int kRounds = 100000;

    // A new lock for aKey, with a fresh salt (so two locks of one key differ);
    // empty for an empty key.
    static QString DecodeSecurityKey(const QString& aKey);
    // Whether aKey opens theLock. An empty key opens only the empty lock; a
    // text that is not a lock of this form opens with no key.
    static bool TrySecurityKey(const QString& theLock, const QString& aKey);
    // Whether aText has the form of a lock (as opposed to a plain key).
    static bool IsLock(const QString& aText);
};
