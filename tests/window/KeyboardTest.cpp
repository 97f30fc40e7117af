// A user without a mouse: Tab and Shift+Tab through the controls and the
// links of the pages, Enter on a link, arrow keys with Enter or Space in the
// choices, Enter in the answer field; in English and in Hebrew, where the
// reading order runs from right to left. What a mouse reaches, the keyboard
// reaches too (a question's document, its glossary words, the pictures of
// its choices, the library's documents), and every stop shows the focus.

#include "app/ui/uChoiceList.h"
#include "app/ui/uDocViewer.h"
#include "app/ui/uDocumentLibrary.h"
#include "app/ui/uExternalWebView.h"
#include "engine/core/DChoiceItem.h"
#include "tests/window/WindowTest.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>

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
        // A choice's information button, by the row of its choice.
        for (QWidget* widget = focus ? focus->parentWidget() : nullptr; widget; widget = widget->parentWidget()) {
            auto* choices = qobject_cast<TChoiceList*>(widget);
            for (int row = 0; choices && row < choices->count(); ++row) {
                if (choices->InfoButton(choices->item(row)) == focus)
                    return QStringLiteral("lbChoices info %1").arg(row);
            }
        }
        return focus ? focus->objectName() : QString();
    }

    THtmlPanel* FocusedPanel()
    {
        for (QWidget* widget = KeyboardFocus(); widget; widget = widget->parentWidget()) {
            if (auto* panel = qobject_cast<THtmlPanel*>(widget))
                return panel;
        }
        return nullptr;
    }

    // Whether one picture holds a mark the other has not: a run of pixels
    // of clearly another colour. A few shades of change, such as a style
    // gives a chosen item with the focus, do not show.
    static bool Marked(const QImage& aWith, const QImage& aWithout)
    {
        constexpr int cClearChange = 90;
        constexpr int cMarkPixels = 16;
        int marked = 0;
        for (int y = 0; y < aWith.height(); ++y) {
            for (int x = 0; x < aWith.width(); ++x) {
                const QRgb with = aWith.pixel(x, y);
                const QRgb without = aWithout.pixel(x, y);
                const int change = std::abs(qRed(with) - qRed(without)) + std::abs(qGreen(with) - qGreen(without)) +
                                   std::abs(qBlue(with) - qBlue(without));
                if (change >= cClearChange && ++marked >= cMarkPixels)
                    return true;
            }
        }
        return false;
    }

    // Whether the stop that has the focus shows it: a page's focused element
    // draws the engine's focus ring; a control, or a page with no element
    // focused, is marked with the focus as it is not without.
    bool FocusShows()
    {
        QWidget* focus = KeyboardFocus();
        THtmlPanel* panel = FocusedPanel();
        if (panel) {
            const QString ring = RunPageScript(panel->View()->page(),
                                               QStringLiteral("(function (e) { return !e || e === document.body || !e.matches(':focus-visible')"
                                                              " ? 'none' : getComputedStyle(e).outlineStyle; })(document.activeElement)"))
                                     .toString();
            if (ring != u"none")
                return true;
        }
        // A panel is seen by its edge: the engine draws the page itself.
        QWidget* seen = panel ? static_cast<QWidget*>(panel) : focus;
        const QRect area = panel ? QRect(0, 0, panel->width(), 2) : focus->rect();
        const QImage with = seen->grab(area).toImage();
        focus->clearFocus();
        const QImage without = seen->grab(area).toImage();
        focus->setFocus(Qt::OtherFocusReason);
        return Marked(with, without);
    }

    // Tabs on to the main tabs and once round to them again; the stops on
    // the way that do not show the focus.
    QStringList StopsWithoutVisibleFocus()
    {
        QStringList hidden;
        int rounds = 0;
        for (int i = 0; i < 60 && rounds < 2; ++i) {
            if (!Tab())
                return hidden << QStringLiteral("Tab stuck at ") + FocusStop();
            const QString stop = FocusStop();
            if (!FocusShows())
                hidden << stop;
            if (stop == u"tabsMain")
                ++rounds;
        }
        return hidden;
    }

    // The main tab shown, chosen with the arrow keys on the tabs.
    void ChooseTab(const char* aTab)
    {
        ASSERT_TRUE(TabTo(QStringLiteral("tabsMain")));
        auto* tabs = Find<QTabWidget>("tabsMain");
        const Qt::Key next = QApplication::layoutDirection() == Qt::RightToLeft ? Qt::Key_Left : Qt::Key_Right;
        for (int i = 0; i < tabs->count() && tabs->currentWidget()->objectName() != QLatin1String(aTab); ++i)
            PressKey(next);
        ASSERT_EQ(tabs->currentWidget()->objectName(), QLatin1String(aTab));
    }

    // Presses aKey and looks at the document viewer it opens; its caption.
    QString OpenWithKey(Qt::Key aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
                        const std::function<void(TformDocViewer&)>& aLook = {})
    {
        QString caption;
        fBoxes.AnswerDialog([&](QWidget& aDialog) {
            auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
            if (viewer && aLook)
                aLook(*viewer);
            caption = aDialog.windowTitle();
            QMetaObject::invokeMethod(&aDialog, "accept");
        });
        PressKey(aKey, aModifiers);
        EXPECT_TRUE(WaitUntil([&] { return !caption.isEmpty() && fBoxes.DialogsPending() == 0 && !QApplication::activeModalWidget(); }));
        return caption;
    }

    // Presses Tab, or Shift+Tab, and waits until the focus has moved; a
    // page's renderer takes the key in its own time on a busy machine.
    bool Tab(bool aBackwards = false)
    {
        const QString before = FocusStop();
        PressKey(Qt::Key_Tab, aBackwards ? Qt::ShiftModifier : Qt::NoModifier);
        return WaitUntil([&] { return FocusStop() != before; });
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

// The question's document opens with Enter on its link; Tab goes on to the
// glossary words of its text, whose definitions show as they do under the
// mouse, and to the information button of each choice with pictures, which
// Space opens.
TEST_F(TKeyboardTest, TabReachesTheQuestionsDocumentItsGlossaryWordsAndThePicturesOfItsChoices)
{
    for (const char* code : {"en", "he"}) {
        SCOPED_TRACE(code);
        Start();
        if (qstrcmp(code, "en") != 0)
            ChooseLanguage(QString::fromLatin1(code));
        OpenFirstQuestion();
        DSimpleVarNode* heating = Topic(QStringLiteral("Heating energy"));
        OpenQuestion(heating);
        ASSERT_TRUE(TabTo(QStringLiteral("htmlAnalysisQuestion ShowDocument(%1)").arg(heating->GetHyperLink())));
        EXPECT_EQ(OpenWithKey(Qt::Key_Return),
                  TDocumentLibrary::ViewerCaption(fWindow->App().Documents(), heating->GetHyperLink()));

        ASSERT_TRUE(Tab());
        THtmlPanel* question = FocusedPanel();
        ASSERT_NE(question, nullptr);
        const QVariantList glossary =
            RunPageScript(question->View()->page(), QStringLiteral("(function (e) { return [e.className, e.textContent,"
                                                                   " getComputedStyle(e, '::after').content]; })(document.activeElement)"))
                .toList();
        ASSERT_EQ(glossary.size(), 3);
        EXPECT_EQ(glossary[0].toString(), QStringLiteral("hint")) << "a glossary word has the focus";
        const QString definition = fWindow->App().GetDefinition(glossary[1].toString());
        EXPECT_FALSE(definition.isEmpty());
        EXPECT_TRUE(glossary[2].toString().contains(definition)) << "its definition shows: " << glossary[2].toString().toStdString();

        DSimpleVarNode* glazing = Topic(QStringLiteral("Window glazing"));
        OpenQuestion(glazing);
        ASSERT_TRUE(TabTo(QStringLiteral("lbChoices")));
        auto* choices = Find<TChoiceList>("lbChoices");
        QStringList withPictures;
        for (int row = 0; row < choices->count(); ++row) {
            if (QWidget* info = choices->InfoButton(choices->item(row)); info && info->isVisible())
                withPictures << choices->item(row)->data(TChoiceList::TextRole).toString();
        }
        ASSERT_FALSE(withPictures.isEmpty());
        QStringList opened;
        while (Tab() && FocusStop().startsWith(QStringLiteral("lbChoices info"))) {
            int pictures = 0;
            opened << OpenWithKey(Qt::Key_Space, Qt::NoModifier,
                                  [&pictures](TformDocViewer& aViewer) { pictures = aViewer.PictureCount(); });
            EXPECT_GT(pictures, 0);
        }
        EXPECT_EQ(opened, withPictures);
        EXPECT_EQ(FocusStop(), QStringLiteral("tabsMain")) << "the main tabs come after the last picture";
        Quit();
    }
}

// In the library tree the keys that open a document on a list open it;
// on a folder they open or close it.
TEST_F(TKeyboardTest, EnterSpaceAndTheKeypadsEnterOpenALibraryDocument)
{
    Start();
    ChooseTab("tabMainDocs");
    ASSERT_TRUE(TabTo(QStringLiteral("tvDocuments")));
    auto* tree = Find<QTreeWidget>("tvDocuments");
    QTreeWidgetItem* first = tree->currentItem();
    ASSERT_NE(first, nullptr) << "the focus shows on the first item";
    ASSERT_FALSE(TDocumentLibrary::DocumentId(*first).isEmpty()) << first->text(0).toStdString();
    EXPECT_EQ(OpenWithKey(Qt::Key_Return), first->text(0));
    EXPECT_EQ(OpenWithKey(Qt::Key_Space), first->text(0));

    // Down to the folder, which Enter opens.
    PressKey(Qt::Key_Down);
    QTreeWidgetItem* folder = tree->currentItem();
    ASSERT_TRUE(folder && folder->childCount() > 0);
    const bool expanded = folder->isExpanded();
    PressKey(Qt::Key_Return);
    EXPECT_NE(folder->isExpanded(), expanded);
    if (!folder->isExpanded())
        PressKey(Qt::Key_Space);
    ASSERT_TRUE(folder->isExpanded());
    // The folder's last document, with the keypad's Enter.
    for (int i = 0; i < folder->childCount(); ++i)
        PressKey(Qt::Key_Down);
    ASSERT_EQ(tree->currentItem(), folder->child(folder->childCount() - 1));
    EXPECT_EQ(OpenWithKey(Qt::Key_Enter, Qt::KeypadModifier), tree->currentItem()->text(0));
}

// Escape closes the document viewer, also a web document's with the focus
// in its page, where the page's engine has the key first.
TEST_F(TKeyboardTest, EscapeClosesTheViewerOfAWebDocumentWithTheFocusInItsPage)
{
    Start();
    ChooseTab("tabMainDocs");
    ASSERT_TRUE(TabTo(QStringLiteral("tvDocuments")));
    auto* tree = Find<QTreeWidget>("tvDocuments");
    // Down through the tree, each folder opened on the way, to the web document.
    for (int i = 0; i < 40 && !TDocumentLibrary::DocumentId(*tree->currentItem()).endsWith(QStringLiteral(".html")); ++i) {
        if (tree->currentItem()->childCount() > 0 && !tree->currentItem()->isExpanded())
            PressKey(Qt::Key_Right);
        else
            PressKey(Qt::Key_Down);
    }
    ASSERT_TRUE(TDocumentLibrary::DocumentId(*tree->currentItem()).endsWith(QStringLiteral(".html")));

    bool inPage = false;
    bool closed = false;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_TRUE(viewer && viewer->WebView());
        TExternalWebView* web = viewer->WebView();
        ASSERT_TRUE(WaitUntil([&] { return RunPageScript(web->page(), QStringLiteral("!!document.querySelector('h1')")).toBool(); }));
        ASSERT_TRUE(ClickElementFoundBy(web, QStringLiteral("document.querySelector('h1')")));
        inPage = WaitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == web || web->isAncestorOf(focus)) &&
                   RunPageScript(web->page(), QStringLiteral("document.hasFocus()")).toBool();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        closed = WaitUntil([&] { return !aDialog.isVisible(); });
        if (!closed)
            viewer->accept();
    });
    PressKey(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.DialogsPending() == 0 && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(inPage) << "the page has the focus";
    EXPECT_TRUE(closed) << "Escape closed the viewer";
}

