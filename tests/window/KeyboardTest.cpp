// A user without a mouse: Tab and Shift+Tab through the controls and the
// links of the pages, Enter on a link, arrow keys with Enter or Space in the
// choices, Enter in the answer field; in English and in Hebrew, where the
// reading order runs from right to left.

#include "app/ui/uChoiceList.h"
#include "engine/core/DChoiceItem.h"
#include "tests/window/WindowTest.h"

#include <QApplication>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

namespace {

class TKeyboardTest : public TMainWindowTest {
protected:
    // What has the keyboard focus: a control by its name, or the panel whose
    // page has it, with the id of the page's focused element.
    QString FocusStop()
    {
        QWidget* focus = KeyboardFocus();
        for (QWidget* widget = focus; widget; widget = widget->parentWidget()) {
            if (auto* panel = qobject_cast<THtmlPanel*>(widget)) {
                const QString element = RunPageScript(
                    panel->View()->page(), QStringLiteral("document.activeElement ? document.activeElement.id : ''")).toString();
                return panel->objectName() + (element.isEmpty() ? QString() : u' ' + element);
            }
        }
        if (focus && qobject_cast<QTabBar*>(focus))
            return QStringLiteral("tabsMain");
        return focus ? focus->objectName() : QString();
    }

    // Presses Tab, or Shift+Tab, and waits until the focus has moved.
    bool Tab(bool aBackwards = false)
    {
        const QString before = FocusStop();
        PressKey(Qt::Key_Tab, aBackwards ? Qt::ShiftModifier : Qt::NoModifier);
        return WaitUntil([&] { return FocusStop() != before; }, 10000);
    }

    // Tabs on until aStop has the focus; false after a full round.
    bool TabTo(const QString& aStop, bool aBackwards = false)
    {
        for (int i = 0; i < 60; ++i) {
            if (FocusStop() == aStop)
                return true;
            if (!Tab(aBackwards))
                return false;
        }
        return false;
    }

    // Chooses a language with the home page's language menu.
    void ChooseLanguage(const QString& aCode)
    {
        const QString link = QStringLiteral("SetLanguage('%1')").arg(aCode);
        ASSERT_TRUE(TabTo(QStringLiteral("htmlHome ") + link));
        PressKey(Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] {
            return fWindow->App().LangCode() == aCode && WaitForPage(Panel("htmlHome"), QStringLiteral("RunAnalysis("));
        }));
    }

    // The x of a control's middle in the window.
    int X(const char* aName) const
    {
        auto* widget = Find<QWidget>(aName);
        return widget->mapTo(widget->window(), widget->rect().center()).x();
    }
};

