#include "app/ui/uSingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <vector>

namespace {

// A copy that is open answers within this time unless it hangs.
constexpr int cConnectMs = 2000;
constexpr int cAnswerMs = 5000;
// A copy that is closing lets go of its lock, and one that is starting
// listens, within this time.
constexpr int cTakeOverMs = 3000;
constexpr int cLockRetryMs = 100;

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");

// A lock and a server whose files are another copy's now: closing them
// would remove those files by name, so they stay open, and reachable, to
// the end of the process.
struct TUnclosed {
    std::vector<std::unique_ptr<QLockFile>> locks;
    std::vector<QLocalServer*> servers;
};

TUnclosed& unclosed()
{
    static auto* const kept = new TUnclosed;
    return *kept;
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& aUserDbFileName, QObject* aParent)
    : QObject(aParent), fServerName(ServerName(aUserDbFileName)),
      fLock(std::make_unique<QLockFile>(aUserDbFileName + QStringLiteral(".lock")))
{
    QDir().mkpath(QFileInfo(aUserDbFileName).absolutePath());
    // A lock is stale only when its process is gone, however long a copy stays open.
    fLock->setStaleLockTime(0);
    fSecond = !TryLock(0) && fLock->error() == QLockFile::LockFailedError;
}

TSingleInstance::~TSingleInstance()
{
    if (fLock->isLocked() && FileIdOf(fLock->fileName()) != fLockId)
        unclosed().locks.push_back(std::move(fLock));
    if (fServer && FileIdOf(fServer->fullServerName()) != fServerId) {
        fServer->setParent(nullptr);
        unclosed().servers.push_back(fServer);
    }
}

TSingleInstance::TFileId TSingleInstance::FileIdOf(const QString& aPath)
{
    struct stat info {};
    if (aPath.isEmpty() || ::stat(QFile::encodeName(aPath).constData(), &info) != 0)
        return std::nullopt;
    return std::pair(info.st_dev, info.st_ino);
}

bool TSingleInstance::TryLock(int aTimeoutMs)
{
    if (!fLock->tryLock(aTimeoutMs))
        return false;
    fLockId = FileIdOf(fLock->fileName());
    return true;
}

QString TSingleInstance::ServerName(const QString& aUserDbFileName)
{
    const QByteArray path = QFileInfo(aUserDbFileName).absoluteFilePath().toUtf8();
    const QString name = QStringLiteral("quenlar-") +
                         QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex().left(24));
    // The user's runtime folder is theirs alone; a bare name lies in the temporary folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + u'/' + name;
}

TSingleInstance::TAnswer TSingleInstance::AskFirstToShow()
{
    const QDeadlineTimer deadline(cTakeOverMs);
    for (;;) {
        if (AskOnce())
            return TAnswer::Shown;
        if (TryLock(cLockRetryMs)) {
            fSecond = false;
            return TAnswer::LockTaken;
        }
        if (deadline.hasExpired())
            return TAnswer::NoAnswer;
    }
}

bool TSingleInstance::AskOnce()
{
    QLocalSocket socket;
    socket.connectToServer(fServerName);
    if (!socket.waitForConnected(cConnectMs))
        return false;
    socket.write(kShow);
    if (!socket.waitForBytesWritten(cConnectMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(cAnswerMs))
            return false;
    }
    return socket.readLine() == kShown;
}

void TSingleInstance::Listen()
{
    if (fSecond || !fLock->isLocked() || fServer)
        return;
    // The socket a crashed copy left behind: the lock says no one listens on it.
    QLocalServer::removeServer(fServerName);
    fServer = new QLocalServer(this);
    fServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Without the socket a later start says that the program is open.
    if (!fServer->listen(fServerName))
        return;
    fServerId = FileIdOf(fServer->fullServerName());
    connect(fServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = fServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { AnswerShowRequest(socket); });
        }
    });
}

void TSingleInstance::AnswerShowRequest(QLocalSocket* aSocket)
{
    if (!aSocket->canReadLine())
        return;
    if (aSocket->readLine() == kShow) {
        Q_EMIT ShowRequested();
        aSocket->write(kShown);
        aSocket->flush();
    }
    aSocket->disconnectFromServer();
}
