// Pages of a hostile content that try to hold the window: a home page and a
// web document that ask in an endless loop of alerts, and a home page that
// allocates memory without end. The window stays the user's: its tabs and
// buttons answer, no box names a path, and the page that grows is ended at
// the bound, within the guard's overshoot, while the other pages go on. (What the pages may keep is tested
// with the panels, in tests/ui/HtmlPanelTest.cpp.)

#include "app/ui/uDocViewer.h"
#include "app/ui/uExternalWebView.h"
#include "app/ui/uPageMemoryGuard.h"
#include "tests/window/HostileContent.h"

#include <QLabel>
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

}  // namespace
