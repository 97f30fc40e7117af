// The program started without HOME, as a service or a bare session may
// start it: its user database and web files go to the home that the system's
// list of users gives the user. The program itself runs, as a user for whom
// file modes hold, in a mount namespace of its own whose list of users gives
// that user a home in the test's folder.

#include "tests/support/ExternalTools.h"
#include "tests/support/OtherUser.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/WindowTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

// The user the program runs as, and how it becomes that user.
constexpr char cUser[] = "nobody";
const QStringList cBecomeUser{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups"), QStringLiteral("--")};

// Runs aCommand with the list of users aPasswd in place of the system's, in
// a mount namespace of its own.
QStringList WithListOfUsers(const QString& aPasswd, const QStringList& aCommand)
{
    return QStringList{QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("mount --bind \"$0\" /etc/passwd && exec \"$@\""), aPasswd} +
           aCommand;
}

// /etc/passwd with aHome as the user's home.
QByteArray ListOfUsersWithHome(const QString& aHome)
{
    QFile system(QStringLiteral("/etc/passwd"));
    if (!system.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = system.readAll().split('\n');
    for (QByteArray& line : lines) {
        QList<QByteArray> fields = line.split(':');
        if (fields.size() == 7 && fields[0] == cUser) {
            fields[5] = QFile::encodeName(aHome);
            line = fields.join(':');
        }
    }
    return lines.join('\n');
}

class TUserHomeTest : public TMainWindowTest {};

TEST_F(TUserHomeTest, WithoutHomeTheProgramKeepsItsFilesInTheHomeOfTheListOfUsers)
{
    const TOtherUser user(QStringLiteral(QUENLAR_PROGRAM), {QFileInfo(QStringLiteral(QUENLAR_PROGRAM)).absolutePath() +
                                                            QStringLiteral("/kvapp.dat")});
    if (::geteuid() != 0 || !user.Available())
        GTEST_SKIP() << "the program must run as a user of its own: " << user.Why().toStdString();
    TTempDir base;
    QFile::setPermissions(base.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString home = base.File(QStringLiteral("home"));
    const QString runtime = home + QStringLiteral("/runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    user.Own(home);
    QFile passwd(base.File(QStringLiteral("passwd")));
    ASSERT_TRUE(passwd.open(QIODevice::WriteOnly));
    passwd.write(ListOfUsersWithHome(home));
    passwd.close();
    const TOracleResult probe =
        RunTool(QStringLiteral("unshare"),
                WithListOfUsers(passwd.fileName(), {QStringLiteral("getent"), QStringLiteral("passwd"), QLatin1String(cUser)}));
    if (probe.exitCode != 0 || !probe.output.contains(home))
        GTEST_SKIP() << "no mount namespace with a list of users of its own here: " << probe.errors.toStdString();

    QProcessEnvironment environment = ProgramEnvironment(runtime);
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.remove(QLatin1String(variable));
    TProgram program(environment, nullptr, QStringLiteral("unshare"),
                     WithListOfUsers(passwd.fileName(), cBecomeUser + QStringList{QStringLiteral(QUENLAR_PROGRAM)}));

    const QString userDb = home + QStringLiteral("/.local/share/quenlar/user.db");
    const QString webFile = home + QStringLiteral("/Documents/www/tips/en.html");
    const auto started = [&userDb] {
        try {
            return QFile::exists(userDb) &&
                   Sqlite3(userDb, QStringLiteral("SELECT count(*) FROM eventlog WHERE event = 'app' AND message = 'started';"))
                           .trimmed() == u"1";
        } catch (const std::exception&) {
            // The program is still making the file.
            return false;
        }
    };
    WaitUntil([&] { return (started() && QFile::exists(webFile)) || !program.Running(); });
    EXPECT_TRUE(program.Running()) << "the program runs";
    program.Crash();
    EXPECT_TRUE(started()) << "the user database is " << userDb.toStdString();
    EXPECT_TRUE(QFile::exists(webFile)) << "the web files are in " << home.toStdString() << "/Documents/www";
}

}  // namespace
