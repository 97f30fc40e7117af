// The question page as a user meets it: what one click on a choice does,
// however fast the next one follows; the question list beside it; the
// choices of a question with pictures; the choices and a unit in a
// right-to-left language; and which of the arrows at the top can act on
// which page. Typed answers, read as numbers or refused. The one item a
// question shows as chosen, and the skip shown for as long as it holds. The
// question the list highlights after a language change, and on the other
// pages none. The question list fits its rows to its width after a switch
// to Hebrew and back as it does at start.

#include "app/ui/uAnalysisNavigation.h"
#include "app/ui/uChoiceList.h"
#include "app/ui/uDocViewer.h"
#include "engine/core/DChoiceItem.h"
#include "foundation/ZorvFormatSettings.h"
#include "tests/window/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPaintEngine>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QWindow>

namespace {

class TQuestionPageTest : public TMainWindowTest {
protected:
    QListWidget* Choices() const { return Find<QListWidget>("lbChoices"); }
    QLineEdit* AnswerField() const { return Find<QLineEdit>("editChoice"); }

    // The rows of the choices shown as chosen.
    QList<int> ChosenRows() const
    {
        QList<int> rows;
        for (int row = 0; row < Choices()->count(); ++row) {
            if (Choices()->item(row)->isSelected())
                rows << row;
        }
        return rows;
    }

    // Clicks a choice of the open question and waits for the next one.
    void ClickChoice(int aRow)
    {
        DSimpleVarNode* topic = Question();
        ClickItem(Choices(), aRow);
        ASSERT_TRUE(WaitUntil([&] { return Question() != topic; }));
        ASSERT_TRUE(WaitForQuestion());
    }

    // Clicks into the answer field and types over what it holds.
    void TypeAnswer(const QString& aText)
    {
        QLineEdit* answer = AnswerField();
        QTest::mouseClick(answer, Qt::LeftButton);
        ASSERT_EQ(KeyboardFocus(), answer);
        QTest::keyClick(answer, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(answer, aText);
    }

    // Switches the language from a link of the home page.
    void SwitchLanguage(const char* aCode)
    {
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
        ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('%1')").arg(QLatin1String(aCode)));
        ASSERT_TRUE(WaitUntil([&] {
            return fWindow->App().LangCode() == QLatin1String(aCode) && WaitForPage(Panel("htmlHome"), QStringLiteral("RunAnalysis("));
        }));
    }

    int NavigationStyle(DSimpleVarNode* aTopic) const
    {
        const auto* model = Find<QListView>("lvAnalysisNavigation")->model();
        return model->index(Analysis().DataTopics().IndexOf(aTopic), 0).data(TAnalysisNavigationModel::StyleRole).toInt();
    }

    // A press and a release of the left button on a row of the choices, as
    // the windowing system reports them, with time stamps a hand gives them:
    // presses closer than the double-click interval make a double click.
    void PressAndRelease(int aRow, int aTimestamp)
    {
        QListWidget* choices = Choices();
        QWindow* window = choices->window()->windowHandle();
        const QPoint point = choices->visualItemRect(choices->item(aRow)).center();
        const QPointF local = window->mapFromGlobal(choices->viewport()->mapToGlobal(point));
        const QPointF global = window->mapToGlobal(local);
        qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                            Qt::NoModifier, aTimestamp);
        qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, aTimestamp + 30);
    }

    // The leftmost and rightmost columns of a label that hold text.
    static QPair<int, int> InkColumns(QLabel* aLabel)
    {
        const QImage image = aLabel->grab().toImage();
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return {left, right};
    }
};

