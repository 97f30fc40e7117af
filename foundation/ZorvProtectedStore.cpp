/*
 * Seals and opens stored secrets with libsodium's secretbox under a per-user key, and derives
 * PBKDF2-HMAC-SHA256 hashes. Each Protect and Unprotect calls key(), which starts libsodium and
 * reads the key file, making it from fresh random bytes on first use; nothing is cached between
 * calls. A sealed text is the marker followed by unpadded Base64 of the nonce, the authentication
 * tag and the ciphertext, in that order.
 */
#include "foundation/ZorvProtectedStore.h"

#include "foundation/ZorvPath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The prefix IsProtected looks for; Unprotect returns texts without it unchanged.
const QString kMarker = QStringLiteral("zps1:");

// Loops because read may return fewer bytes than asked. End of file before
// crypto_secretbox_KEYBYTES bytes, or a read error, throws.
QByteArray readKey(int aFd, const QString& aFilename)
{
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(aFd, key.data() + got, key.size() - got);
        if (n <= 0)
            throw EProtectedStoreError(QStringLiteral("The key file \"%1\" is damaged").arg(aFilename));
        got += n;
    }
    return key;
}

// Reads the key, or makes it: created exclusively with mode 0600, so no
// other process sees a half-written or readable key.
QByteArray loadOrMakeKey(const QString& aFilename)
{
    // The application-data folder may not exist yet on first use.
    QDir().mkpath(QFileInfo(aFilename).absolutePath());
    const QByteArray path = QFile::encodeName(aFilename);
    // O_EXCL makes the open fail with EEXIST when the file already exists, so only one process
    // ever writes a key file; all others fall through to reading it.
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        QByteArray key(crypto_secretbox_KEYBYTES, '\0');
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.data()));
        // fsync runs before close so the key is on disk before any secret is sealed with it.
        const bool written = ::write(fd, key.constData(), key.size()) == key.size() && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            ::unlink(path.constData());
            throw EProtectedStoreError(QStringLiteral("The key file \"%1\" cannot be written").arg(aFilename));
        }
        return key;
    }
    if (errno != EEXIST)
        throw EProtectedStoreError(QStringLiteral("The key file \"%1\" cannot be made").arg(aFilename));
    // O_NOFOLLOW refuses a symbolic link in place of the key file.
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        throw EProtectedStoreError(QStringLiteral("The key file \"%1\" cannot be read").arg(aFilename));
    struct stat info {};
    // The open descriptor itself is checked: the file must belong to the effective user and have
    // no group or other permission bits.
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        throw EProtectedStoreError(
            QStringLiteral("The key file \"%1\" must belong to the user and be readable by the user alone").arg(aFilename));
    }
    // The descriptor is closed on both paths, and an exception from readKey passes on.
    try {
        QByteArray key = readKey(fd, aFilename);
        ::close(fd);
        return key;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

// The key of the current key file, read at each use so that its checks
// always apply.
QByteArray key()
{
    // sodium_init may be called again and again; a negative result means the library cannot be
    // used.
    if (sodium_init() < 0)
        throw EProtectedStoreError(QStringLiteral("The cryptography library cannot start"));
    return loadOrMakeKey(TZorvProtectedStore::KeyFilename());
}

}  // namespace

QString TZorvProtectedStore::KeyFilename()
{
    return TZorvPath::GetUserAppDataFolder() + QStringLiteral("/protected-store.key");
}

bool TZorvProtectedStore::IsProtected(const QString& aStored)
{
    return aStored.startsWith(kMarker);
}

QString TZorvProtectedStore::Protect(const QString& aSecret)
{
    if (aSecret.isEmpty())
        return QString();
    const QByteArray k = key();
    const QByteArray plain = aSecret.toUtf8();
    // Layout: the nonce, then the MAC and ciphertext that crypto_secretbox_easy writes right after
    // it.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // Each call uses a fresh random nonce, so the same secret seals to a different text each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                          plain.size(), nonce, reinterpret_cast<const unsigned char*>(k.constData()));
    // No "=" padding: an ini line ending in "=" reads as no value at all.
    return kMarker + QString::fromLatin1(sealed.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

QString TZorvProtectedStore::Unprotect(const QString& aStored)
{
    if (!IsProtected(aStored))
        return aStored;
    // Any character outside Base64 fails decoding. That result, like a text shorter than nonce
    // plus MAC, gives the empty text.
    const auto decoded = QByteArray::fromBase64Encoding(aStored.mid(kMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& sealed = decoded.decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded || sealed.size() < overhead)
        return QString();
    QByteArray plain(sealed.size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const QByteArray k = key();
    // Fails when the MAC does not match, as with another user's key or altered text, and the
    // result is then empty.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, nonce,
                                   reinterpret_cast<const unsigned char*>(k.constData())) != 0)
        return QString();
    return QString::fromUtf8(plain);
}

// Computes U1 = HMAC(password, salt || 00 00 00 01), then each later U = HMAC(password, previous
// U). The digest is the XOR of all the U values. An aRounds of 1 or less still does the first
// round.
QByteArray TZorvProtectedStore::Pbkdf2Sha256(const QByteArray& aPassword, const QByteArray& aSalt, int aRounds)
{
    if (sodium_init() < 0)
        throw EProtectedStoreError(QStringLiteral("The cryptography library cannot start"));
    const auto bytes = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
    // The keyed state is made once and copied for every round.
    crypto_auth_hmacsha256_state keyed;
    crypto_auth_hmacsha256_init(&keyed, bytes(aPassword), static_cast<size_t>(aPassword.size()));
    unsigned char u[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state = keyed;
    crypto_auth_hmacsha256_update(&state, bytes(aSalt), static_cast<unsigned long long>(aSalt.size()));
    const unsigned char firstBlock[4] = {0, 0, 0, 1};
    crypto_auth_hmacsha256_update(&state, firstBlock, sizeof firstBlock);
    crypto_auth_hmacsha256_final(&state, u);
    unsigned char digest[sizeof u];
    std::memcpy(digest, u, sizeof u);
    for (int round = 1; round < aRounds; ++round) {
        state = keyed;
        crypto_auth_hmacsha256_update(&state, u, sizeof u);
        crypto_auth_hmacsha256_final(&state, u);
        for (std::size_t i = 0; i < sizeof u; ++i)
            digest[i] ^= u[i];
    }
    const QByteArray result(reinterpret_cast<const char*>(digest), sizeof digest);
    // The digest, the last U and both HMAC states are wiped so no derived material stays on the
    // stack.
    sodium_memzero(digest, sizeof digest);
    sodium_memzero(u, sizeof u);
    sodium_memzero(&state, sizeof state);
    sodium_memzero(&keyed, sizeof keyed);
    return result;
}
