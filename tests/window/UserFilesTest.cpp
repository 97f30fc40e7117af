// The user's files going wrong around the program: a user database that
// cannot be written any more while the program runs (deleted, replaced by
// another file, its disk full), one of another table layout (also in a
// folder where it cannot be kept aside), a documents folder the web files
// cannot go to, a content file changed under the program, two copies of
// the program on one user database, and what "Forget all my settings"
// forgets (also where the file cannot be written). Where two copies meet,
// the program itself is started as a process, as a user starts it.

#include "app/ui/uDocViewer.h"
#include "app/ui/uDocumentLibrary.h"
#include "app/ui/uExternalWebView.h"
#include "app/ui/uSingleInstance.h"
#include "engine/core/DChoiceItem.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/OtherUser.h"
#include "tests/support/Oracle.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/UnwritableFile.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/WindowTest.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <iterator>
#include <memory>
#include <semaphore>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message's own words in each language.
struct TWords {
    const char* code;
    const char* words;
};

class TUserFilesTest : public TMainWindowTest {
protected:
    QString UserFolder() const { return QFileInfo(DKalvorinApp::UserDbFileName()).absolutePath(); }

    // Switches the window to a language with a click on the home page.
    void ChooseLanguage(TformMain& aWindow, const char* aCode)
    {
        const QString code = QString::fromLatin1(aCode);
        if (aWindow.App().LangCode() == code)
            return;
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
        ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('%1')").arg(code));
        ASSERT_TRUE(WaitUntil([&] { return aWindow.App().LangCode() == code; }));
    }

    // Answers the open question with its first choice and waits for the next one.
    void AnswerFirstChoice()
    {
        DSimpleVarNode* asked = Question();
        ClickItem(Find<QListWidget>("lbChoices"), 0);
        ASSERT_TRUE(WaitUntil([&] { return Question() != asked; })) << "the answer is taken";
        EXPECT_TRUE(asked->HasData());
        ASSERT_TRUE(WaitForQuestion());
    }

    // The content with another default language.
    QString ContentIn(const char* aCode)
    {
        return ChangedContent(
            QStringLiteral("UPDATE appsettings SET appsetting = '%1' WHERE id = 'dklang.default';").arg(QLatin1String(aCode)));
    }

    // The texts of the boxes shown until the window has settled; the window
    // tells of its user database at an idle moment, so a box that should not
    // come has come by then.
    QStringList LateTexts()
    {
        EXPECT_TRUE(WaitUntilSettled());
        return fBoxes.TakeTexts();
    }
};

// The file a name leads to now (a file removed and made again under that
// name is another file); 0 when there is none.
ino_t FileAt(const QString& aPath)
{
    struct stat info {};
    return ::stat(QFile::encodeName(aPath).constData(), &info) == 0 ? info.st_ino : 0;
}

// No SQLite words reach the user.
void ExpectNoSqliteText(const QString& aText)
{
    for (const char* raw : {"SQLite", "readonly database", "unable to open", "database or disk is full", "disk I/O",
                            "no such column"})
        EXPECT_FALSE(aText.contains(QLatin1String(raw))) << aText.toStdString();
}

