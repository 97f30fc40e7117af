#include "app/ui/uSingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// A copy that is open answers within this time unless it hangs.
constexpr int cConnectMs = 2000;
constexpr int cAnswerMs = 5000;

const QByteArray kShow = QByteArrayLiteral("show\n");
const QByteArray kShown = QByteArrayLiteral("shown\n");

}  // namespace

TSingleInstance::TSingleInstance(const QString& aUserDbFileName, QObject* aParent)
    : QObject(aParent), fServerName(ServerName(aUserDbFileName)), fLock(aUserDbFileName + QStringLiteral(".lock"))
{
    QDir().mkpath(QFileInfo(aUserDbFileName).absolutePath());
    // A lock is stale only when its process is gone, however long a copy stays open.
    fLock.setStaleLockTime(0);
    fSecond = !fLock.tryLock() && fLock.error() == QLockFile::LockFailedError;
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

bool TSingleInstance::AskFirstToShow()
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
    if (fSecond || !fLock.isLocked() || fServer)
        return;
    // The socket a crashed copy left behind: the lock says no one listens on it.
    QLocalServer::removeServer(fServerName);
    fServer = new QLocalServer(this);
    fServer->setSocketOptions(QLocalServer::UserAccessOption);
    // Without the socket a later start says that the program is open.
    if (!fServer->listen(fServerName))
        return;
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
