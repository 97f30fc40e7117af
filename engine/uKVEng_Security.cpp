/*
 * Builds and checks the author's lock text. A key is stretched by PBKDF2 with a random salt, and
 * the salt and digest are packed 12 bits per character into a string of fixed length.
 * DecodeSecurityKey makes a new lock. TrySecurityKey unpacks a stored lock, derives the digest
 * again from its salt and compares the two. IsLock only tests whether a text unpacks.
 */
#include "engine/uKVEng_Security.h"

#include "foundation/ZorvProtectedStore.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

constexpr char16_t kFirstLockUnit = 0x4E00;
constexpr int kLockBytes = TSecurityKey::kSaltBytes + TSecurityKey::kDigestBytes;
// Ties the constants together: 48 bytes are 384 bits, which fill exactly 32 units of 12 bits, so
// any change to the salt, digest or lock size must keep both sides equal.
static_assert(kLockBytes * 8 == TSecurityKey::kLockLength * 12, "the lock holds 12 bits per unit");

QByteArray keyBytes(const QString& aKey)
{
    // Each UTF-16 code unit becomes two bytes, low byte first, so the digest does not depend on
    // the host's byte order.
    QByteArray bytes(aKey.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(aKey.utf16(), aKey.size(), bytes.data());
    return bytes;
}

QByteArray deriveDigest(const QString& aKey, const QByteArray& aSalt)
{
    return TZorvProtectedStore::Pbkdf2Sha256(keyBytes(aKey), aSalt, TSecurityKey::kRounds);
}

QString encodeLock(const QByteArray& aBytes)
{
    QString lock(TSecurityKey::kLockLength, Qt::Uninitialized);
    // Each three bytes fill two units: the bytes 0x12, 0x34, 0x56 become the offsets 0x123 and
    // 0x456 from the first lock unit.
    for (int i = 0, unit = 0; i < kLockBytes; i += 3) {
        const auto b0 = static_cast<quint8>(aBytes[i]);
        const auto b1 = static_cast<quint8>(aBytes[i + 1]);
        const auto b2 = static_cast<quint8>(aBytes[i + 2]);
        lock[unit++] = QChar(static_cast<char16_t>(kFirstLockUnit + ((b0 << 4) | (b1 >> 4))));
        lock[unit++] = QChar(static_cast<char16_t>(kFirstLockUnit + (((b1 & 0x0F) << 8) | b2)));
    }
    return lock;
}

// The salt and digest of a lock; empty when the text is no lock of this form.
QByteArray decodeLock(const QString& aLock)
{
    if (aLock.size() != TSecurityKey::kLockLength)
        return {};
    int groups[TSecurityKey::kLockLength];
    for (int i = 0; i < TSecurityKey::kLockLength; ++i) {
        // A character outside the 4096 units that start at the first lock unit means the text is
        // not a lock.
        const int group = aLock[i].unicode() - kFirstLockUnit;
        if (group < 0 || group > 0xFFF)
            return {};
        groups[i] = group;
    }
    QByteArray bytes(kLockBytes, Qt::Uninitialized);
    for (int unit = 0, i = 0; unit < TSecurityKey::kLockLength; unit += 2) {
        bytes[i++] = static_cast<char>(groups[unit] >> 4);
        bytes[i++] = static_cast<char>(((groups[unit] & 0x0F) << 4) | (groups[unit + 1] >> 8));
        bytes[i++] = static_cast<char>(groups[unit + 1] & 0xFF);
    }
    return bytes;
}

// Looks at every byte whatever the first difference, so the time taken says
// nothing about how much of a guess was right.
bool sameInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    quint8 difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<quint8>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace

QString TSecurityKey::DecodeSecurityKey(const QString& aKey)
{
    if (aKey.isEmpty())
        return QString();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return encodeLock(salt + deriveDigest(aKey, salt));
}

bool TSecurityKey::TrySecurityKey(const QString& theLock, const QString& aKey)
{
    // When either side is empty, the answer is true only if both are empty, and no digest is
    // derived.
    if (theLock.isEmpty() || aKey.isEmpty())
        return theLock.isEmpty() && aKey.isEmpty();
    const QByteArray stored = decodeLock(theLock);
    if (stored.isEmpty())
        return false;
    const QByteArray salt = stored.left(kSaltBytes);
    return sameInConstantTime(deriveDigest(aKey, salt), stored.mid(kSaltBytes));
}

bool TSecurityKey::IsLock(const QString& aText)
{
    return !decodeLock(aText).isEmpty();
}