// The user database is deleted (its folder removed, or the file alone), or
// another file takes its place, while the program runs: the next write
// finds out, which is said once in the user's language, as it is (no
// "what was saved before stays" where nothing stays); the answers are
// taken all the same, a file in its place is left as it is, and closing
// ends normally.
TEST_F(TUserFilesTest, AUserDatabaseDeletedOrReplacedWhileTheProgramRunsIsToldOnceAsItIs)
{
    struct TCase {
        const char* code;
        const char* words;
        // The words of what stays in a file that can no longer be written.
        const char* keptBefore;
        bool replaced;
        bool folderRemoved;
    };
    const TCase kCases[] = {{"en", "was deleted while the program ran", "What was saved before stays", false, true},
                            {"de", "durch eine andere Datei ersetzt", "Was zuvor gespeichert wurde", true, false},
                            {"he", "נמחק בזמן שהתוכנית פעלה", "מה שנשמר קודם נשאר", false, false}};
    for (const TCase& testCase : kCases) {
        SCOPED_TRACE(testCase.code);
        TformMain& window = Start();
        ChooseLanguage(window, testCase.code);
        OpenFirstQuestion();
        fBoxes.TakeTexts();
        const QString file = DKalvorinApp::UserDbFileName();
        QByteArray replacement;
        if (testCase.replaced) {
            const QString other = file + QStringLiteral(".other");
            Sqlite3(other, QStringLiteral("CREATE TABLE settings (id TEXT, setting TEXT);"
                                          "INSERT INTO settings VALUES ('owner', 'another program');"));
            replacement = Sha256(other);
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
        } else if (testCase.folderRemoved) {
            ASSERT_TRUE(QDir(UserFolder()).removeRecursively());
        } else {
            ASSERT_TRUE(QFile::remove(file));
        }

        AnswerFirstChoice();
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
        const QStringList texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(testCase.words))) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains(QString::fromUtf8(testCase.keptBefore))) << texts[0].toStdString();
        EXPECT_TRUE(PathReadsLeftToRight(texts[0], file)) << texts[0].toStdString();
        ExpectNoSqliteText(texts[0]);
        EXPECT_EQ(window.App().UserDbState(),
                  testCase.replaced ? TKvUserDb::TState::FileReplaced : TKvUserDb::TState::FileDeleted);

        AnswerFirstChoice();
        EXPECT_TRUE(LateTexts().isEmpty()) << "said once";
        Quit();
        EXPECT_TRUE(fBoxes.TakeTexts().isEmpty());
        if (testCase.replaced) {
            EXPECT_EQ(Sha256(file), replacement) << "the file in its place is left as it is";
        }
        QFile::remove(file);
    }
}

// The content file is cut to nothing while the program runs, as another
// program writing over it may leave it: the pages that read it next (the
// results, the library, the help) bring one message, in the user's
// language, that it changed or is damaged and that the program should be
// started again, and no word of what failed. The session goes on, and the
// answers given are kept.
TEST_F(TUserFilesTest, AContentFileChangedWhileTheProgramRunsIsToldOnceAndNoAnswerIsLost)
{
    const TWords kCases[] = {{"en", "has changed or is damaged"},
                             {"de", "verändert oder ist beschädigt"},
                             {"he", "השתנה או נפגם"}};
    for (const TWords& testCase : kCases) {
        SCOPED_TRACE(testCase.code);
        const QString content = ChangedContent(QStringLiteral("SELECT 1;"));
        TformMain& window = Start(content);
        ChooseLanguage(window, testCase.code);
        OpenFirstQuestion();
        DSimpleVarNode* asked = Question();
        AnswerFirstChoice();
        const QString answered = asked->GetName() + QStringLiteral("=answered ") + asked->GetValue()->AsString();
        ASSERT_TRUE(LateTexts().isEmpty());

        ASSERT_TRUE(QFile::resize(content, 0));
        QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainDocs"));
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHelp"));
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
        const QStringList texts = LateTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(testCase.words))) << texts[0].toStdString();
        EXPECT_TRUE(PathReadsLeftToRight(texts[0], content)) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains(QStringLiteral("no such table"))) << texts[0].toStdString();
        EXPECT_TRUE(fAppMessages.isEmpty()) << fAppMessages.join(u'\n').toStdString();
        EXPECT_TRUE(window.App().ContentChanged());

        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainDocs"));
        EXPECT_TRUE(LateTexts().isEmpty()) << "said once";
        EXPECT_TRUE(fAppMessages.isEmpty()) << fAppMessages.join(u'\n').toStdString();
        Quit();
        EXPECT_TRUE(fBoxes.TakeTexts().isEmpty());
        const TOracleResult saved = RunOracle(QStringLiteral("session_read.py"), {DKalvorinApp::UserDbFileName()});
        EXPECT_TRUE(saved.output.contains(answered))
            << saved.output.toStdString();
    }
}

