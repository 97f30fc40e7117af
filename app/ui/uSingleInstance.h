#pragma once
// TSingleInstance: one copy of the program per user database, so that the
// database has one writer. The first start takes a lock beside the database
// and, once its window is up, listens on a local socket that only the user
// can reach; a later start finds the lock taken and asks that copy over the
// socket to bring its window forward.
//
// The lock names the process that holds it: a copy that crashed leaves a
// lock that the next start finds stale (its process is gone, or the machine
// was started again) and takes over. A folder where no lock can be made
// holds no database that can be written either; the copy then runs alone.
//
// A copy whose folder was removed while it ran has lost its lock: the next
// start makes a lock and a socket of its own under the same names. Closing,
// the copy removes its lock and its socket only while they are still its
// own files.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // Takes the lock of the database file aUserDbFileName, making its folder
    // when it is missing.
    explicit TSingleInstance(const QString& aUserDbFileName, QObject* aParent = nullptr);
    ~TSingleInstance() override;

    enum class TAnswer {
        // The first copy brought its window forward.
        Shown,
        // The first copy has closed meanwhile: this one holds the lock now.
        LockTaken,
        // The first copy holds the lock but cannot be reached, or does not
        // answer in time.
        NoAnswer
    };

    // Another copy of the program holds the lock.
    bool Second() const { return fSecond; }
    // Second: asks the first copy to bring its window forward. A copy that
    // is just closing takes the request but answers no more, and one that
    // is still starting does not listen yet: for a few seconds the lock is
    // tried again, and the copy asked again, in turns.
    TAnswer AskFirstToShow();
    // First: from now on each later start emits ShowRequested and is
    // answered once its handlers have run.
    void Listen();

    // The socket of the copy that holds the lock of aUserDbFileName.
    static QString ServerName(const QString& aUserDbFileName);

Q_SIGNALS:
    void ShowRequested();

private:
    // A file as the file system tells it apart from one made again under
    // its name: device and inode.
    using TFileId = std::optional<std::pair<dev_t, ino_t>>;
    static TFileId FileIdOf(const QString& aPath);

    bool TryLock(int aTimeoutMs);
    bool AskOnce();
    void AnswerShowRequest(QLocalSocket* aSocket);

    QString fServerName;
    std::unique_ptr<QLockFile> fLock;
    TFileId fLockId;
    bool fSecond = false;
    QLocalServer* fServer = nullptr;
    TFileId fServerId;
};