TEST_F(TKeyboardTest, AWholeCheckWithoutTheMouse)
{
    for (const char* code : {"en", "he"}) {
        SCOPED_TRACE(code);
        Start();
        if (qstrcmp(code, "en") != 0)
            ChooseLanguage(QString::fromLatin1(code));
        ASSERT_TRUE(TabTo(QStringLiteral("htmlHome RunAnalysis('analysis.energy')")));
        PressKey(Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return fWindow->App().CurrentAnalysis() && Page() == TformMain::cPageIntro; }));
        ASSERT_TRUE(TabTo(QStringLiteral("btnAnalysisNext")));
        PressKey(Qt::Key_Space);
        ASSERT_TRUE(WaitUntil([&] { return Page() == TformMain::cPageData; }));
        ASSERT_TRUE(TabTo(QStringLiteral("lbChoices")));

        int turn = 0;
        for (; Page() == TformMain::cPageData; ++turn) {
            ASSERT_TRUE(WaitForQuestion()) << turn;
            DSimpleVarNode* topic = Question();
            const int choices = topic->ChoicesCount();
            if (turn % 4 == 3 || choices == 0) {
                // Typed into the answer field, and Enter moves on.
                ASSERT_TRUE(TabTo(QStringLiteral("editChoice"), true));
                TypeText(choices > 0 ? topic->GetChoice(choices - 1)->AsString() : QStringLiteral("42"));
                PressKey(Qt::Key_Return);
                ASSERT_TRUE(WaitUntil([&] { return Question() != topic || Page() == TformMain::cPageResults; }));
                if (Page() == TformMain::cPageData) {
                    ASSERT_TRUE(TabTo(QStringLiteral("lbChoices")));
                }
                if (choices > 0) {
                    EXPECT_EQ(topic->GetValue(), topic->GetChoice(choices - 1)) << turn;
                }
            } else {
                const int row = turn % choices;
                for (int i = 0; i < row; ++i)
                    PressKey(Qt::Key_Down);
                PressKey(turn % 2 ? Qt::Key_Space : Qt::Key_Return);
                ASSERT_TRUE(WaitUntil([&] { return Question() != topic || Page() == TformMain::cPageResults; }));
                EXPECT_EQ(topic->GetValue(), topic->GetChoice(row)) << turn;
            }
        }
        EXPECT_GT(turn, 5);
        EXPECT_EQ(Page(), TformMain::cPageResults);
        EXPECT_TRUE(WaitForPage(Panel("htmlAnalysisResults"), QStringLiteral("goalbar|")));
        Quit();
        // The next language starts without these answers.
        ASSERT_TRUE(QFile::remove(DKalvorinApp::UserDbFileName()));
    }
}

TEST_F(TKeyboardTest, TabReachesEveryControlInReadingOrderMirroredFromRightToLeft)
{
    for (const char* code : {"en", "he"}) {
        SCOPED_TRACE(code);
        const bool rtl = qstrcmp(code, "he") == 0;
        Start();
        if (rtl)
            ChooseLanguage(QString::fromLatin1(code));
        OpenFirstQuestion();
        // An answer typed, so that the buttons that undo and clear it can act.
        ASSERT_TRUE(TabTo(QStringLiteral("editChoice")));
        TypeText(QStringLiteral("5"));
        ASSERT_TRUE(TabTo(QStringLiteral("lbChoices")));

        QStringList round;
        while (round.size() < 40) {
            ASSERT_TRUE(Tab());
            // A page's links are one stop of the window.
            const QString stop = FocusStop().section(u' ', 0, 0);
            if (round.isEmpty() || round.last() != stop)
                round << stop;
            if (stop == u"lbChoices")
                break;
        }
        EXPECT_EQ(round, (QStringList{"tabsMain", "cbAnalysisChooser", "lvAnalysisNavigation", "btnInfo", "btnResults",
                                      "btnAnalysisActions", "btnMenu", "btnAnalysisPrev", "btnAnalysisNext",
                                      "htmlAnalysisQuestion", "btnRevert", "editChoice", "btnClear", "btnIgnore",
                                      "lbChoices"}));
        QStringList back;
        while (back.size() < 40) {
            ASSERT_TRUE(Tab(true));
            const QString stop = FocusStop().section(u' ', 0, 0);
            if (back.isEmpty() || back.last() != stop)
                back << stop;
            if (stop == u"lbChoices")
                break;
        }
        std::reverse(round.begin(), round.end() - 1);
        EXPECT_EQ(back, round) << "Shift+Tab goes the same way back";

        // Along a row the order runs the way the language reads.
        const auto reads = [rtl](int aBefore, int anAfter) { return rtl ? aBefore > anAfter : aBefore < anAfter; };
        EXPECT_TRUE(reads(X("lvAnalysisNavigation"), X("htmlAnalysisQuestion")));
        EXPECT_TRUE(reads(X("btnMenu"), X("btnAnalysisPrev")) && reads(X("btnAnalysisPrev"), X("btnAnalysisNext")));
        EXPECT_TRUE(reads(X("btnRevert"), X("editChoice")) && reads(X("editChoice"), X("btnClear")) &&
                    reads(X("btnClear"), X("btnIgnore")));
        Quit();
    }
}

}  // namespace
