// The script commands that reach files: session variables saved to and read
// from files of the session folder (read back by Python's configparser),
// names confined to that folder, secrets kept only in protected form, and
// ShellExecute opening only files of the module's folder and web addresses
// through an xdg-open of the test's own that records its arguments.

#include "foundation/ZorvProtectedStore.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "tests/runtime/ScriptTest.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Set as the project GUID at 298; its lowercase braced form is then among the refused file names.
const QString kGuid = QStringLiteral("{6B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}");

// Returns empty bytes when the file cannot be opened, so a log that does not exist reads as no
// lines.
QByteArray fileBytes(const QString& aPath)
{
    QFile file(aPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& aPath, const QByteArray& aBytes)
{
    // Parent folders are made first so that nested paths such as docs/… can be written. A failing
    // ASSERT returns only from this helper.
    QDir().mkpath(QFileInfo(aPath).path());
    QFile file(aPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aBytes);
}

class RuntimeScriptFiles : public TScriptTest {
protected:
    // The folder of the session file, with a trailing slash so that a bare name can be appended.
    QString SessionFolder() const { return QFileInfo(module->SessionFilename()).path() + u'/'; }
    // The variables file as configparser reads it.
    QStringList IniRead(const QString& aName) const
    {
        // The oracle's output, one line per item. The tests expect the detected encoding and line
        // ending first, then the section header and the keys.
        const TOracleResult read = RunOracle("ini_read.py", {SessionFolder() + aName});
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        // Empty lines are skipped, so a trailing newline adds no entry.
        return read.output.split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(RuntimeScriptFiles, VariablesGoToAnIniFileInTheSessionFolderWithSecretsProtected)
{
    module->SetSessionVariableAsString("name", QString::fromUtf8("Ann K\u00f6ln"));
    // Both the "pwd" name and the "password" name, in any case, are treated as secrets by the
    // checks below.
    module->SetSessionVariableAsString("user_pwd", "s3cret");
    module->SetSessionVariableAsString("Mail_Password", "hunter2");
    // A name with a leading underscore is not saved. The seven expected lines are two oracle
    // lines, the section header and four keys, with no _total among them.
    module->SetSessionVariableAsString("_total", "5");
    module->SetSessionVariableAsFloat("count", 2);
    module->DoScriptAction("SaveSessionVariable(all.ini)");

    const QStringList lines = IniRead("all.ini");
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    // The keys come out in case-blind alphabetical order (count, Mail_Password, name, user_pwd).
    // The float 2 is written as "2".
    EXPECT_EQ(lines.mid(0, 4), QStringList({"utf-16-le", "crlf", "[SESSION_VARIABLES]", "count=2"}));
    EXPECT_EQ(lines[5], QString::fromUtf8("name=Ann K\u00f6ln"));
    for (const QString& secret : {lines[4], lines[6]})
        EXPECT_TRUE(TZorvProtectedStore::IsProtected(secret.section(u'=', 1))) << secret.toStdString();
    EXPECT_TRUE(lines[4].startsWith("Mail_Password=") && lines[6].startsWith("user_pwd="));
    const QByteArray bytes = fileBytes(SessionFolder() + "all.ini");
    // The whole file is decoded as UTF-16 so that the clear secrets can be searched for in its raw
    // text.
    const QString raw = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_FALSE(raw.contains("s3cret") || raw.contains("hunter2"));

    // Reading the file back gives the clear secrets. A variable is found by its name in any case,
    // as the lowercase "mail_password" shows.
    module->ClearSessionVariables();
    module->DoScriptAction("LoadSessionVariable(all.ini)");
    EXPECT_EQ(Text("name"), QString::fromUtf8("Ann K\u00f6ln"));
    EXPECT_EQ(Text("user_pwd"), "s3cret");
    EXPECT_EQ(Text("mail_password"), "hunter2");
    EXPECT_FALSE(module->GetSessionVariableExists("_total"));

    // Named ones only; a "$" parameter names the variable its variable holds.
    module->SetSessionVariableAsString("which", "count");
    // Only the listed names are written, in the order given. $which resolves to "count", and
    // "absent", which holds no value, is left out, so three entries remain.
    module->DoScriptAction("SaveSessionVariable(some.ini, name, $which, absent)");
    EXPECT_EQ(IniRead("some.ini").mid(2), QStringList({"[SESSION_VARIABLES]", "name=Ann K\u00f6ln", "count=2"}));
    module->ClearSessionVariables();
    module->SetSessionVariableAsString("absent", "here");
    // A listed name missing from the file does not keep its earlier value "here". name is not
    // listed, so it is not loaded.
    module->DoScriptAction("LoadSessionVariable(some.ini, count, absent)");
    EXPECT_EQ(Text("count"), "2");
    EXPECT_EQ(Text("absent"), "");
    EXPECT_FALSE(module->GetSessionVariableExists("name"));
    // Loading a file that was never written posts no message.
    module->DoScriptAction("LoadSessionVariable(never-saved.ini)");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RuntimeScriptFiles, ValuesWithLineBreaksComeBackExactlyAndNamesThatCannotBeKeysAreRefused)
{
    // The value holds CR LF, a fake section header, a fake secret key and a trailing "=". It
    // should still stay one key's value.
    const QString note = QStringLiteral("one\r\n[SESSION_VARIABLES]\r\nuser_pwd=x\nlast=");
    module->SetSessionVariableAsString("note", note);
    module->DoScriptAction("SaveSessionVariable(notes.ini)");
    EXPECT_EQ(IniRead("notes.ini"),
              QStringList({"utf-16-le", "crlf", "[SESSION_VARIABLES]",
                           QStringLiteral("note=\x1Bone\\r\\n[SESSION_VARIABLES]\\r\\nuser_pwd=x\\nlast\\u003D")}));
    module->ClearSessionVariables();
    module->DoScriptAction("LoadSessionVariable(notes.ini)");
    EXPECT_EQ(Text("note"), note);
    // The fake key inside the value does not come back as a variable of its own.
    EXPECT_FALSE(module->GetSessionVariableExists("user_pwd"));

    // None of these can serve as an INI key: a line break, an opening bracket, an "=" or a leading
    // blank. Both saving everything and naming the variable through $which raise the same message.
    for (const QString& name : {QStringLiteral("a\r\n[x]"), QStringLiteral("[x"), QStringLiteral("a=b"),
                                QStringLiteral(" lead")}) {
        module->ClearSessionVariables();
        module->SetSessionVariableAsString(name, "v]");
        module->SetSessionVariableAsString("which", name);
        EXPECT_EQ(Raised("SaveSessionVariable(bad.ini)"), "bad variable name " + name);
        EXPECT_EQ(Raised("SaveSessionVariable(bad.ini, which, $which)"), "bad variable name " + name);
    }
    // The refusal comes before any write.
    EXPECT_FALSE(QFileInfo::exists(SessionFolder() + "bad.ini")) << "nothing is written";
}

TEST_F(RuntimeScriptFiles, AVariablesFileNameIsAPlainNameThatNamesNoSessionFile)
{
    // With the GUID set, its braced form is refused as a file name in any case.
    module->propProjectGuid().SetValue(kGuid);
    module->SetSessionVariableAsString("evil", "../../escaped.ini");
    // Refused names include: empty and dot names, both separators, an absolute path, "temp" in any
    // case, the project GUID, and $evil, whose variable holds an upward path.
    const char* refused[] = {"",     ".",     "..",       "../up.ini", "a/b.ini", "/tmp/abs.ini", "a\\b.ini",
                             "temp", "TEMP", "$evil", "{6b1e2c7a-3f4d-4e8b-9a21-5c0d7e9f1b36}"};
    for (const char* name : refused) {
        const QString line = QStringLiteral("SaveSessionVariable(\"%1\", evil)").arg(QString::fromLatin1(name));
        EXPECT_TRUE(Raised(line).startsWith("bad file name ")) << name;
        EXPECT_TRUE(Raised(QStringLiteral("LoadSessionVariable(\"%1\")").arg(QString::fromLatin1(name)))
                        .startsWith("bad file name "))
            << name;
    }
    // A line break inside the name is refused as well.
    EXPECT_TRUE(Raised("SaveSessionVariable(\"bad\nname\", evil)").startsWith("bad file name "));

    // Names with no extension, a ".." prefix on a longer name, and an inner blank are accepted and
    // land in the session folder.
    for (const char* name : {"prefs", "my.ini", "..hidden", "with blank.ini"}) {
        EXPECT_EQ(Raised(QStringLiteral("SaveSessionVariable(%1, evil)").arg(QString::fromLatin1(name))), QString());
        EXPECT_TRUE(QFileInfo::exists(SessionFolder() + QString::fromLatin1(name))) << name;
    }
    const QStringList written = QDir(SessionFolder()).entryList(QDir::Files | QDir::Hidden);
    // The folder holds exactly these four files, so nothing else was written there.
    EXPECT_EQ(written, QStringList({"..hidden", "my.ini", "prefs", "with blank.ini"}));
    // The upward path held by evil never became a file.
    EXPECT_FALSE(QFileInfo::exists(SessionFolder() + "../../escaped.ini"));
}

// Puts an xdg-open first on the PATH that writes its working folder and its
// arguments, one a line, into a log, and takes it away afterwards.
class RuntimeShellExecute : public RuntimeScriptFiles {
protected:
    void SetUp() override
    {
        RuntimeScriptFiles::SetUp();
        // PATH is saved so that TearDown can put it back.
        fSavedPath = qgetenv("PATH");
        const QString opener = bin.File("xdg-open");
        // pwd -P logs the physical working folder. printf logs each argument on its own line, so
        // blanks and shell characters arrive unchanged.
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "pwd -P >> '%1'\n"
                                              "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n");
        writeFile(opener, script.arg(Log()).toUtf8());
        // Without the owner's execute bit the script could not run as xdg-open.
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The test's bin folder comes first on PATH, so its opener is found before any other.
        qputenv("PATH", QFile::encodeName(bin.Path()) + ':' + fSavedPath);

        // The canonical path matches what pwd -P logs, even when the temp folder is reached
        // through a symlink.
        folder = QDir(moduleDir.Path()).canonicalPath();
        module->SetFilename(folder + "/health.kvrt");
        writeFile(folder + "/guide.pdf", "%PDF");
        // Blank, semicolon, $ and backticks show that no shell interprets the path on its way to
        // the opener.
        writeFile(folder + "/docs/a b;c $x `y`.pdf", "%PDF");
        writeFile(outside.File("secret.pdf"), "%PDF");
        // A link inside the module folder that points outside it; it is refused at 400.
        QFile::link(outside.File("secret.pdf"), folder + "/link.pdf");
        // Opening is allowed by default in this fixture; the second test turns it off.
        module->SetShellExecuteAllowed(true);
    }
    void TearDown() override
    {
        // PATH is restored before the base teardown.
        qputenv("PATH", fSavedPath);
        RuntimeScriptFiles::TearDown();
    }
    QString Log() const { return bin.File("opened.log"); }
    // The log's lines once the detached opener wrote them.
    QStringList Opened(int aLines) const
    {
        QStringList lines;
        // Polls every 20 ms for up to 10 s, since the opener runs detached. On timeout the lines
        // read so far are returned, so any mismatch shows up in the failure.
        for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(20)) {
            lines = QString::fromUtf8(fileBytes(Log())).split(u'\n', Qt::SkipEmptyParts);
            if (lines.size() >= aLines)
                break;
        }
        // The log is removed so that the next call starts from nothing.
        QFile::remove(Log());
        return lines;
    }

    TTempDir bin;
    TTempDir moduleDir;
    TTempDir outside;
    QString folder;

private:
    QByteArray fSavedPath;
};

TEST_F(RuntimeShellExecute, OnlyFilesOfTheModulesFolderAndWebAddressesOpenWithAFixedArgumentVector)
{
    // Lets $doc be resolved to a file name in the third case.
    module->SetSessionVariableAsString("doc", "guide.pdf");
    const struct {
        QString line;
        QStringList opened;
    } opens[] = {
        {"ShellExecute(open, guide.pdf, , , 1)", {QDir::currentPath(), folder + "/guide.pdf"}},
        {"ShellExecute(, \"docs/a b;c $x `y`.pdf\", , docs, 5)", {folder + "/docs", folder + "/docs/a b;c $x `y`.pdf"}},
        {"ShellExecute(OPEN, $doc, , , 1)", {QDir::currentPath(), folder + "/guide.pdf"}},
        {"ShellExecute(open, guide.pdf, , ., 1)", {folder, folder + "/guide.pdf"}},
        {"ShellExecute(open, guide.pdf, , \"" + folder + "\", 1)", {folder, folder + "/guide.pdf"}},
        {"ShellExecute(open, guide.pdf, , docs/.., 1)", {folder, folder + "/guide.pdf"}},
        {"ShellExecute(open, https://example.org/a b?c=d, , , 1)",
         {QDir::currentPath(), "https://example.org/a%20b?c=d"}},
    };
    for (const auto& open : opens) {
        SCOPED_TRACE(open.line.toStdString());
        EXPECT_EQ(Raised(open.line), QString());
        EXPECT_EQ(Opened(open.opened.size()), open.opened);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // These lines raise nothing. Each posts exactly one "error: " message instead.
    const struct {
        const char* line;
        const char* message;
    } refusals[] = {
        {"ShellExecute(open, ../secret.pdf, , , 1)", "no file ../secret.pdf"},
        {"ShellExecute(open, link.pdf, , , 1)", "no file link.pdf"},
        {"ShellExecute(open, /etc/passwd, , , 1)", "no file /etc/passwd"},
        {"ShellExecute(open, file:///etc/passwd, , , 1)", "no file file:///etc/passwd"},
        {"ShellExecute(open, javascript:alert(1, , , 1)", "no file javascript:alert(1"},
        {"ShellExecute(open, docs, , , 1)", "no file docs"},
        {"ShellExecute(open, guide.pdf, , nowhere, 1)", "no folder nowhere"},
        {"ShellExecute(open, guide.pdf, , .., 1)", "no folder .."},
        {"ShellExecute(print, guide.pdf, , , 1)", "cannot open guide.pdf (0)"},
        {"ShellExecute(open, guide.pdf, --help, , 1)", "cannot open guide.pdf (0)"},
    };
    for (const auto& refusal : refusals) {
        messages.clear();
        EXPECT_EQ(Raised(QString::fromUtf8(refusal.line)), QString());
        EXPECT_EQ(messages, QStringList({"error: " + QString::fromUtf8(refusal.message)})) << refusal.line;
    }
    // A call with too few parameters does raise.
    EXPECT_EQ(Raised("ShellExecute(open, guide.pdf)"), "ShellExecute has 2 parameters, not 3");
    // No refusal reached the opener. The log was removed after the last successful open and was
    // never written again.
    EXPECT_FALSE(QFileInfo::exists(Log()));
}

TEST_F(RuntimeShellExecute, NothingOpensUnlessTheHostAllowsIt)
{
    // With opening turned off, the refusal is posted as a message naming the file.
    module->SetShellExecuteAllowed(false);
    module->DoScriptAction("ShellExecute(open, guide.pdf, , , 1)");
    EXPECT_EQ(messages, QStringList({"error: may not open guide.pdf"}));

    // A module read from a file runs its on-open script before any host
    // could allow anything.
    module->coreTags().SetDefaultTag("OPEN", "ShellExecute(open, guide.pdf, , , 1)", QString());
    module->propOnOpenScript().SetValue("OPEN");
    module->SaveToFile(folder + "/health.kvrt");
    messages.clear();
    const TKvRuntimeModule loaded(folder + "/health.kvrt");
    EXPECT_EQ(messages, QStringList({"error: may not open guide.pdf"}));
    // A short wait gives a detached opener time to write. The missing log shows nothing was
    // launched.
    QThread::msleep(200);
    EXPECT_FALSE(QFileInfo::exists(Log()));
}

}  // namespace