// The disk fills up while the program runs: said once, the session goes on
// in memory, and the file keeps what was saved before, whole, so that the
// next start brings those answers back.
TEST_F(TUserFilesTest, AFullDiskIsToldOnceAndWhatWasSavedBeforeStays)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can mount the small file system this test fills";
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    TSmallDisk disk(UserFolder(), 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "this machine does not let root mount a small file system";

    Start();
    OpenFirstQuestion();
    DSimpleVarNode* wall = Topic(QStringLiteral("Wall insulation"));
    OpenQuestion(wall);
    AnswerFirstChoice();
    Quit();
    const QString saved = UserSetting(QStringLiteral("session.restore.data"));
    ASSERT_TRUE(saved.contains(QStringLiteral("value="))) << saved.toStdString();

    Start();
    OpenFirstQuestion();
    fBoxes.TakeTexts();
    disk.Fill();
    DSimpleVarNode* roof = Topic(QStringLiteral("Roof insulation"));
    OpenQuestion(roof);
    AnswerFirstChoice();
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
    const QStringList texts = fBoxes.TakeTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("The disk is full"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("What was saved before stays"))) << texts[0].toStdString();
    ExpectNoSqliteText(texts[0]);
    AnswerFirstChoice();
    EXPECT_TRUE(LateTexts().isEmpty()) << "said once";
    Quit();

    disk.Free();
    EXPECT_EQ(UserDb(QStringLiteral("PRAGMA integrity_check;")), QStringLiteral("ok"));
    EXPECT_EQ(UserSetting(QStringLiteral("session.restore.data")), saved);
    Start();
    RunEnergyCheck();
    EXPECT_TRUE(Topic(QStringLiteral("Wall insulation"))->HasData()) << "saved before the disk filled";
    EXPECT_FALSE(Topic(QStringLiteral("Roof insulation"))->HasData()) << "answered after";
    Quit();
}

// A user database whose tables the program does not know (older columns,
// another program's tables) is offered to be kept aside, as a damaged one
// is, in the language the program starts in; declined, the file stays as it
// is, and another program's file is never changed.
TEST_F(TUserFilesTest, AUserDatabaseOfAnotherLayoutIsOfferedToBeKeptAside)
{
    struct TCase {
        const char* code;
        const char* unusable;
        const char* startAnew;
        const char* sql;
    };
    const TCase kCases[] = {
        {"en", "its tables are another program's, or an older version's", "Start with a new, empty one?",
         "CREATE TABLE settings (name TEXT, value TEXT); CREATE TABLE eventlog (eventWhen, event, message);"
         "INSERT INTO settings VALUES ('lang', 'de');"},
        {"de", "Ihre Tabellen stammen von einem anderen Programm oder einer älteren Version",
         "Mit einer neuen, leeren Datei beginnen?",
         "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'mine');"},
        {"he", "הטבלאות שבו שייכות לתוכנית אחרת או לגרסה ישנה יותר", "להתחיל בקובץ חדש וריק?",
         "CREATE TABLE settings (id TEXT, setting TEXT); CREATE TABLE eventlog (at TEXT, what TEXT);"},
    };
    const QString file = DKalvorinApp::UserDbFileName();
    const QString aside = TKvUserDb::AsideName(file, QDate::currentDate());
    for (const TCase& layout : kCases) {
        SCOPED_TRACE(layout.code);
        ASSERT_TRUE(QDir().mkpath(UserFolder()));
        Sqlite3(file, QString::fromLatin1(layout.sql));
        // What the file holds, read by SQLite's own shell.
        const auto holds = [](const QString& aFile) { return Sqlite3(aFile, QStringLiteral(".dump")); };
        const QString before = holds(file);
        const QString content = ContentIn(layout.code);

        fBoxes.AnswerConfirmation(false);
        EXPECT_THROW(TformMain window(content), EStartDeclined);
        QStringList texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 1);
        for (const char* words : {layout.unusable, layout.startAnew})
            EXPECT_TRUE(texts[0].contains(QString::fromUtf8(words))) << texts[0].toStdString();
        EXPECT_TRUE(PathReadsLeftToRight(texts[0], file)) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QFileInfo(aside).fileName())) << texts[0].toStdString();
        ExpectNoSqliteText(texts[0]);
        EXPECT_EQ(holds(file), before) << "declined, the file is left as it was";
        QApplication::setLayoutDirection(Qt::LeftToRight);

        fBoxes.AnswerConfirmation(true);
        Start(content);
        EXPECT_EQ(fBoxes.TakeTexts().size(), 1);
        EXPECT_EQ(holds(aside), before) << "kept aside as it was";
        EXPECT_EQ(UserSetting(QStringLiteral("font_size_factor")), QStringLiteral("1.0")) << "a new database";
        Quit();
        ASSERT_TRUE(QDir(UserFolder()).removeRecursively());
    }
}

