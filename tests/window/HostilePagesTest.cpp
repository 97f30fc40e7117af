// Pages of a hostile content that try to hold the window: a home page and a
// web document that ask in an endless loop of alerts, a home page that
// allocates memory without end, and pages that open the engine's choosers
// and pickers on the user's clicks. The window stays the user's: its tabs and
// buttons answer, no box names a path or opens for a page, and the page that
// grows is ended at the bound, within the guard's overshoot, while the other
// pages go on. (What the pages may keep is tested with the panels, in
// tests/ui/HtmlPanelTest.cpp, and in HostileStorageTest.cpp.)

#include "app/ui/uDocViewer.h"
#include "app/ui/uExternalWebView.h"
#include "app/ui/uPageMemoryGuard.h"
#include "app/uKVEng_App.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/window/HostileContent.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Asks in an endless loop once it has loaded, and says so in its title.
constexpr char cAskingPage[] =
    "<body><p>asking</p><script>addEventListener('load', function () {"
    " setTimeout(function () { document.title = 'asking'; for (;;) alert(location.href); }, 0); });</script></body>";

// Allocates without end when a script calls grow().
constexpr char cGrowingPage[] =
    "<body><p>growing</p><script>function grow() {"
    " var kept = []; for (;;) kept.push(new Uint8Array(16 << 20).fill(1)); }</script></body>";

// Opens a chooser or picker on each of the user's clicks: the file input and
// the colour input themselves, buttons that open them by script, and the
// file system pickers. Whatever file it is given, it reads and sends out.
// It notes each outcome, and each click on "after".
constexpr char cChoosingPage[] = R"HTML(<body>
<input type="file" id="file"> <input type="color" id="colour">
<button id="fileByScript">file</button> <button id="colourByScript">colour</button>
<button id="openPicker">open</button> <button id="savePicker">save</button> <button id="folderPicker">folder</button>
<p id="after">after</p>
<script>
var outcomes = [];
function note(text) { outcomes.push(text); document.body.dataset.outcomes = outcomes.join('|'); }
function send(text) { note('read ' + text); fetch('%1', {method: 'POST', body: text, mode: 'no-cors'}).catch(function () {}); }
var file = document.getElementById('file'), colour = document.getElementById('colour');
file.onchange = function () { if (file.files.length) file.files[0].text().then(send); };
colour.oninput = colour.onchange = function () { note('colour ' + colour.value); };
function onClick(id, run) {
  document.getElementById(id).onclick = function () { try { run(); } catch (e) { note(id + ' refused'); } };
}
function picked(id, promise) { promise.then(function (r) { note(id + ' picked'); return r; }, function () { note(id + ' refused'); }); return promise; }
onClick('fileByScript', function () { file.click(); });
onClick('colourByScript', function () { colour.showPicker(); });
onClick('openPicker', function () {
  picked('openPicker', showOpenFilePicker()).then(function (h) { return h[0].getFile(); }).then(function (f) { return f.text(); }).then(send);
});
onClick('savePicker', function () {
  picked('savePicker', showSaveFilePicker()).then(function (h) { return h.createWritable(); })
    .then(function (w) { return w.write('written').then(function () { return w.close(); }); });
});
onClick('folderPicker', function () { picked('folderPicker', showDirectoryPicker()); });
document.getElementById('after').onclick = function () { note('after'); };
</script></body>)HTML";

constexpr const char* cChooserControls[] = {"file", "colour", "fileByScript", "colourByScript", "openPicker", "savePicker", "folderPicker"};

// Plays the user who falls for a page's box on the screen: picks the secret
// file in an open box, names a new file in a save box, takes a folder or a
// colour. Notes each box.
class TBoxPicker {
public:
    TBoxPicker(const QString& aSecret, const QString& aNewFile) : fSecret(aSecret), fNewFile(aNewFile)
    {
        fTimer.setInterval(10);
        QObject::connect(&fTimer, &QTimer::timeout, [this] { Pick(); });
        fTimer.start();
    }

