/*
 * Supports the main window's tests. TModalAnswerer polls for an open modal window every few
 * milliseconds and answers it from queues the test fills beforehand. TMainWindowTest starts a
 * TformMain and drives it with simulated clicks and keys. It waits on conditions through WaitUntil
 * rather than fixed delays. SetUp and TearDown pair session start and handler swap in reverse
 * order, and the free helpers check how a quoted path lays out right to left.
 */
#include "tests/window/WindowTest.h"

#include "app/KvMessageBox.h"
#include "app/ui/uIdleWork.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvLocalization.h"
#include "tests/support/ExternalTools.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QFile>
#include <QGlyphRun>
#include <QJsonDocument>
#include <QListView>
#include <QListWidget>
#include <QTabBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextLayout>
#include <QToolButton>
#include <algorithm>

namespace {

// Polling interval of the answerer's timer, so an open box waits roughly this long before it is
// answered.
constexpr int cAnswerIntervalMs = 20;

// The message handler that was in place before SetUp, kept so TearDown can put it back.
TKvMessageBox::THandler gPreviousHandler;

}  // namespace

TModalAnswerer::TModalAnswerer()
{
    // The timer starts at construction, so the answerer polls for the whole life of the fixture
    // that owns it.
    fTimer.setInterval(cAnswerIntervalMs);
    connect(&fTimer, &QTimer::timeout, this, &TModalAnswerer::Answer);
    fTimer.start();
}

void TModalAnswerer::Answer()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Most ticks find no visible modal and return at once.
    if (!modal || !modal->isVisible())
        return;
    // A message box has its text kept; it gets its default button unless it has exactly two
    // buttons, when the oldest queued confirmation decides.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        fTexts.append(box->text());
        QAbstractButton* chosen = box->defaultButton();
        const QList<QAbstractButton*> buttons = box->buttons();
        if (buttons.size() == 2) {
            // With nothing queued the answer is No and no hook runs.
            const TConfirmation answer = fConfirmations.isEmpty() ? TConfirmation{false, {}} : fConfirmations.takeFirst();
            const bool yes = answer.yes;
            if (answer.before)
                answer.before();
            for (QAbstractButton* button : buttons) {
                // The last button whose Yes role matches the answer wins; for a box with Yes and
                // No buttons and yes false, No is chosen.
                if ((box->buttonRole(button) == QMessageBox::YesRole) == yes)
                    chosen = button;
            }
        }
        chosen->click();
        return;
    }
    // Any other modal gets the oldest queued handler; with none queued it stays open and is
    // checked again next tick.
    if (!fDialogs.isEmpty())
        fDialogs.takeFirst()(*modal);
}

void TMainWindowTest::SetUp()
{
    DSession::Init();
    // From here on the application's messages are collected instead of shown, and TearDown fails
    // the test on any that arrive.
    gPreviousHandler = TKvMessageBox::SetHandler([this](const QString& aText) { fAppMessages.append(aText); });
}

void TMainWindowTest::TearDown()
{
    // The window goes first, while the session it may use is still alive; then the handler and
    // session are undone in reverse order of SetUp.
    fWindow.reset();
    TKvMessageBox::SetHandler(gPreviousHandler);
    DSession::Finish();
    t::Reset();
    // Tests may switch to right-to-left, so the direction is reset for the next test.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_TRUE(fAppMessages.isEmpty()) << fAppMessages.join(QStringLiteral("\n")).toStdString();
}

TformMain& TMainWindowTest::Start(const QString& aContent)
{
    // Replaces, and so destroys, any window a previous Start made.
    fWindow = std::make_unique<TformMain>(aContent);
    fWindow->show();
    fWindow->activateWindow();
    THtmlPanel* home = Panel("htmlHome");
    // The home page counts as shown once it has loaded and no longer holds the splash markup.
    EXPECT_TRUE(WaitUntil([&] { return fWindow->Inited() && home->IsLoaded() && !home->Html().contains(u"splash"); }));
    return *fWindow;
}

void TMainWindowTest::Quit()
{
    fWindow->close();
    fWindow.reset();
}

QString TMainWindowTest::ChangedContent(const QString& aSql)
{
    const QString copy = fFiles.File(QStringLiteral("kvapp.dat"));
    // Removes a copy left by an earlier call, since QFile::copy will not overwrite.
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(QStringLiteral(QUENLAR_DEMO_CONTENT), copy));
    // QFile::copy keeps the source's permissions, so the copy is made owner read-write before
    // sqlite3 changes it.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    Sqlite3(copy, aSql);
    return copy;
}