TEST_F(TQuestionPageTest, OneClickOnAChoiceIsOneAnswer)
{
    Start();
    OpenFirstQuestion();
    QListWidget* choices = Choices();
    THtmlPanel* question = Panel("htmlAnalysisQuestion");

    // A double click: the first click answers and the next question comes
    // between the two; the second press is no new answer.
    DSimpleVarNode* first = Question();
    const int start = QTest::lastMouseTimestamp + 10000;
    PressAndRelease(0, start);
    ASSERT_TRUE(WaitUntil([&] { return Question() != first; }));
    DSimpleVarNode* second = Question();
    PressAndRelease(0, start + 150);
    ASSERT_TRUE(WaitForQuestion());
    QTest::lastMouseTimestamp = start + 10000;
    EXPECT_TRUE(first->HasData());
    EXPECT_FALSE(second->HasData()) << "the second click of a double click answered the next question";
    EXPECT_EQ(Question(), second);

    // Two clicks in a row: the second lands the moment the choices of the
    // next question are in the list, before its page is shown.
    bool pageShown = true;
    bool clickedEarly = false;
    auto* navigation = Find<QListView>("lvAnalysisNavigation")->selectionModel();
    const auto early = QObject::connect(navigation, &QItemSelectionModel::currentChanged, choices, [&] {
        QObject::disconnect(navigation, nullptr, choices, nullptr);
        QMetaObject::invokeMethod(
            choices,
            [&] {
                pageShown = question->IsLoaded();
                ClickItem(choices, 0);
                clickedEarly = true;
            },
            Qt::QueuedConnection);
    });
    ClickItem(choices, 0);
    ASSERT_TRUE(WaitUntil([&] { return clickedEarly; }));
    ASSERT_FALSE(pageShown) << "the page came before the second click could";
    ASSERT_TRUE(WaitForQuestion());
    DSimpleVarNode* third = Question();
    EXPECT_TRUE(second->HasData());
    EXPECT_NE(third, second);
    EXPECT_FALSE(third->HasData()) << "a click before the question was shown answered it";
    QObject::disconnect(early);

    // Once the page is shown, a click answers it.
    ClickItem(choices, 0);
    ASSERT_TRUE(WaitUntil([&] { return Question() != third; }));
    EXPECT_TRUE(third->HasData());
}

TEST_F(TQuestionPageTest, TheArrowKeysInTheQuestionListOpenTheQuestionTheyMoveTo)
{
    Start();
    OpenFirstQuestion();
    auto* navigation = Find<QListView>("lvAnalysisNavigation");
    DSimpleVarNode* first = Analysis().DataTopics()[0];
    DSimpleVarNode* third = Analysis().DataTopics()[2];
    OpenQuestion(first);
    ASSERT_EQ(KeyboardFocus(), navigation);
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    EXPECT_EQ(navigation->currentIndex().row(), 2);
    EXPECT_EQ(Question(), third);
    EXPECT_TRUE(WaitForQuestion());

    auto* answer = Find<QLineEdit>("editChoice");
    answer->setFocus();
    QTest::keyClicks(answer, QStringLiteral("1234"));
    EXPECT_TRUE(third->HasData()) << "the typed answer belongs to the question the list shows";
    EXPECT_FALSE(first->HasData());
}

TEST_F(TQuestionPageTest, AChoiceWithSeveralPicturesIsOneChoice)
{
    Start();
    OpenFirstQuestion();
    DSimpleVarNode* glazing = Topic(QStringLiteral("Window glazing"));
    OpenQuestion(glazing);
    QListWidget* choices = Choices();
    ASSERT_EQ(choices->count(), glazing->ChoicesCount() + 1) << "one item per choice, and the skip item";
    QStringList texts;
    for (int row = 0; row < choices->count(); ++row)
        texts << choices->item(row)->data(TChoiceList::TextRole).toString();
    EXPECT_EQ(texts.removeDuplicates(), 0) << texts.join(u'|').toStdString();

    // Its information button shows all its pictures, from the first on.
    const int single = int(texts.indexOf(QStringLiteral("single glazing")));
    ASSERT_GE(single, 0);
    QWidget* info = static_cast<TChoiceList*>(choices)->InfoButton(choices->item(single));
    ASSERT_TRUE(info && info->isVisible());
    int pictures = 0;
    int shown = -1;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_NE(viewer, nullptr);
        pictures = viewer->PictureCount();
        shown = viewer->ShownPicture();
        viewer->accept();
    });
    QTest::mouseClick(info, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.DialogsPending() == 0; }));
    EXPECT_EQ(pictures, 2);
    EXPECT_EQ(shown, 0);
}