// A file of another layout in a folder that cannot be changed: the user
// chose to start anew, but the file cannot be renamed. They are told so in
// their language, with the file's path, and the program starts with its
// settings in memory, as when the file cannot be made; the file stays as it
// was.
TEST_F(TUserFilesTest, AFileThatCannotBeKeptAsideLeavesTheProgramInMemory)
{
    const TWords kWords[] = {{"en", "could not be renamed to keep it aside"},
                             {"de", "ließ sich nicht umbenennen, um sie beiseitezulegen"},
                             {"he", "לא ניתן היה לשנות את שם הקובץ"}};
    const QString file = DKalvorinApp::UserDbFileName();
    const QString aside = TKvUserDb::AsideName(file, QDate::currentDate());
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    Sqlite3(file, QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES (1, 'mine');"));
    const QString before = Sqlite3(file, QStringLiteral(".dump"));
    for (const TWords& language : kWords) {
        SCOPED_TRACE(language.code);
        const QString content = ContentIn(language.code);
        {
            const TUnwritableFile folder(UserFolder());
            if (!folder.Unwritable())
                GTEST_SKIP() << "this file system cannot make a folder read-only";
            fBoxes.AnswerConfirmation(true);
            TformMain& window = Start(content);
            const QStringList texts = fBoxes.TakeTexts();
            ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
            EXPECT_TRUE(texts[1].contains(QString::fromUtf8(language.words))) << texts[1].toStdString();
            EXPECT_TRUE(PathReadsLeftToRight(texts[1], file)) << texts[1].toStdString();
            ExpectNoSqliteText(texts[1]);
            EXPECT_EQ(window.App().LangCode(), QString::fromLatin1(language.code));
            OpenFirstQuestion();
            AnswerFirstChoice();
            EXPECT_TRUE(LateTexts().isEmpty()) << "said once";
            Quit();
            EXPECT_TRUE(fBoxes.TakeTexts().isEmpty());
        }
        EXPECT_EQ(Sqlite3(file, QStringLiteral(".dump")), before) << "the file is left as it was";
        EXPECT_FALSE(QFile::exists(aside));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// The web files cannot go to the documents folder: they go to the
// program's cache folder, without a word, and web documents show from
// there. When neither folder can be written, the program still starts and
// says once why web documents cannot be shown.
TEST_F(TUserFilesTest, TheProgramStartsWhenTheDocumentsFolderCannotBeUsed)
{
    // A file where the documents folder should be: nothing can be made in it, not even by root.
    const auto fileInstead = [](const QString& aPath) {
        QDir(aPath).removeRecursively();
        QDir().mkpath(QFileInfo(aPath).absolutePath());
        QFile file(aPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a folder\n");
    };
    fileInstead(fFolders.Folder("HOME") + QStringLiteral("/Documents"));
    Start();
    EXPECT_TRUE(fBoxes.TakeTexts().isEmpty());
    const QString cache = fFolders.Folder("XDG_CACHE_HOME") + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    EXPECT_TRUE(QFile::exists(cache + QStringLiteral("/www/tips/en.html")));

    ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainDocs"));
    auto* tree = Find<QTreeWidget>("tvDocuments");
    tree->expandAll();
    QTreeWidgetItem* tips = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (TDocumentLibrary::DocumentId(**it).endsWith(QStringLiteral("saving-tips.html")))
            tips = *it;
    }
    ASSERT_NE(tips, nullptr);
    bool pictureShown = false;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_NE(viewer, nullptr);
        pictureShown = WaitUntil([&] {
            return RunPageScript(viewer->WebView()->page(),
                                 QStringLiteral("(function (i) { return !!i && i.complete && i.naturalWidth > 0; })"
                                                "(document.querySelector('figure img'))"))
                .toBool();
        });
        viewer->accept();
    });
    tree->scrollToItem(tips);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(tips).center());
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.DialogsPending() == 0; }));
    EXPECT_TRUE(pictureShown) << "the web document shows from the cache folder";
    EXPECT_TRUE(LateTexts().isEmpty());
    Quit();

    const TWords kWords[] = {{"en", "The web pages of the library cannot be shown"},
                             {"de", "Die Webseiten der Bibliothek lassen sich nicht anzeigen"},
                             {"he", "לא ניתן להציג את דפי האינטרנט של הספרייה"}};
    fileInstead(cache);
    // Each start speaks the language the user chose in the start before.
    for (std::size_t i = 0; i < std::size(kWords); ++i) {
        const TWords& language = kWords[i];
        SCOPED_TRACE(language.code);
        TformMain& window = Start();
        ASSERT_EQ(window.App().LangCode(), QString::fromLatin1(language.code));
        const QStringList texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(language.words))) << texts[0].toStdString();
        for (const QString& folder : {fFolders.Folder("HOME") + QStringLiteral("/Documents/www"), cache + QStringLiteral("/www")})
            EXPECT_TRUE(PathReadsLeftToRight(texts[0], folder)) << texts[0].toStdString();
        EXPECT_TRUE(LateTexts().isEmpty()) << "said once";
        if (i + 1 < std::size(kWords))
            ChooseLanguage(window, kWords[i + 1].code);
        Quit();
    }
}

