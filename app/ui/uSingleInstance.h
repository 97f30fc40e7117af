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

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // Takes the lock of the database file aUserDbFileName, making its folder
    // when it is missing.
    explicit TSingleInstance(const QString& aUserDbFileName, QObject* aParent = nullptr);

    // Another copy of the program holds the lock.
    bool Second() const { return fSecond; }
    // Second: asks the first copy to bring its window forward; true when it
    // answered that it did, false when it cannot be reached or does not
    // answer in time.
    bool AskFirstToShow();
    // First: from now on each later start emits ShowRequested and is
    // answered once its handlers have run.
    void Listen();

    // The socket of the copy that holds the lock of aUserDbFileName.
    static QString ServerName(const QString& aUserDbFileName);

Q_SIGNALS:
    void ShowRequested();

private:
    void AnswerShowRequest(QLocalSocket* aSocket);

    QString fServerName;
    QLockFile fLock;
    bool fSecond = false;
    QLocalServer* fServer = nullptr;
};