// The whole choice follows the direction of the language: its picture at
// the start, its number and its hint aligned to the start.
TEST_F(TQuestionPageTest, ChoicesFollowTheDirectionOfTheLanguage)
{
    TformMain& window = Start();
    for (const char* code : {"en", "de", "he"}) {
        SCOPED_TRACE(code);
        const bool rtl = qstrcmp(code, "he") == 0;
        if (window.App().LangCode() != QLatin1String(code)) {
            window.InitLanguageChange(QString::fromLatin1(code));
            ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == QLatin1String(code); }));
        }
        window.RunAnalysis(QStringLiteral("analysis.energy"));
        OpenQuestion(Topic(QStringLiteral("Floor area")));
        QListWidget* choices = Choices();
        for (int row = 0; row + 1 < choices->count(); ++row) {
            QWidget* item = choices->itemWidget(choices->item(row));
            auto* text = item->findChild<QLabel*>(QStringLiteral("text"));
            auto* hint = item->findChild<QLabel*>(QStringLiteral("hint"));
            auto* picture = item->findChild<QLabel*>(QStringLiteral("image"));
            EXPECT_EQ(picture->x() > text->x(), rtl) << "the picture comes first";
            for (QLabel* label : {text, hint}) {
                const auto [left, right] = InkColumns(label);
                ASSERT_LE(left, right) << label->text().toStdString();
                const int margin = rtl ? label->width() - 1 - right : left;
                EXPECT_LT(margin, 8) << label->text().toStdString() << " starts " << margin << " px from its side";
            }
        }
    }
}

// Where the glyph of aText's character at anIndex is drawn when the text is
// laid out from right to left, as the question list lays out Hebrew.
qreal DrawnAt(const QString& aText, qsizetype anIndex)
{
    QTextLayout layout(aText, QApplication::font());
    LayOutRightToLeft(layout);
    const QList<QGlyphRun> runs = layout.glyphRuns(int(anIndex), 1);
    return runs.isEmpty() || runs[0].positions().isEmpty() ? -1 : runs[0].positions()[0].x();
}

// A Hebrew question about degrees Celsius shows "°C", not "C°", on its
// page and in the question list.
TEST_F(TQuestionPageTest, InHebrewTheDegreeSignStaysBeforeTheC)
{
    TformMain& window = Start();
    window.InitLanguageChange(QStringLiteral("he"));
    ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == u"he"; }));
    window.RunAnalysis(QStringLiteral("analysis.energy"));
    DSimpleVarNode* thermostat = Topic(QStringLiteral("Thermostat setting"));
    OpenQuestion(thermostat);
    const QString name = thermostat->GetDisplayName();
    const qsizetype degree = name.indexOf(u'°');
    ASSERT_GE(degree, 0) << name.toStdString();
    ASSERT_EQ(name.indexOf(u'C', degree), degree + 1) << "°C as written";

    const QVariantList onPage =
        RunPageScript(Panel("htmlAnalysisQuestion")->View()->page(),
                      QStringLiteral("(function (h) { var text = h.firstChild, at = text.data.indexOf('\u00B0');"
                                     " function left(i) { var r = document.createRange(); r.setStart(text, i); r.setEnd(text, i + 1);"
                                     " return r.getBoundingClientRect().left; }"
                                     " return at < 0 ? [] : [left(at), left(at + 1)]; })(document.querySelector('h2'))"))
            .toList();
    ASSERT_EQ(onPage.size(), 2);
    EXPECT_LT(onPage[0].toDouble(), onPage[1].toDouble()) << "on the page";

    const QString listed = Find<QListView>("lvAnalysisNavigation")
                               ->model()
                               ->index(int(Analysis().DataTopics().IndexOf(thermostat)), 0)
                               .data()
                               .toString();
    ASSERT_EQ(listed, name);
    EXPECT_LT(DrawnAt(listed, degree), DrawnAt(listed, degree + 1)) << "in the question list";
}

// Each arrow at the top acts where it is enabled, and is disabled where it
// could not.
TEST_F(TQuestionPageTest, TheArrowsAreEnabledExactlyWhereTheyAct)
{
    Start();
    RunEnergyCheck();
    auto* back = Find<QToolButton>("btnAnalysisPrev");
    auto* forward = Find<QToolButton>("btnAnalysisNext");
    struct TPage {
        const char* button;
        int page;
        bool back;
        bool forward;
    };
    for (const TPage& step : {TPage{nullptr, TformMain::cPageIntro, false, true},
                              TPage{"btnAnalysisNext", TformMain::cPageData, true, true},
                              TPage{"btnResults", TformMain::cPageResults, true, false},
                              TPage{"btnAnalysisActions", TformMain::cPageMenu, false, false},
                              TPage{"btnResults", TformMain::cPageResults, true, false},
                              TPage{"btnAnalysisPrev", TformMain::cPageData, true, true}}) {
        SCOPED_TRACE(step.page);
        if (step.button)
            QTest::mouseClick(Find<QToolButton>(step.button), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Page() == step.page; }));
        ASSERT_TRUE(WaitUntil([&] { return back->isEnabled() == step.back && forward->isEnabled() == step.forward; }))
            << "back " << back->isEnabled() << " forward " << forward->isEnabled();
    }
    // The actions page offers nothing that would do nothing there.
    THtmlPanel* actions = Panel("htmlAnalysisMenu");
    EXPECT_FALSE(actions->Html().contains(QStringLiteral("PrevPage()")));
    EXPECT_FALSE(actions->Html().contains(QStringLiteral("NextPage()")));
}

