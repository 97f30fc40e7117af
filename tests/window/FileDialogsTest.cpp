// The file name fields of the print dialog ("Output file", and "File name"
// in the dialog of its browse button) and of the save dialog of Save as PDF
// ("File name"), used from the keyboard as a user does: a folder typed into
// them is listed without waiting on the files in it, an output file whose
// opening would wait is refused without waiting on it, and a name with
// quotation marks names the one file written.

#include "app/ui/uOutputFileProbe.h"
#include "tests/support/OracleServer.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <sys/stat.h>

namespace {

struct TFileNameField {
    const char* command;  // the command of the actions page that opens the dialog
    bool browsed;         // the field is in the dialog of the print dialog's browse button
    const char* field;    // the object name of the field
    const char* file;     // a name for the files of the case
};

constexpr TFileNameField cFileNameFields[] = {
    {"PrintAnalysisResults()", false, "filename", "printed"},
    {"PrintAnalysisResults()", true, "fileNameEdit", "browsed"},
    {"PdfAnalysisResults()", false, "fileNameEdit", "results"},
};

class TFileDialogsTest : public TMainWindowTest {
protected:
    // Opens the dialog of aCase with its command and, in the dialog that
    // holds the field, focuses the field with a click, empties it with
    // Ctrl+A and Delete and gives it to aType; then presses aKey there, and
    // again in the print dialog around a browse button's dialog. Each key
    // closes its dialog.
    void UseFileNameField(const TFileNameField& aCase, const std::function<void(QLineEdit&)>& aType, Qt::Key aKey)
    {
        const auto use = [&](QWidget& aDialog) {
            auto* field = aDialog.findChild<QLineEdit*>(QString::fromLatin1(aCase.field));
            ASSERT_NE(field, nullptr) << aCase.field;
            QTest::mouseClick(field, Qt::LeftButton);
            ASSERT_EQ(aDialog.focusWidget(), field);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Delete);
            ASSERT_TRUE(field->text().isEmpty());
            aType(*field);
            PressIn(aDialog, aKey);
        };
        const auto openDialog = [&] {
            QTest::mouseClick(Find<QToolButton>("btnAnalysisActions"), Qt::LeftButton);
            ClickLink(Panel("htmlAnalysisMenu"), QString::fromLatin1(aCase.command));
        };
        if (!aCase.browsed) {
            WithNextDialog(nullptr, openDialog, use);
            return;
        }
        WithNextDialog(nullptr, openDialog, [&](QWidget& aPrintDialog) {
            const auto browse = [&aPrintDialog] {
                QTest::mouseClick(aPrintDialog.findChild<QAbstractButton*>(QStringLiteral("fileBrowser")), Qt::LeftButton);
            };
            WithNextDialog(&aPrintDialog, browse, use);
            PressIn(aPrintDialog, aKey);
        });
    }