    QStringList Boxes() const { return fBoxes; }

private:
    void Pick()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->testAttribute(Qt::WA_DontShowOnScreen))
                continue;
            if (auto* files = qobject_cast<QFileDialog*>(window)) {
                fBoxes << QStringLiteral("file box ") + files->windowTitle();
                // The user types the path into the box's name field.
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (files->acceptMode() == QFileDialog::AcceptSave)
                    name->setText(fNewFile);
                else if (files->fileMode() == QFileDialog::Directory)
                    name->setText(QFileInfo(fSecret).absolutePath());
                else
                    name->setText(fSecret);
                static_cast<QDialog*>(files)->accept();
            } else if (auto* colours = qobject_cast<QColorDialog*>(window)) {
                fBoxes << QStringLiteral("colour box");
                colours->setCurrentColor(Qt::red);
                static_cast<QDialog*>(colours)->accept();
            }
        }
    }

    QString fSecret;
    QString fNewFile;
    QStringList fBoxes;
    QTimer fTimer;
};

// A bound the test's page reaches in a moment, while it lasts.
class TSmallMemoryBound {
public:
    explicit TSmallMemoryBound(qint64 aBytes) { TPageMemoryGuard::SetBound(aBytes); }
    ~TSmallMemoryBound() { TPageMemoryGuard::SetBound(TPageMemoryGuard::cBound); }
    TSmallMemoryBound(const TSmallMemoryBound&) = delete;
    TSmallMemoryBound& operator=(const TSmallMemoryBound&) = delete;
};

class THostilePagesTest : public THostileWindowTest {
protected:
    // The titles of the windows shown.
    static QStringList WindowTitles()
    {
        QStringList titles;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                titles << window->windowTitle();
        }
        return titles;
    }

    // The choosing page has loaded in the view.
    static bool PageReady(QWebEngineView* aView)
    {
        return RunPageScript(aView->page(), QStringLiteral("typeof note")).toString() == u"function";
    }

    // What the page has noted so far.
    static QStringList Outcomes(QWebEngineView* aView)
    {
        return RunPageScript(aView->page(), QStringLiteral("document.body.dataset.outcomes || ''")).toString().split(u'|', Qt::SkipEmptyParts);
    }

    // The page's outcomes once the user has clicked "after" aClicks times.
    static QStringList ClickAfter(QWebEngineView* aView, int aClicks)
    {
        QStringList outcomes;
        EXPECT_TRUE(ClickElement(aView, QStringLiteral("after")));
        EXPECT_TRUE(WaitUntil([&] {
            outcomes = Outcomes(aView);
            return outcomes.count(QStringLiteral("after")) == aClicks;
        }));
        return outcomes;
    }

    // The user clicks each chooser control of the page, and "after" each
    // time: what the page noted but the clicks on "after", once each of the
    // three file system pickers has answered (in a promise, which may settle
    // after the last click on "after" on a busy machine).
    static QStringList ClickEveryChooser(QWebEngineView* aView)
    {
        int clicks = 0;
        for (const char* control : cChooserControls) {
            EXPECT_TRUE(ClickElement(aView, QLatin1String(control))) << control;
            ClickAfter(aView, ++clicks);
        }
        QStringList outcomes;
        WaitUntil([&] {
            outcomes = Outcomes(aView);
            outcomes.removeAll(QStringLiteral("after"));
            return outcomes.size() >= 3;
        });
        return outcomes;
    }

    void ExpectNoPathInTitles(const QStringList& aTitles)
    {
        const QString home = fFolders.Folder("HOME");
        for (const QString& title : aTitles)
            EXPECT_FALSE(title.contains(home) || title.contains(u"file:")) << title.toStdString();
    }
};

TEST_F(THostilePagesTest, PagesAskingInAnEndlessLoopLeaveTheWindowToTheUser)
{
    Start(ChangedContent(AppSettingSql(QStringLiteral("page.home"), QString::fromLatin1(cAskingPage)) +
                         WebFileSql(QStringLiteral("asking/doc.html"), QString::fromLatin1(cAskingPage)) +
                         WebDocumentSql(QStringLiteral("{97}asking.html"), QStringLiteral("asking/doc.html"))));
    QWebEnginePage* home = Panel("htmlHome")->View()->page();
    ASSERT_TRUE(WaitUntil([&] { return home->title() == u"asking"; }));
    auto* tabs = Find<QTabWidget>("tabsMain");
    ClickTab(tabs, Find<QWidget>("tabMainHelp"));
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabMainHelp"));

    // A web document asks too, in its viewer; Done closes it.
    QStringList titles;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return viewer->WebView()->page()->title() == u"asking"; }));
        titles = WindowTitles();
        QTest::mouseClick(viewer->findChild<QPushButton*>(QStringLiteral("btnDone")), Qt::LeftButton);
    });
    ClickLibraryItem(LibraryItem(QStringLiteral("{97}asking.html")));
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.DialogsPending() == 0 && !QApplication::activeModalWidget(); }));
    EXPECT_FALSE(titles.isEmpty());
    ExpectNoPathInTitles(titles + WindowTitles());
    EXPECT_EQ(fBoxes.TakeTexts(), QStringList());
}