// A user in Germany types 12.500: the number reader takes twelve and a half,
// and once the answer is taken, the field and the answers of the results
// show that number written the German way.
TEST_F(TQuestionPageTest, ATypedNumberShowsAsItWasRead)
{
    const TFormatSettings saved = TFormatSettings::User();
    TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QStringLiteral("de_DE"))));
    const auto restore = qScopeGuard([&] { TFormatSettings::SetUser(saved); });
    Start();
    SwitchLanguage("de");
    OpenFirstQuestion();
    DSimpleVarNode* electricity = Topic(QStringLiteral("Electricity use"));
    OpenQuestion(electricity);
    TypeAnswer(QStringLiteral("12.500"));
    ASSERT_TRUE(electricity->GetValue());
    EXPECT_EQ(electricity->GetValue()->AsFloat(), 12.5);
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(AnswerField()->text(), QStringLiteral("12,5"));

    QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
    THtmlPanel* results = Panel("htmlAnalysisResults");
    ASSERT_TRUE(WaitForPage(results, QStringLiteral("goalbar|")));
    EXPECT_TRUE(results->Html().contains(QStringLiteral("<td>12,5</td>")));
    EXPECT_FALSE(results->Html().contains(QStringLiteral("12.500")));
    OpenQuestion(electricity);
    EXPECT_EQ(AnswerField()->text(), QStringLiteral("12,5"));
}