// The same as a user for whom the documents folder is read-only (root
// writes anywhere): the program starts, and its web files go to its cache
// folder. A second start, which the open copy answers, shows that it runs.
TEST_F(TUserFilesTest, TheProgramStartsForAUserWhoseDocumentsFolderIsReadOnly)
{
    const TOtherUser user(QStringLiteral(QUENLAR_PROGRAM), {QFileInfo(QStringLiteral(QUENLAR_PROGRAM)).absolutePath() +
                                                            QStringLiteral("/kvapp.dat")});
    if (!user.Available())
        GTEST_SKIP() << user.Why().toStdString();
    // A home of that user's own, in a folder it can reach.
    TTempDir base;
    QFile::setPermissions(base.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString home = base.File(QStringLiteral("home"));
    const QString runtime = home + QStringLiteral("/runtime");
    const QString documents = home + QStringLiteral("/Documents");
    for (const QString& folder : {runtime, documents})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    user.Own(home);
    QFile::setPermissions(documents, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                         QFile::ReadOther | QFile::ExeOther);
    QProcessEnvironment environment = ProgramEnvironment(runtime);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));

    TProgram program(environment, &user);
    ASSERT_TRUE(WaitUntil([&] { return Listening(runtime) || !program.Running(); }));
    ASSERT_TRUE(program.Running()) << "the program started and stays open";
    TProgram second(environment, &user);
    EXPECT_EQ(second.ExitCode(), 0) << "the open copy answers";
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/.cache/quenlar/www/tips/en.html")));
    EXPECT_FALSE(QFile::exists(documents + QStringLiteral("/www")));
    const QStringList events = LogEvents(home + QStringLiteral("/.local/share/quenlar/user.db"));
    EXPECT_TRUE(events.contains(QStringLiteral("app|shown for a second start"))) << events.join(u' ').toStdString();
}