void TMainWindowTest::ClickLink(THtmlPanel* aPanel, const QString& anId)
{
    ASSERT_TRUE(aPanel->WaitForLoad(cWebTimeoutMs));
    // Makes a JavaScript string literal, escaping quotes: an id a'b becomes 'a\'b'.
    const QString quoted = QStringLiteral("'") + QString(anId).replace(QLatin1String("'"), QLatin1String("\\'")) + u'\'';
    // On a loaded machine a script has found no such link just after the
    // panel counted its page as loaded, and found it a moment later.
    ASSERT_TRUE(WaitUntil([&] {
        // The script returns false while no element has the id, and true once it has scrolled it
        // to the middle of the view.
        return RunPageScript(aPanel->View()->page(),
                             QStringLiteral("(function (e) { if (!e) return false; e.scrollIntoView({block: 'center'});"
                                            " return true; })(document.getElementById(%1))")
                                 .arg(quoted))
            .toBool();
    })) << "no link " << anId.toStdString();
    // Clicked only after scrolling, so the element lies in the visible area.
    ASSERT_TRUE(ClickElement(aPanel->View(), anId)) << anId.toStdString();
}

bool TMainWindowTest::WaitForPage(THtmlPanel* aPanel, const QString& aText)
{
    return WaitUntil([&] { return aPanel->IsLoaded() && aPanel->Html().contains(aText); });
}

bool TMainWindowTest::WaitUntilSettled()
{
    return WaitUntil([&] {
        if (QApplication::activeModalWidget() || fBoxes.DialogsPending() > 0)
            return false;
        // Panels are found at any depth, but only direct children of the window are checked for
        // requested idle work.
        const QList<THtmlPanel*> panels = fWindow->findChildren<THtmlPanel*>();
        const QObjectList children = fWindow->children();
        return std::all_of(panels.begin(), panels.end(), [](THtmlPanel* aPanel) { return aPanel->IsLoaded(); }) &&
               std::none_of(children.begin(), children.end(), [](QObject* aChild) {
                   const auto* idle = dynamic_cast<const TIdleWork*>(aChild);
                   return idle && idle->Requested();
               });
    });
}

void TMainWindowTest::ClickTab(QTabWidget* aTabs, QWidget* aTab)
{
    QTabBar* bar = aTabs->tabBar();
    // Clicks the centre of the tab's rectangle in the bar, as a user would.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(aTabs->indexOf(aTab)).center());
}

void TMainWindowTest::ClickItem(QAbstractItemView* aList, int aRow)
{
    // Column 0 of the row; ClickItem scrolls first so the row's rectangle is on screen.
    const QModelIndex index = aList->model()->index(aRow, 0);
    aList->scrollTo(index);
    QTest::mouseClick(aList->viewport(), Qt::LeftButton, Qt::NoModifier, aList->visualRect(index).center());
}

QWidget* TMainWindowTest::KeyboardFocus()
{
    // The offscreen platform drops the window's activation when a web view
    // that had the focus is hidden; a user's window stays active.
    if (!fWindow->isActiveWindow()) {
        fWindow->activateWindow();
        EXPECT_TRUE(WaitUntil([&] { return fWindow->isActiveWindow(); }));
    }
    return QApplication::focusWidget();
}

QWidget* TMainWindowTest::KeyTarget()
{
    // A key sent while the page loads goes to a document on its way out, and
    // one sent before the engine has given the page the focus goes nowhere:
    // the page takes keys once it has loaded, the engine loads nothing more
    // for it, and the page has the focus.
    for (QWidget* widget = KeyboardFocus(); widget; widget = widget->parentWidget()) {
        // Walks up from the focus widget to the first enclosing panel, and waits on that panel
        // alone.
        if (auto* panel = qobject_cast<THtmlPanel*>(widget)) {
            QWebEnginePage* page = panel->View()->page();
            EXPECT_TRUE(WaitUntil([panel, page] {
                return panel->IsLoaded() && !page->isLoading() && RunPageScript(page, QStringLiteral("document.hasFocus()")).toBool();
            })) << panel->objectName().toStdString();
            break;
        }
    }
    // Read again because the wait may have moved the focus or the window's activation.
    return KeyboardFocus();
}

void TMainWindowTest::PressKey(Qt::Key aKey, Qt::KeyboardModifiers aModifiers)
{
    QWidget* focus = KeyTarget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, aKey, aModifiers);
}