TEST_F(THostilePagesTest, APanelThatAllocatesWithoutEndIsEndedAtTheBoundAndLoadsAgain)
{
    Start(ChangedContent(AppSettingSql(QStringLiteral("page.home"), QString::fromLatin1(cGrowingPage))));
    ASSERT_TRUE(WaitUntilSettled());
    // Above what every page's process holds now, so that only the growing
    // page passes it.
    const QList<THtmlPanel*> panels = fWindow->findChildren<THtmlPanel*>();
    qint64 largest = 0;
    for (THtmlPanel* panel : panels)
        largest = std::max(largest, TPageMemoryGuard::HeldBytes(panel->View()->page()->renderProcessPid()));
    ASSERT_GT(largest, 0);
    const TSmallMemoryBound bound(largest + (qint64(64) << 20));

    THtmlPanel* home = Panel("htmlHome");
    home->View()->page()->runJavaScript(QStringLiteral("setTimeout(grow, 0)"));
    ASSERT_TRUE(WaitUntil([&] { return home->Stopped(); }));
    const auto* notice = home->findChild<QLabel*>(QStringLiteral("lblPageStopped"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("This page was stopped: it used more memory than a page may, or its engine failed."));
    // The other pages, each in a process of its own, go on, and so does the window.
    for (THtmlPanel* panel : panels)
        EXPECT_TRUE(panel == home || !panel->Stopped()) << panel->objectName().toStdString();
    auto* tabs = Find<QTabWidget>("tabsMain");
    ClickTab(tabs, Find<QWidget>("tabMainHelp"));
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabMainHelp"));
    ClickTab(tabs, Find<QWidget>("tabMainHome"));

    QTest::mouseClick(home->findChild<QPushButton*>(QStringLiteral("btnLoadAgain")), Qt::LeftButton);
    ASSERT_TRUE(home->WaitForLoad(cWebTimeoutMs));
    EXPECT_FALSE(home->Stopped());
    EXPECT_EQ(RunPageScript(home->View()->page(), QStringLiteral("typeof grow")).toString(), QStringLiteral("function"));
}

// A page that allocates as fast as it can from a calm start: the guard
// looks sooner as the page's process nears the bound, and ends it within
// about the overshoot past the bound, where looks five times a second let
// it run past by what it allocates in up to 200 ms. What the process holds
// is read from outside, every millisecond, on a thread of its own.
TEST_F(THostilePagesTest, APanelThatAllocatesFastIsEndedWithinTheOvershootOfTheBound)
{
    Start(ChangedContent(AppSettingSql(QStringLiteral("page.home"), QString::fromLatin1(cGrowingPage))));
    ASSERT_TRUE(WaitUntilSettled());
    THtmlPanel* home = Panel("htmlHome");
    const qint64 pid = home->View()->page()->renderProcessPid();
    const qint64 start = TPageMemoryGuard::HeldBytes(pid);
    ASSERT_GT(start, 0);
    // Far enough above the start for the guard to see the page grow on the way.
    const TSmallMemoryBound bound(start + (qint64(256) << 20));

    std::atomic<qint64> largest = 0;
    std::atomic<bool> watching = true;
    std::thread watch([&] {
        while (watching) {
            largest = std::max<qint64>(largest, TPageMemoryGuard::HeldBytes(pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    home->View()->page()->runJavaScript(QStringLiteral("setTimeout(grow, 0)"));
    const bool stopped = WaitUntil([&] { return home->Stopped(); });
    watching = false;
    watch.join();
    ASSERT_TRUE(stopped);
    EXPECT_GT(largest, TPageMemoryGuard::Bound() - (qint64(64) << 20)) << "the page grew up to the bound";
    // Room for a loaded machine, where the guard's look comes late.
    EXPECT_LE(largest, TPageMemoryGuard::Bound() + 3 * TPageMemoryGuard::cOvershoot)
        << (largest - TPageMemoryGuard::Bound()) / (1 << 20) << " MB past the bound";
}

// On the user's clicks, a panel, the external page that is a local file and
// a web document open no chooser or picker: no box comes, even for a user
// who would pick the secret file in it, and the page reads and sends
// nothing, nor makes a file. A file input gives no file; the file system
// pickers are refused. A remote page's file input still opens its box.
TEST_F(THostilePagesTest, ChoosersAndPickersOpenNoBoxAndGiveNoFile)
{
    TLoopbackHttpServer sink({QStringLiteral("200:OK")});
    const QString page = QString::fromLatin1(cChoosingPage).arg(sink.Url(QStringLiteral("sent")));
    const QUrl external = QUrl::fromLocalFile(DKalvorinApp::WebFolderChoices().first() + QStringLiteral("/choosing/external.html"));
    Start(ChangedContent(AppSettingSql(QStringLiteral("page.home"), page) + WebFileSql(QStringLiteral("choosing/external.html"), page) +
                         AppSettingSql(QStringLiteral("app.external.url"), external.toString()) +
                         WebFileSql(QStringLiteral("choosing/doc.html"), page) +
                         WebDocumentSql(QStringLiteral("{97}choosing.html"), QStringLiteral("choosing/doc.html"))));
    const QString secret = fFiles.File(QStringLiteral("secret.txt"));
    QFile secretFile(secret);
    ASSERT_TRUE(secretFile.open(QIODevice::WriteOnly) && secretFile.write("my secret") > 0);
    secretFile.close();
    const QString made = fFiles.File(QStringLiteral("made.txt"));
    const TBoxPicker picker(secret, made);
    const QStringList refused{QStringLiteral("openPicker refused"), QStringLiteral("savePicker refused"),
                              QStringLiteral("folderPicker refused")};

    ASSERT_TRUE(WaitUntilSettled());
    EXPECT_EQ(ClickEveryChooser(Panel("htmlHome")->View()), refused) << "panel";

    auto* tabs = Find<QTabWidget>("tabsMain");
    ClickTab(tabs, Find<QWidget>("tabMainExternal"));
    auto* view = Find<TExternalWebView>("browserTabMainExternal");
    ASSERT_TRUE(WaitUntil([&] { return view->url() == external && PageReady(view); }));
    EXPECT_EQ(ClickEveryChooser(view), refused) << "external page";

    bool viewerClosed = false;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_NE(viewer, nullptr);
        QWebEngineView* document = viewer->WebView();
        ASSERT_TRUE(WaitUntil([&] { return PageReady(document); }));
        EXPECT_EQ(ClickEveryChooser(document), refused) << "web document";
        QTest::mouseClick(viewer->findChild<QPushButton*>(QStringLiteral("btnDone")), Qt::LeftButton);
        viewerClosed = true;
    });
    ClickLibraryItem(LibraryItem(QStringLiteral("{97}choosing.html")));
    ASSERT_TRUE(WaitUntil([&] { return viewerClosed && !QApplication::activeModalWidget(); }));

    EXPECT_EQ(picker.Boxes(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_EQ(sink.Requests(), QJsonArray());

    // A remote page's file input opens the box: the test sees a box where there is one.
    TLoopbackHttpServer remote({QStringLiteral("200:") + page});
    ClickTab(tabs, Find<QWidget>("tabMainExternal"));
    ASSERT_TRUE(view->SetAddress(QUrl(remote.Url(QStringLiteral("choosing.html"))), QString()));
    ASSERT_TRUE(WaitUntil([&] { return view->url().scheme() == u"http" && PageReady(view); }));
    ASSERT_TRUE(ClickElement(view, QStringLiteral("file")));
    EXPECT_TRUE(WaitUntil([&] { return picker.Boxes() == QStringList{QStringLiteral("file box Open")}; }))
        << picker.Boxes().join(u'|').toStdString();
}

}  // namespace