// Two starts of the program by one user: the second brings the first
// window forward and ends, so that one copy alone writes the user's
// database. A copy that crashed leaves its lock behind, which the next start
// takes over.
TEST_F(TUserFilesTest, ASecondStartBringsTheFirstWindowForwardAndACrashedCopyBlocksNoStart)
{
    TTempDir runtime;
    const QProcessEnvironment environment = ProgramEnvironment(runtime.Path());
    const QString userDb = fFolders.Folder("XDG_DATA_HOME") + QStringLiteral("/quenlar/user.db");
    TProgram first(environment);
    ASSERT_TRUE(WaitUntil([&] { return Listening(runtime.Path()); })) << "the first copy listens for a second start";
    {
        TProgram second(environment);
        EXPECT_EQ(second.ExitCode(), 0) << "the second start ends without a word";
    }
    EXPECT_TRUE(first.Running());
    QStringList events = LogEvents(userDb);
    EXPECT_EQ(events.count(QStringLiteral("app|started")), 1) << events.join(u' ').toStdString();
    EXPECT_EQ(events.count(QStringLiteral("app|shown for a second start")), 1) << events.join(u' ').toStdString();

    first.Crash();
    TProgram third(environment);
    ASSERT_TRUE(WaitUntil([&] { return LogEvents(userDb).count(QStringLiteral("app|started")) == 2 && Listening(runtime.Path()); }))
        << "the next start takes the lock over";
    TProgram fourth(environment);
    EXPECT_EQ(fourth.ExitCode(), 0);
    events = LogEvents(userDb);
    EXPECT_EQ(events.count(QStringLiteral("app|started")), 2) << events.join(u' ').toStdString();
    EXPECT_EQ(events.count(QStringLiteral("app|shown for a second start")), 2) << events.join(u' ').toStdString();
}