    // Calls aUse with the dialog that aOpen opens above aBelow (a message
    // box aside), from a timer of its own, so that the boxes the dialogs
    // show meanwhile are answered; waits until the dialog has closed.
    static void WithNextDialog(QWidget* aBelow, const std::function<void()>& aOpen,
                               const std::function<void(QWidget&)>& aUse)
    {
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal != aBelow && modal->isVisible() && !qobject_cast<QMessageBox*>(modal)) {
                watch.stop();
                aUse(*modal);
            }
        });
        watch.start();
        aOpen();
        ASSERT_TRUE(WaitUntil([&] { return !watch.isActive() && QApplication::activeModalWidget() == aBelow; }))
            << "no dialog opened, or it stayed open";
    }

    // Presses a key on the widget that has the dialog's focus: the
    // offscreen platform may leave no window active after a completer's
    // popup or a dialog the dialog opened closes, where a user's dialog
    // stays active. The key closes the dialog; one that stays open is
    // cancelled, so that the test goes on.
    static void PressIn(QWidget& aDialog, Qt::Key aKey)
    {
        QWidget* focus = aDialog.focusWidget();
        QTest::keyClick(focus ? focus : &aDialog, aKey);
        if (aDialog.isVisible()) {
            ADD_FAILURE() << "the key " << QKeySequence(aKey).toString().toStdString() << " left the dialog open";
            QMetaObject::invokeMethod(&aDialog, "reject");
        }
    }

    // Types a text into the field, a key at a time.
    static void Type(QLineEdit& aField, const QString& aText)
    {
        for (const QChar character : aText)
            QTest::sendKeyEvent(QTest::Click, &aField, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }

    // Types a folder's path and a separator as a user does, who waits for
    // the completer to offer the names of each folder on the way: each key
    // once the field's completer has the names that the keys before it ask
    // for, the last once it offers the folder's own entries.
    static void TypeFolder(QLineEdit& aField, const QString& aFolder)
    {
        const QString path = aFolder + u'/';
        for (qsizetype typed = 1; typed <= path.size(); ++typed) {
            Type(aField, path.mid(typed - 1, 1));
            if (path[typed - 1] != u'/' || typed == path.size()) {
                ASSERT_TRUE(WaitUntil([&] { return aField.completer()->completionCount() > 0; }))
                    << "no names offered for " << path.left(typed).toStdString();
            }
        }
    }

    // Every file in the test's folder and in the home folder.
    QSet<QString> Files() const
    {
        QSet<QString> files;
        for (const QString& folder : {fFiles.Path(), fFolders.Folder("HOME")}) {
            QDirIterator found(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (found.hasNext())
                files << found.next();
        }
        return files;
    }
};

// Listing a folder reads no file in it: a file whose reading blocks, as
// /proc/kmsg does, would hang the window for good. The helper holds such a
// file (any other process that opens it waits until the helper lets go) and
// lets go by itself after a while, so that a window that waits on it fails
// this test instead of hanging it.
TEST_F(TFileDialogsTest, AFolderOfFilesThatBlockAReaderIsListedAndTheWindowAnswers)
{
    Start();
    RunEnergyCheck();
    for (const TFileNameField& c : cFileNameFields) {
        SCOPED_TRACE(c.file);
        const QString folder = fFiles.File(QString::fromLatin1(c.file));
        // A folder in it is offered also where only PDF files are shown.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/older")));
        TOracleServer blockingFiles(QStringLiteral("blocking_files.py"), {folder});
        ASSERT_EQ(blockingFiles.Greeting(), QStringList{QStringLiteral("ready")});
        UseFileNameField(c, [&folder](QLineEdit& aField) { TypeFolder(aField, folder); }, Qt::Key_Escape);
        EXPECT_EQ(QString::fromUtf8(QJsonDocument(blockingFiles.Records()).toJson(QJsonDocument::Compact)),
                  QStringLiteral("[]"))
            << "a listed file was opened";
    }
    Quit();
}

// Qt's check of the output file opens it on the window's thread. Opening a
// named pipe would wait for a reader for good, and opening a file under
// another program's lease until the system breaks the lease (a file of a
// hung network share, for good): the pipe is refused as a file that cannot
// be written, the file as one that does not answer, and the dialog stays
// open for another name. While the look at that file waits, any other file
// is refused too, as no second look starts. The helper lets go of the file
// only when the test ends.
TEST_F(TFileDialogsTest, AnOutputFileWhoseOpeningWouldWaitIsRefusedWithoutWaiting)
{
    Start();
    RunEnergyCheck();
    const QString folder = fFiles.File(QStringLiteral("blocking"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TOracleServer blockingFiles(QStringLiteral("blocking_files.py"), {folder});
    ASSERT_EQ(blockingFiles.Greeting(), QStringList{QStringLiteral("ready")});
    const struct {
        const char* file;
        const char* said;
    } cases[] = {{"pipe", "is not writable"}, {"notes", "does not answer"}, {"other.pdf", "still waits"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = QDir(folder).filePath(QString::fromLatin1(c.file));
        fBoxes.TakeTexts();
        WithNextDialog(
            nullptr,
            [this] {
                QTest::mouseClick(Find<QToolButton>("btnAnalysisActions"), Qt::LeftButton);
                ClickLink(Panel("htmlAnalysisMenu"), QStringLiteral("PrintAnalysisResults()"));
            },
            [&](QWidget& aDialog) {
                auto* field = aDialog.findChild<QLineEdit*>(QStringLiteral("filename"));
                ASSERT_NE(field, nullptr);
                QTest::mouseClick(field, Qt::LeftButton);
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(field, Qt::Key_Delete);
                Type(*field, file);
                QTest::keyClick(field, Qt::Key_Return);
                EXPECT_TRUE(aDialog.isVisible());
                const QStringList said = fBoxes.TakeTexts();
                ASSERT_EQ(said.size(), 1);
                EXPECT_TRUE(said.first().contains(QLatin1String(c.said))) << said.first().toStdString();
                PressIn(aDialog, Qt::Key_Escape);
            });
    }
    Quit();
}

// Qt's dialogs read quoted words as a list of names; a name typed here is
// the name of the one file written, quotation marks and all.
TEST_F(TFileDialogsTest, ANameWithQuotationMarksNamesTheFileWritten)
{
    Start();
    RunEnergyCheck();
    const QString folder = fFiles.File(QStringLiteral("Docs \"quoted\" ü"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const TFileNameField& c : cFileNameFields) {
        SCOPED_TRACE(c.file);
        const QString file = QDir(folder).filePath(QStringLiteral("%1 \"x\" ü.pdf").arg(QLatin1String(c.file)));
        const QSet<QString> before = Files();
        fBoxes.TakeTexts();
        UseFileNameField(c, [&file](QLineEdit& aField) { Type(aField, file); }, Qt::Key_Return);
        EXPECT_EQ(QStringList((Files() - before).values()), QStringList{file}) << "the files written";
        EXPECT_TRUE(PdfFacts(file)[QStringLiteral("text")].toString().contains(QStringLiteral("How the result is made")));
        // Saving as PDF says where the file is; printing says nothing.
        for (const QString& said : fBoxes.TakeTexts())
            EXPECT_TRUE(said.contains(QDir::toNativeSeparators(file))) << said.toStdString();
    }
    Quit();
}

// Whether a lease on the file stands, held or being broken, as the
// system's table of locks tells.
bool LeaseStands(const QString& aFile)
{
    struct stat info {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(aFile).constData(), &info) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    // Each line names its file as MAJOR:MINOR:INODE.
    const QString inode = QStringLiteral(":%1 ").arg(info.st_ino);
    for (const QString& line : QString::fromLatin1(locks.readAll()).split(u'\n')) {
        if (line.contains(QLatin1String(" LEASE ")) && line.contains(inode))
            return true;
    }
    return false;
}

// The program ends while the look at an output file that does not answer
// still waits on the file: the end does not wait for it. The helper still
// holds its lease on the file when the child has ended; it lets go only
// when the test ends, and the system breaks the lease by itself only after
// 45 s.
TEST(TOutputFileProbeEnd, ALookThatDoesNotAnswerDoesNotHoldUpTheEndOfTheProgram)
{
    TTempDir folder;
    TOracleServer blockingFiles(QStringLiteral("blocking_files.py"), {folder.Path()});
    ASSERT_EQ(blockingFiles.Greeting(), QStringList{QStringLiteral("ready")});
    const std::unique_ptr<TProgram> child =
        StartChildTest(QStringLiteral("TOutputFileProbeEnd.DISABLED_LooksAtTheFileAndEnds"), folder.Path());
    EXPECT_EQ(child->Told(QStringLiteral("looked")), QStringLiteral("no answer"));
    EXPECT_EQ(child->ExitCode(), 0);
    EXPECT_TRUE(LeaseStands(folder.File(QStringLiteral("notes")))) << "the end waited for the look";
    EXPECT_EQ(QString::fromUtf8(QJsonDocument(blockingFiles.Records()).toJson(QJsonDocument::Compact)),
              QStringLiteral("[\"notes opened\"]"));
}

// In the child: looks at the helper's file, which lies in the child's
// temporary folder, and ends.
TEST(TOutputFileProbeEnd, DISABLED_LooksAtTheFileAndEnds)
{
    const TOutputFileProbe::TAnswer answer =
        TOutputFileProbe::Probe(QDir::temp().filePath(QStringLiteral("notes")), std::chrono::milliseconds(200));
    TellParent(QStringLiteral("looked"),
               answer == TOutputFileProbe::TAnswer::NoAnswer ? QStringLiteral("no answer") : QStringLiteral("an answer"));
}

}  // namespace