void TMainWindowTest::TypeText(const QString& aText)
{
    QWidget* focus = KeyTarget();
    ASSERT_NE(focus, nullptr);
    // Each character goes as Key_unknown carrying its text, so any script is typed without a
    // matching key code.
    for (const QChar character : aText)
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

DSimpleVarNode* TMainWindowTest::Topic(const QString& aName) const
{
    // Linear search by name; a miss is a non-fatal failure and yields null.
    for (DSimpleVarNode* topic : Analysis().DataTopics()) {
        if (topic->GetName() == aName)
            return topic;
    }
    ADD_FAILURE() << "no question " << aName.toStdString();
    return nullptr;
}

QStringList TMainWindowTest::TabTexts() const
{
    auto* tabs = Find<QTabWidget>("tabsMain");
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

QString TMainWindowTest::UserDb(const QString& aSql) const
{
    return Sqlite3(DKalvorinApp::UserDbFileName(), aSql).trimmed();
}

QString TMainWindowTest::UserSetting(const QString& anId) const
{
    // Gives the trimmed setting column, empty when sqlite3 prints no row.
    return UserDb(QStringLiteral("SELECT setting FROM settings WHERE id = '%1';").arg(anId));
}

void TMainWindowTest::RunEnergyCheck()
{
    // The link's id is the JavaScript call it runs.
    ClickLink(Panel("htmlHome"), QStringLiteral("RunAnalysis('analysis.energy')"));
    auto* tabs = Find<QTabWidget>("tabsMain");
    ASSERT_TRUE(WaitUntil([&] { return tabs->currentWidget()->objectName() == u"tabMainAnalysis"; }));
    ASSERT_TRUE(WaitForPage(Panel("htmlAnalysisIntro"), QStringLiteral("NextPage()")));
}

void TMainWindowTest::OpenFirstQuestion()
{
    RunEnergyCheck();
    ClickLink(Panel("htmlAnalysisIntro"), QStringLiteral("NextPage()"));
    // The data page is reached once the stack shows it and a current question exists.
    ASSERT_TRUE(WaitUntil([&] { return Page() == TformMain::cPageData && Question(); }));
    ASSERT_TRUE(WaitForQuestion());
}

int TMainWindowTest::Page() const
{
    return Find<QStackedWidget>("tabsAnalysis")->currentIndex();
}

bool TMainWindowTest::WaitForQuestion()
{
    return WaitUntil([&] {
        DSimpleVarNode* topic = Question();
        // The question page counts as shown when its HTML has an h2 opening with the topic's
        // display name.
        return topic && WaitForPage(Panel("htmlAnalysisQuestion"), QStringLiteral("<h2>") + topic->GetDisplayName());
    });
}

void TMainWindowTest::OpenQuestion(DSimpleVarNode* aTopic)
{
    // The list's row number is taken as the topic's index in DataTopics, so both must keep the
    // same order.
    ClickItem(Find<QListView>("lvAnalysisNavigation"), Analysis().DataTopics().IndexOf(aTopic));
    ASSERT_TRUE(WaitUntil([&] { return Question() == aTopic; }));
    ASSERT_TRUE(WaitForQuestion());
}

void TMainWindowTest::ActionWithDialog(const QString& aCommand, std::function<void(QWidget&)> aAnswer)
{
    QTest::mouseClick(Find<QToolButton>("btnAnalysisActions"), Qt::LeftButton);
    // Queued before the click, so the answerer finds the handler as soon as the dialog opens.
    fBoxes.AnswerDialog(std::move(aAnswer));
    ClickLink(Panel("htmlAnalysisMenu"), aCommand);
    // Done only when the handler has been used and no modal remains.
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.DialogsPending() == 0 && !QApplication::activeModalWidget(); }));
}

QJsonObject PdfFacts(const QString& aFile)
{
    // A non-zero exit is recorded but parsing still goes on; output that is not a JSON object
    // yields an empty object.
    const TOracleResult result = RunOracle(QStringLiteral("pdf_facts.py"), {aFile});
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    return QJsonDocument::fromJson(result.output.toUtf8()).object();
}

void LayOutRightToLeft(QTextLayout& aLayout)
{
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    aLayout.setTextOption(option);
    aLayout.beginLayout();
    // A width this large keeps the whole text on one line, so glyph positions are comparable along
    // x.
    aLayout.createLine().setLineWidth(100000);
    aLayout.endLayout();
}

bool PathReadsLeftToRight(const QString& aText, const QString& aPath)
{
    // Only the first occurrence of the path is checked.
    const qsizetype start = aText.indexOf(aPath);
    if (start < 0)
        return false;
    QTextLayout layout(aText, QApplication::font());
    LayOutRightToLeft(layout);
    // The pieces of the path: each separator, and the names between them.
    QList<QPair<qsizetype, qsizetype>> pieces;
    for (qsizetype i = 0; i < aPath.size(); ++i) {
        const bool separator = aPath[i] == u'/';
        // A new piece starts at each separator and after one; "a/bc" gives pieces (0,1), (1,1),
        // (2,2).
        if (separator || pieces.isEmpty() || aPath[pieces.last().first] == u'/')
            pieces.append({i, 1});
        else
            ++pieces.last().second;
    }
    // Each piece's glyphs lie right of those of the piece before.
    qreal before = -1;
    for (const auto& [from, length] : pieces) {
        // Sentinels: any real glyph x is below left's start and above right's start.
        qreal left = 1e9;
        qreal right = -1;
        for (qsizetype i = start + from; i < start + from + length; ++i) {
            // A character with no glyph run or position makes the check fail.
            const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 1);
            if (runs.isEmpty() || runs[0].positions().isEmpty())
                return false;
            left = std::min(left, runs[0].positions()[0].x());
            right = std::max(right, runs[0].positions()[0].x());
        }
        // A piece must start right of the rightmost glyph of the piece before; a folder placed
        // after its separator fails.
        if (left <= before)
            return false;
        before = right;
    }
    return true;
}