// The user's data folder is removed while a copy runs: that copy goes on in
// memory, and the next start makes a new database with a lock of its own,
// and listens. Closing the first copy leaves the lock and the socket of the
// copy that is open alone, so that one more start still finds that copy.
TEST_F(TUserFilesTest, ACopyThatLostItsLockLeavesTheLockOfTheOpenCopyWhenItCloses)
{
    // The program under the name of this one, which names the user's folders:
    // the copy in this process and the program meet on one database.
    TTempDir bin;
    const QString program = ProgramCopy(bin.Path(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    ASSERT_FALSE(HasFailure());
    const QProcessEnvironment environment =
        ProgramEnvironment(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    const QString userDb = DKalvorinApp::UserDbFileName();
    const QString lock = userDb + QStringLiteral(".lock");
    const QString socket = TSingleInstance::ServerName(userDb);

    Start();
    const ino_t firstSocket = FileAt(socket);
    ASSERT_NE(firstSocket, 0u) << "the first copy listens";
    ASSERT_TRUE(QDir(UserFolder()).removeRecursively());
    TProgram second(environment, nullptr, program);
    ASSERT_TRUE(WaitUntil([&] {
        return LogEvents(userDb).contains(QStringLiteral("app|started")) && FileAt(socket) != 0 &&
               FileAt(socket) != firstSocket;
    })) << "the second start holds a lock of its own and listens";
    const ino_t secondLock = FileAt(lock);
    const ino_t secondSocket = FileAt(socket);
    Quit();
    fBoxes.TakeTexts();

    EXPECT_EQ(FileAt(lock), secondLock) << "the lock of the open copy stays";
    ASSERT_EQ(FileAt(socket), secondSocket) << "and so does its socket";
    {
        TProgram third(environment, nullptr, program);
        EXPECT_EQ(third.ExitCode(), 0) << "the open copy answers";
    }
    EXPECT_TRUE(second.Running());
    const QStringList events = LogEvents(userDb);
    EXPECT_EQ(events.count(QStringLiteral("app|started")), 1) << events.join(u' ').toStdString();
    EXPECT_EQ(events.count(QStringLiteral("app|shown for a second start")), 1) << events.join(u' ').toStdString();
}

// A start just as the open copy closes: that copy still takes the request
// but no longer answers it, and lets go of its lock a moment later. The
// start takes the lock then, and goes on as the copy that is open, without
// a word.
TEST_F(TUserFilesTest, AStartWhileTheOpenCopyClosesGoesOnOnceItsLockIsFree)
{
    const QString userDb = DKalvorinApp::UserDbFileName();
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    QLockFile closingLock(userDb + QStringLiteral(".lock"));
    ASSERT_TRUE(closingLock.tryLock());
    const QString socket = TSingleInstance::ServerName(userDb);
    std::binary_semaphore listening(0);
    std::unique_ptr<QThread> closing(QThread::create([&] {
        {
            QLocalServer server;
            server.setSocketOptions(QLocalServer::UserAccessOption);
            QLocalServer::removeServer(socket);
            const bool listens = server.listen(socket);
            listening.release();
            if (listens && server.waitForNewConnection(cWebTimeoutMs)) {
                QLocalSocket* request = server.nextPendingConnection();
                request->waitForReadyRead(cWebTimeoutMs);
                request->abort();
            }
        }
        QThread::msleep(300);
        closingLock.unlock();
    }));
    closing->start();
    listening.acquire();

    TformMain& window = Start();
    ASSERT_TRUE(closing->wait());
    EXPECT_TRUE(fBoxes.TakeTexts().isEmpty());
    EXPECT_EQ(window.App().UserDbState(), TKvUserDb::TState::Saved);
    EXPECT_TRUE(QFile::exists(userDb + QStringLiteral(".lock"))) << "this copy holds the lock now";
    QLocalSocket probe;
    probe.connectToServer(socket);
    EXPECT_TRUE(probe.waitForConnected(cWebTimeoutMs)) << "and listens for the next start";
    Quit();
}

// A write that fails while the window is being made (on a first start, the
// font size it sets): the user is told once the window is up, and the
// session goes on in memory.
TEST_F(TUserFilesTest, AWriteThatFailsWhileTheWindowIsMadeIsToldOnceItIsUp)
{
    // SQLite's own limit on the file's size, which the font size's row
    // overruns: a temporary trigger of the program's connection alone.
    const QString content = ChangedContent(QStringLiteral(
        "UPDATE appsettings SET appsetting = coalesce(appsetting, '') || "
        "' CREATE TABLE IF NOT EXISTS filler (bytes BLOB); PRAGMA max_page_count = 1;"
        " CREATE TEMP TRIGGER IF NOT EXISTS fill AFTER INSERT ON main.settings"
        " WHEN NEW.id = ''font_size_factor'' BEGIN INSERT INTO filler VALUES (zeroblob(100000)); END;'"
        " WHERE id = 'schema.userdb.extra';"));
    TformMain& window = Start(content);
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
    const QStringList texts = fBoxes.TakeTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].contains(DKalvorinApp::UserDbFileName())) << texts[0].toStdString();
    ExpectNoSqliteText(texts[0]);
    EXPECT_EQ(window.App().UserDbState(), TKvUserDb::TState::DiskFull);
    EXPECT_EQ(window.App().GetUserSetting(QStringLiteral("font_size_factor")), QStringLiteral("1.0"));
    EXPECT_TRUE(LateTexts().isEmpty()) << "said once";
    Quit();
}

// A copy that is open but does not answer (it hangs, or cannot bring its
// window forward): a second start says that the program is open already, in
// the language the user chose, and ends.
TEST_F(TUserFilesTest, WhenTheOpenCopyDoesNotAnswerASecondStartSaysSoAndEnds)
{
    const TWords kWords[] = {{"en", "The program is open already"},
                             {"de", "Das Programm ist bereits geöffnet"},
                             {"he", "התוכנית כבר פתוחה"}};
    for (const TWords& language : kWords) {
        SCOPED_TRACE(language.code);
        ChooseLanguage(Start(), language.code);
        Quit();
        // A copy that holds the lock and listens to no one.
        QLockFile open(DKalvorinApp::UserDbFileName() + QStringLiteral(".lock"));
        ASSERT_TRUE(open.tryLock());
        EXPECT_THROW(TformMain second(QStringLiteral(QUENLAR_DEMO_CONTENT)), EStartDeclined);
        const QStringList texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(language.words))) << texts[0].toStdString();
        EXPECT_EQ(QApplication::layoutDirection() == Qt::RightToLeft, qstrcmp(language.code, "he") == 0);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// "Forget all my settings" on the options page: the user is told it is
// done, in their language, the answers on screen go too, and nothing of it
// comes back at the next start, as closing writes none of it again.
TEST_F(TUserFilesTest, ForgottenSettingsAreSaidToBeForgottenAndStayForgotten)
{
    const TWords kWords[] = {{"en", "Your settings and answers are forgotten."},
                             {"de", "Ihre Einstellungen und Antworten sind vergessen."},
                             {"he", "ההגדרות והתשובות שלכם נשכחו."}};
    bool forgotten = false;
    for (const TWords& language : kWords) {
        SCOPED_TRACE(language.code);
        TformMain& window = Start();
        if (forgotten) {
            EXPECT_EQ(window.App().LangCode(), QStringLiteral("en")) << "the language chosen before is forgotten";
            RunEnergyCheck();
            EXPECT_FALSE(Topic(QStringLiteral("Wall insulation"))->HasData()) << "the answers are forgotten";
        }
        ChooseLanguage(window, language.code);
        OpenFirstQuestion();
        DSimpleVarNode* wall = Topic(QStringLiteral("Wall insulation"));
        OpenQuestion(wall);
        AnswerFirstChoice();
        fBoxes.TakeTexts();

        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainOptions"));
        fBoxes.AnswerConfirmation(true);
        ClickLink(Panel("htmlOptions"), QStringLiteral("ClearUserDb()"));
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() >= 2; }));
        const QStringList texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
        EXPECT_EQ(texts[1], QString::fromUtf8(language.words));
        EXPECT_FALSE(wall->HasData()) << "the answers on screen are forgotten too";
        EXPECT_EQ(UserSetting(QStringLiteral("lang")), QString());
        Quit();
        forgotten = true;
        EXPECT_EQ(UserSetting(QStringLiteral("lang")), QString());
        const QString session = UserSetting(QStringLiteral("session.restore.data"));
        EXPECT_FALSE(session.contains(QStringLiteral("value="))) << session.toStdString();
    }
}