// A word typed for a question that asks for a number is no answer: the
// question stays without one, Enter stays on it, the results do not show
// it, and a line beside the field says why, in the user's language.
TEST_F(TQuestionPageTest, AWordTypedForANumberIsNoAnswerAndTheFieldSaysWhy)
{
    TformMain& window = Start();
    struct TCase {
        const char* code;
        const char* message;
    };
    for (const TCase& c :
         {TCase{"en", "This question needs a number. What you typed does not count as an answer."},
          TCase{"de", "Diese Frage braucht eine Zahl. Was Sie eingegeben haben, zählt nicht als Antwort."},
          TCase{"he", "שאלה זו דורשת מספר. מה שהקלדתם אינו נחשב כתשובה."}}) {
        SCOPED_TRACE(c.code);
        if (window.App().LangCode() != QLatin1String(c.code))
            SwitchLanguage(c.code);
        window.RunAnalysis(QStringLiteral("analysis.energy"));
        DSimpleVarNode* area = Topic(QStringLiteral("Floor area"));
        OpenQuestion(area);
        TypeAnswer(QStringLiteral("nuclear"));
        EXPECT_FALSE(area->HasData());
        EXPECT_NE(NavigationStyle(area), int(TIndicatorStyle::HasData));
        auto* message = Find<QLabel>("lblAnswerMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->text(), QString::fromUtf8(c.message));
        PressKey(Qt::Key_Return);
        ASSERT_TRUE(WaitUntilSettled());
        EXPECT_EQ(Question(), area) << "Enter stays on the question";

        QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
        THtmlPanel* results = Panel("htmlAnalysisResults");
        ASSERT_TRUE(WaitForPage(results, QStringLiteral("goalbar|")));
        EXPECT_FALSE(results->Html().contains(QStringLiteral("nuclear")));

        // A number answers it, and the line goes.
        OpenQuestion(area);
        EXPECT_FALSE(message->isVisible());
        TypeAnswer(QStringLiteral("nuclear"));
        EXPECT_TRUE(message->isVisible());
        TypeAnswer(QStringLiteral("120"));
        EXPECT_FALSE(message->isVisible());
        EXPECT_TRUE(area->HasData());
        TypeAnswer(QStringLiteral("x"));
    auto* clear = Find<QToolButton>("btnClear");
        ASSERT_TRUE(WaitUntil([&] { return clear->isEnabled(); }));
        QTest::mouseClick(clear, Qt::LeftButton);
        EXPECT_FALSE(area->HasData());
    }
}

// The skip and an answer exclude each other: skipping an answered question
// drops its answer, and answering a skipped one takes back the skip.
TEST_F(TQuestionPageTest, AQuestionShowsOneChosenItem)
{
    Start();
    OpenFirstQuestion();
    DSimpleVarNode* first = Question();
    ClickChoice(0);
    OpenQuestion(first);
    EXPECT_EQ(ChosenRows(), QList<int>{0});

    const int skip = Choices()->count() - 1;
    ClickChoice(skip);
    OpenQuestion(first);
    EXPECT_EQ(ChosenRows(), QList<int>{skip});
    EXPECT_FALSE(first->HasData());
    EXPECT_TRUE(AnswerField()->text().isEmpty());

    ClickChoice(1);
    OpenQuestion(first);
    EXPECT_EQ(ChosenRows(), QList<int>{1});
    EXPECT_FALSE(first->Skipped());
}

// A skipped question shows the skip as chosen for as long as it is skipped:
// a word typed for a number does not take the skip back, nor does erasing
// it; the clear button does.
TEST_F(TQuestionPageTest, TheSkipStaysChosenWhileTheQuestionStaysSkipped)
{
    Start();
    OpenFirstQuestion();
    DSimpleVarNode* area = Topic(QStringLiteral("Floor area"));
    OpenQuestion(area);
    const int skip = Choices()->count() - 1;
    ClickChoice(skip);
    OpenQuestion(area);
    ASSERT_EQ(ChosenRows(), QList<int>{skip});
    const auto* skipAction = Find<QAction>("actionDataSkip");

    TypeAnswer(QStringLiteral("x"));
    EXPECT_TRUE(area->Skipped());
    EXPECT_EQ(ChosenRows(), QList<int>{skip});
    PressKey(Qt::Key_Backspace);
    ASSERT_TRUE(AnswerField()->text().isEmpty());
    EXPECT_TRUE(area->Skipped());
    EXPECT_TRUE(skipAction->isChecked());
    EXPECT_EQ(NavigationStyle(area), int(TIndicatorStyle::Skipped));
    EXPECT_EQ(ChosenRows(), QList<int>{skip}) << "the skip shows as chosen while the question is skipped";

    TypeAnswer(QStringLiteral("x"));
    auto* clear = Find<QToolButton>("btnClear");
    ASSERT_TRUE(WaitUntil([&] { return clear->isEnabled(); }));
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_FALSE(area->Skipped());
    EXPECT_FALSE(skipAction->isChecked());
    EXPECT_TRUE(ChosenRows().isEmpty());
}

// After answers changed which questions weigh most, a language change
// builds the check anew with its questions in another order: the list
// highlights the question the page shows all the same.
TEST_F(TQuestionPageTest, AfterALanguageChangeTheListHighlightsTheQuestionShown)
{
    Start();
    OpenFirstQuestion();
    for (int turn = 0; turn < 4; ++turn)
        ClickChoice(0);
    auto* navigation = Find<QListView>("lvAnalysisNavigation");
    for (const char* code : {"de", "he", "en"}) {
        SCOPED_TRACE(code);
        const QString shown = Question()->GetName();
        SwitchLanguage(code);
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainAnalysis"));
        ASSERT_TRUE(WaitForQuestion());
        ASSERT_EQ(Question()->GetName(), shown);
        const QModelIndex highlighted = navigation->currentIndex();
        EXPECT_EQ(highlighted.row(), Analysis().DataTopics().IndexOf(Question()));
        EXPECT_EQ(highlighted.data().toString(), Question()->GetDisplayName());
        EXPECT_EQ(navigation->selectionModel()->selectedRows(), QModelIndexList{highlighted});
    }
}

// The question list highlights the question the page shows, and none while
// the introduction, the results or the actions are shown; back on the
// question, it highlights that question again.
TEST_F(TQuestionPageTest, TheQuestionListHighlightsAQuestionOnlyWhileOneIsShown)
{
    Start();
    OpenFirstQuestion();
    ClickChoice(0);
    DSimpleVarNode* shown = Question();
    auto* navigation = Find<QListView>("lvAnalysisNavigation");
    for (const char* button : {"btnResults", "btnInfo", "btnAnalysisActions"}) {
        SCOPED_TRACE(button);
        QTest::mouseClick(Find<QToolButton>(button), Qt::LeftButton);
        ASSERT_NE(Page(), TformMain::cPageData);
        EXPECT_EQ(navigation->selectionModel()->selectedRows().size(), 0);
        EXPECT_EQ(navigation->currentIndex().row(), -1);
    }
    QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>("btnAnalysisPrev"), Qt::LeftButton);
    ASSERT_EQ(Page(), TformMain::cPageData);
    ASSERT_EQ(Question(), shown);
    const QModelIndex highlighted = navigation->model()->index(Analysis().DataTopics().IndexOf(shown), 0);
    EXPECT_EQ(navigation->currentIndex(), highlighted);
    EXPECT_EQ(navigation->selectionModel()->selectedRows(), QModelIndexList{highlighted});
}

