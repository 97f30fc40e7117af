/*
 * Tests where the program finds its executable and title, and how ShellExecute opens a name. The
 * fixture puts a script named xdg-open in a temporary bin folder first on PATH. The script records
 * its working folder and arguments, and WaitForLog polls for that record. TearDown restores PATH,
 * so each test's changes to it end with the test.
 */
#include "foundation/ZorvApplicationAccess.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <filesystem>

namespace {

TEST(ZorvApplicationAccess, NamesTheRunningExecutableAndTheTitleTheHostSet)
{
    const QString exe = TZorvApplicationAccess::AppExeName();
    EXPECT_EQ(exe, QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()));
    EXPECT_TRUE(QDir::isAbsolutePath(exe));
    EXPECT_EQ(TZorvApplicationAccess::AppTitle(), QStringLiteral("quenlar_foundation_tests"));
    QCoreApplication::setApplicationName(QStringLiteral("Quenlar"));
    EXPECT_EQ(TZorvApplicationAccess::AppTitle(), QStringLiteral("Quenlar"));
    // Qt takes an empty name as unset, which undoes the change for the tests run after this one.
    QCoreApplication::setApplicationName(QString());
}

// Puts a stand-in xdg-open first in PATH that records its working folder and
// arguments, one per line, in the file "opened".
class ZorvApplicationAccessOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSavedPath = qgetenv("PATH");
        QDir(fDir.Path()).mkdir(QStringLiteral("bin"));
        QFile script(fDir.File(QStringLiteral("bin/xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The record goes to a .part file that is renamed at the end, so WaitForLog, which waits
        // only for the file to exist, never reads it half written.
        script.write("#!/bin/sh\n"
                     "log=\"" + QFile::encodeName(Log()) + "\"\n"
                     "pwd > \"$log.part\"\n"
                     "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log.part\"; done\n"
                     "mv \"$log.part\" \"$log\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // /usr/bin and /bin stay after it so the script's sh, pwd, printf and mv still resolve.
        qputenv("PATH", QFile::encodeName(fDir.File(QStringLiteral("bin"))) + ":/usr/bin:/bin");
    }
    void TearDown() override { qputenv("PATH", fSavedPath); }

    QString Log() const { return fDir.File(QStringLiteral("opened")); }
    QString Folder() const { return fDir.Path(); }

    QStringList WaitForLog() const
    {
        QFile log(Log());
        // At most 200 waits of 50 ms, ten seconds in all; a record that never comes gives a line
        // that fails the comparison.
        for (int i = 0; i < 200 && !log.exists(); ++i)
            QThread::msleep(50);
        if (!log.open(QIODevice::ReadOnly))
            return {QStringLiteral("nothing opened")};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    TTempDir fDir;
    QByteArray fSavedPath;
};

TEST_F(ZorvApplicationAccessOpen, HandsTheNameToXdgOpenAsOneArgumentInTheGivenFolder)
{
    const QString hostile = QStringLiteral("a b; touch pwned $(touch pwned2) `touch pwned3` > x.txt");
    EXPECT_TRUE(TZorvApplicationAccess::ShellExecute(QStringLiteral("Open"), hostile, QString(), Folder(), 1));
    EXPECT_EQ(WaitForLog(), QStringList({Folder(), hostile}));
    // The name arrives as one argument and only the record is in the folder: no piece of the name
    // ran as a command, and the .part file was renamed.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), QStringList({QStringLiteral("opened")}));
}

TEST_F(ZorvApplicationAccessOpen, OtherVerbsParametersAndEmptyNamesAreRefused)
{
    struct Case {
        const char* command;
        const char* fileName;
        const char* parameters;
        bool opens;
    } cases[] = {
        {"", "https://example.org/", "", true}, {"print", "a.pdf", "", false}, {"runas", "a.sh", "", false},
        {"open", "a.sh", "-c evil", false},      {"open", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TZorvApplicationAccess::ShellExecute(QString::fromUtf8(c.command), QString::fromUtf8(c.fileName),
                                                       QString::fromUtf8(c.parameters), QString(), 0),
                  c.opens)
            << c.command << " " << c.fileName;
    }
    // Only the empty verb, taken as open, reaches xdg-open; dropping the working-folder line
    // leaves just the URL.
    EXPECT_EQ(WaitForLog().mid(1), QStringList({QStringLiteral("https://example.org/")}));
}

TEST_F(ZorvApplicationAccessOpen, FailsWhenXdgOpenCannotBeStarted)
{
    EXPECT_FALSE(TZorvApplicationAccess::ShellExecute(QStringLiteral("open"), QStringLiteral("a.txt"), QString(),
                                                      Folder() + QStringLiteral("/no-such-folder"), 1));
    // Only the bin folder beneath holds xdg-open, so with this PATH nothing can start.
    qputenv("PATH", QFile::encodeName(Folder()));
    EXPECT_FALSE(TZorvApplicationAccess::ShellExecute(QStringLiteral("open"), QStringLiteral("a.txt"), QString(), QString(), 1));
}

}  // namespace