// Walking Tab through the window, every stop shows where the focus is: a
// page's links and glossary words, a page without either, the controls (the
// choices also where the current one is chosen), and the main tabs reached
// from a page the user had clicked into.
TEST_F(TKeyboardTest, EveryTabStopShowsTheFocus)
{
    Start();
    THtmlPanel* home = Panel("htmlHome");
    const QVariantList heading = RunPageScript(home->View()->page(), QStringLiteral("(function (r) { return [r.left + 4, r.top + r.height / 2]; })"
                                                                                    "(document.querySelector('h1').getBoundingClientRect())"))
                                     .toList();
    ASSERT_EQ(heading.size(), 2);
    QTest::mouseClick(home->View()->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(heading[0].toDouble()), int(heading[1].toDouble())));
    ASSERT_TRUE(WaitUntil([&] { return FocusStop() == u"htmlHome"; }));
    struct TPlace {
        const char* where;
        QStringList hidden;
    };
    QList<TPlace> places;
    places.append({"home", StopsWithoutVisibleFocus()});

    ASSERT_TRUE(TabTo(QStringLiteral("htmlHome RunAnalysis('analysis.energy')")));
    PressKey(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return fWindow->App().CurrentAnalysis() && WaitForPage(Panel("htmlAnalysisIntro"), QStringLiteral("NextPage()")); }));
    places.append({"introduction", StopsWithoutVisibleFocus()});

    ASSERT_TRUE(TabTo(QStringLiteral("btnAnalysisNext")));
    PressKey(Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return Page() == TformMain::cPageData; }));
    ASSERT_TRUE(WaitForQuestion());
    ASSERT_TRUE(Question()->GetHyperLink().isEmpty()) << "a question page without a link";
    places.append({"first question", StopsWithoutVisibleFocus()});
    for (const char* topic : {"Heating energy", "Window glazing"}) {
        OpenQuestion(Topic(QString::fromLatin1(topic)));
        places.append({topic, StopsWithoutVisibleFocus()});
    }
    // The choices' current item is the chosen one; then a typed answer that
    // the buttons beside the field can undo and clear.
    DSimpleVarNode* glazing = Question();
    ClickItem(Find<QListWidget>("lbChoices"), 2);
    ASSERT_TRUE(WaitUntil([&] { return Question() != glazing; }));
    OpenQuestion(glazing);
    ASSERT_TRUE(WaitForQuestion());
    places.append({"an answered question", StopsWithoutVisibleFocus()});
    ASSERT_TRUE(TabTo(QStringLiteral("editChoice")));
    TypeText(QStringLiteral("triple"));
    places.append({"a typed answer", StopsWithoutVisibleFocus()});
    for (const char* tab : {"tabMainDocs", "tabMainHelp"}) {
        ChooseTab(tab);
        places.append({tab, StopsWithoutVisibleFocus()});
    }
    for (const TPlace& place : places)
        EXPECT_EQ(place.hidden, QStringList()) << place.where;
}

}  // namespace