// Keeps the texts a widget draws as it paints itself on this device, as its
// painter is given them.
class TDrawnTexts : public QPaintDevice {
public:
    explicit TDrawnTexts(QWidget& aWidget) : fWidget(aWidget) { aWidget.render(this); }

    const QStringList& Texts() const { return fEngine.texts; }
    QPaintEngine* paintEngine() const override { return &fEngine; }

protected:
    int metric(PaintDeviceMetric aMetric) const override
    {
        switch (aMetric) {
        case PdmWidth:
            return fWidget.width();
        case PdmHeight:
            return fWidget.height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return fWidget.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return fWidget.logicalDpiY();
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(aMetric);
        }
    }

private:
    struct TEngine : QPaintEngine {
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        using QPaintEngine::drawPolygon;
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& anItem) override { texts << anItem.text(); }
        Type type() const override { return User; }

        QStringList texts;
    };

    QWidget& fWidget;
    mutable TEngine fEngine;
};

// A language change sorts the questions anew and lays the question list out
// again. Back in English from Hebrew its rows are as wide as the list, as at
// start, whatever name comes last: no horizontal scroll bar, and a name too
// long for its row ends with "…" where the row ends.
TEST_F(TQuestionPageTest, AfterASwitchToHebrewAndBackTheQuestionListFitsItsRows)
{
    Start();
    OpenFirstQuestion();
    auto* navigation = Find<QListView>("lvAnalysisNavigation");
    const QList<TNavigationRow>& names = static_cast<TAnalysisNavigationModel*>(navigation->model())->Rows();
    const auto expectRowsFit = [&] {
        ASSERT_TRUE(WaitUntilSettled());
        QCoreApplication::processEvents();
        EXPECT_FALSE(navigation->horizontalScrollBar()->isVisible());
        const int width = navigation->viewport()->width();
        const QAbstractItemModel* rows = navigation->model();
        ASSERT_GT(rows->rowCount(), 0);
        QStringList notSpanning;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            const QRect rect = navigation->visualRect(index);
            if (rect.left() != 0 || rect.width() != width)
                notSpanning << QStringLiteral("%1 (%2 to %3)").arg(index.data().toString()).arg(rect.left()).arg(rect.right());
        }
        EXPECT_TRUE(notSpanning.isEmpty()) << "the list is " << width << " wide: " << notSpanning.join(u", ").toStdString();
        const QStringList drawn = TDrawnTexts(*navigation->viewport()).Texts();
        QStringList elided;
        for (const QString& text : drawn) {
            if (text.endsWith(u'…'))
                elided << text;
        }
        EXPECT_FALSE(elided.isEmpty()) << "drawn: " << drawn.join(u" | ").toStdString();
        for (const QString& text : elided) {
            EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const TNavigationRow& aRow) {
                return aRow.Name.startsWith(text.chopped(1));
            })) << text.toStdString();
        }
    };
    expectRowsFit();
    // These answers leave a long name last in the order a language change
    // sorts the questions in.
    for (int turn = 0; turn < 5; ++turn)
        ClickChoice(0);
    for (const char* code : {"he", "en"}) {
        SCOPED_TRACE(code);
        SwitchLanguage(code);
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainAnalysis"));
        ASSERT_TRUE(WaitForQuestion());
        expectRowsFit();
    }
}

}  // namespace