// "Forget all my settings" while the user database cannot be written: the
// settings are forgotten in memory alone, and the user is told so, in their
// language, with the file's path; the file still holds them for the next
// start.
TEST_F(TUserFilesTest, ForgettingWhatTheFileCannotForgetSaysTheFileKeepsIt)
{
    const TWords kWords[] = {{"en", "forgotten for this session"},
                             {"de", "für diese Sitzung vergessen"},
                             {"he", "נשכחו רק עד לסגירת התוכנית"}};
    const QString file = DKalvorinApp::UserDbFileName();
    for (const TWords& language : kWords) {
        SCOPED_TRACE(language.code);
        ChooseLanguage(Start(), language.code);
        Quit();
        fBoxes.TakeTexts();
        const TUnwritableFile readOnly(file);
        if (!readOnly.Unwritable())
            GTEST_SKIP() << "this file system cannot make a file read-only";
        TformMain& window = Start();
        QStringList texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(PathReadsLeftToRight(texts[0], file)) << "the read-only warning: " << texts[0].toStdString();

        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainOptions"));
        fBoxes.AnswerConfirmation(true);
        ClickLink(Panel("htmlOptions"), QStringLiteral("ClearUserDb()"));
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() >= 2; }));
        texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(texts[1].contains(QString::fromUtf8(language.words))) << texts[1].toStdString();
        EXPECT_TRUE(PathReadsLeftToRight(texts[1], file)) << texts[1].toStdString();
        EXPECT_EQ(window.App().GetUserSetting(QStringLiteral("lang")), QString()) << "forgotten for this session";
        Quit();
        EXPECT_EQ(UserSetting(QStringLiteral("lang")), QString::fromLatin1(language.code)) << "the file still holds it";
    }
}

}  // namespace
