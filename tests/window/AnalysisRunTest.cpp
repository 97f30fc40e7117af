// A user runs a check of the demo content from the home page to the results
// as PDF: clicks a check on the home page, answers every question by
// clicking choices and by typing, skips one, reaches the results with their
// goal bars, saves them as PDF, quits and starts again to find the answers
// where they were. Then the language switches, the skipped questions are
// asked again, and the slips a page may provoke. The save and print dialogs,
// the words about a PDF and the paper follow the user's language and locale.

#include "app/KvDataPost.h"
#include "app/ui/uChoiceList.h"
#include "app/uKVEng_Analysis.h"
#include "engine/core/DChoiceItem.h"
#include "tests/support/ExternalTools.h"
#include "tests/window/WindowTest.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

namespace {

class TAnalysisRunTest : public TMainWindowTest {
protected:
    // Answers the open question as a user would: every third one by typing
    // its first choice in capitals, the third one skipped, the others by a
    // click on a choice.
    void AnswerQuestion(int aTurn)
    {
        auto* choices = Find<QListWidget>("lbChoices");
        DSimpleVarNode* topic = Question();
        if (aTurn == 2) {
            ClickItem(choices, choices->count() - 1);
            return;
        }
        if (aTurn % 3 == 1 || topic->ChoicesCount() == 0) {
            auto* answer = Find<QLineEdit>("editChoice");
            const bool typedChoice = topic->ChoicesCount() > 0;
            const QString text = typedChoice ? topic->GetChoice(0)->AsString().toUpper() : QStringLiteral("7");
            answer->setFocus();
            QTest::keyClicks(answer, text);
            if (typedChoice) {
                EXPECT_EQ(topic->GetValue(), topic->GetChoice(0)) << "the typed text is the choice, case aside";
                EXPECT_TRUE(choices->item(0)->isSelected());
            }
            QTest::mouseClick(Find<QToolButton>("btnAnalysisNext"), Qt::LeftButton);
            return;
        }
        ClickItem(choices, aTurn % topic->ChoicesCount());
    }

    // Answers every question from the open one on; the number answered.
    int AnswerAll()
    {
        int turn = 0;
        for (DSimpleVarNode* topic = Question(); topic; ++turn) {
            AnswerQuestion(turn);
            DSimpleVarNode* next = nullptr;
            EXPECT_TRUE(WaitUntil([&] {
                next = Question();
                return Page() == TformMain::cPageResults || next != topic;
            })) << "turn " << turn;
            if (Page() == TformMain::cPageResults)
                break;
            topic = next;
            EXPECT_TRUE(WaitForQuestion());
        }
        return turn + 1;
    }

    // The indicator state of every question in the navigation list.
    QList<int> NavigationStates()
    {
        const auto* model = Find<QListView>("lvAnalysisNavigation")->model();
        QList<int> states;
        for (int row = 0; row < model->rowCount(); ++row)
            states << model->index(row, 0).data(Qt::UserRole).toInt();
        return states;
    }

    void SwitchLanguage(const QString& aCode)
    {
        fWindow->InitLanguageChange(aCode);
        ASSERT_TRUE(WaitUntil([&] { return fWindow->App().LangCode() == aCode; }));
        ASSERT_TRUE(WaitForPage(Panel("htmlHome"), QStringLiteral("RunAnalysis(")));
    }

    // Prints the results from the actions page into the file aFile, as the
    // print dialog's printer that writes a PDF file.
    void PrintResultsToFile(const QString& aFile)
    {
        ActionWithDialog(QStringLiteral("PrintAnalysisResults()"), [aFile](QWidget& aDialog) {
            auto* dialog = qobject_cast<QPrintDialog*>(&aDialog);
            ASSERT_NE(dialog, nullptr);
            auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            ASSERT_NE(fileName, nullptr);
            fileName->setText(aFile);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        EXPECT_TRUE(QFile::exists(aFile));
    }

    // Saves the results as PDF from the actions page, answering the save
    // dialog with aFile. The wait shows while the file is made, and a word
    // says when it is there (kept in aSaid when given).
    void SaveResultsAsPdf(const QString& aFile, QString* aSaid = nullptr)
    {
        fBoxes.TakeTexts();
        QTest::mouseClick(Find<QToolButton>("btnAnalysisActions"), Qt::LeftButton);
        const QString proposed = QStringLiteral("/%1_%2.pdf")
                                     .arg(Analysis().ResultsFilename(), QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
        fBoxes.AnswerDialog([aFile, proposed](QWidget& aDialog) {
            auto* dialog = qobject_cast<QFileDialog*>(&aDialog);
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(proposed)) << dialog->selectedFiles().value(0).toStdString();
            dialog->selectFile(aFile);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        ClickLink(Panel("htmlAnalysisMenu"), QStringLiteral("PdfAnalysisResults()"));
        bool waitShown = false;
        ASSERT_TRUE(WaitUntil([&] {
            if (fBoxes.DialogsPending() == 0 && QApplication::overrideCursor())
                waitShown = waitShown || QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            return fBoxes.TextsShown() > 0;
        }))
            << fBoxes.TakeTexts().join(u'|').toStdString();
        EXPECT_TRUE(QFile::exists(aFile));
        EXPECT_TRUE(waitShown) << "the cursor shows the work under way";
        const QStringList said = fBoxes.TakeTexts();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(aFile)) << said[0].toStdString();
        if (aSaid)
            *aSaid = said[0];
    }

    // The texts a dialog shows on its buttons and labels, with its title.
    static QStringList DialogWords(QWidget& aDialog)
    {
        QStringList words{aDialog.windowTitle()};
        for (QAbstractButton* button : aDialog.findChildren<QAbstractButton*>())
            words << button->text().remove(u'&');
        for (QLabel* label : aDialog.findChildren<QLabel*>())
            words << label->text().remove(u'&');
        words.removeAll(QString());
        return words;
    }
};

TEST_F(TAnalysisRunTest, FromTheHomePageToTheResultsAsPdfAndBackAfterARestart)
{
    TformMain& window = Start();
    EXPECT_EQ(window.size(), QSize(1100, 760)) << "the content's size for a desktop";
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Home energy check - A Quenlar demo"));
    EXPECT_EQ(TabTexts().mid(0, 5), (QStringList{"Home", "Check", "Library", "Help", "Options"}));
    THtmlPanel* home = Panel("htmlHome");
    EXPECT_TRUE(home->Html().contains(QStringLiteral("Choose a check")));
    EXPECT_TRUE(RunPageScript(home->View()->page(), QStringLiteral("document.querySelector('img.banner').naturalWidth > 0")).toBool());

    OpenFirstQuestion();
    DSimpleVarNode* first = Question();
    const int firstIndex = Analysis().DataTopics().IndexOf(first);
    EXPECT_GT(AnswerAll(), 5);
    EXPECT_TRUE(first->HasData());
    EXPECT_TRUE(Analysis().DataTopics()[firstIndex + 2]->Skipped()) << "the third question was skipped";
    const QList<int> states = NavigationStates();
    EXPECT_EQ(states[firstIndex], int(TIndicatorStyle::HasData));
    EXPECT_EQ(states[firstIndex + 2], int(TIndicatorStyle::Skipped));
    EXPECT_TRUE(WaitUntil([&] { return !UserSetting(QStringLiteral("analysis.energy.last_report")).isEmpty(); }))
        << "written a moment after the results show";

    THtmlPanel* results = Panel("htmlAnalysisResults");
    ASSERT_TRUE(WaitForPage(results, QStringLiteral("goalbar|")));
    EXPECT_TRUE(RunPageScript(results->View()->page(),
                              QStringLiteral("Array.from(document.images).filter(i => i.src.includes('goalbar'))"
                                             ".every(i => i.naturalWidth == 210 && i.naturalHeight == 24)"))
                    .toBool());
    const QString heading = RunPageScript(results->View()->page(), QStringLiteral("document.querySelector('h1').innerText")).toString();
    ASSERT_FALSE(heading.isEmpty());
    EXPECT_TRUE(RunPageScript(results->View()->page(), QStringLiteral("document.body.innerText.includes('Save as PDF')")).toBool())
        << "the screen shows the page's own links";

    const QString pdf = fFiles.File(QStringLiteral("my results.pdf"));
    SaveResultsAsPdf(pdf);
    const QJsonObject facts = PdfFacts(pdf);
    const QJsonArray pageSize = facts[QStringLiteral("page_size")].toArray();
    EXPECT_NEAR(pageSize[0].toDouble(), 595.28, 0.5) << "A4 without a page size setting";
    EXPECT_NEAR(pageSize[1].toDouble(), 841.89, 0.5);
    EXPECT_TRUE(facts[QStringLiteral("text")].toString().simplified().contains(heading.simplified()));
    EXPECT_FALSE(facts[QStringLiteral("text")].toString().contains(QStringLiteral("Save as PDF"))) << "links stay off paper";
    EXPECT_FALSE(facts[QStringLiteral("images")].toArray().isEmpty()) << "the goal bars";

    Quit();
    Start();
    RunEnergyCheck();
    EXPECT_EQ(NavigationStates(), states) << "the answers of the last session are back";
    EXPECT_TRUE(Analysis().DataTopics()[firstIndex]->HasData());
}

TEST_F(TAnalysisRunTest, ASetLanguageLinkSwitchesPagesAndCaptionsAtTheNextIdleMoment)
{
    TformMain& window = Start();
    THtmlPanel* home = Panel("htmlHome");
    ClickLink(home, QStringLiteral("SetLanguage('de')"));
    ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == u"de" && WaitForPage(home, QStringLiteral("Wählen Sie")); }));
    EXPECT_EQ(TabTexts().mid(0, 2), (QStringList{"Start", "Check"}));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Energie-Check fürs Zuhause - Eine Quenlar-Demo"));
    OpenFirstQuestion();
    EXPECT_EQ(Find<QToolButton>("btnInfo")->text(), QStringLiteral("Einführung"));
    EXPECT_EQ(Find<QToolButton>("btnClear")->text(), QStringLiteral("Löschen"));
    EXPECT_EQ(Find<QListWidget>("lbChoices")->layoutDirection(), Qt::LeftToRight);

    // Two requests before the idle moment: the last one wins.
    window.InitLanguageChange(QStringLiteral("en"));
    window.InitLanguageChange(QStringLiteral("he"));
    ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == u"he"; }));
    ASSERT_TRUE(WaitForPage(Panel("htmlAnalysisQuestion"), QStringLiteral("<body dir=\"rtl\">")));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("הדגמה של Quenlar - בדיקת אנרגיה לבית")) << "subtitle first";
    EXPECT_EQ(TabTexts().mid(0, 1), QStringList{"בית"});
    EXPECT_EQ(Find<QToolButton>("btnInfo")->text(), QStringLiteral("מבוא"));
    ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
    ASSERT_TRUE(WaitForPage(home, QStringLiteral("dir=\"rtl\"")));
    EXPECT_EQ(RunPageScript(home->View()->page(), QStringLiteral("getComputedStyle(document.body).direction")).toString(),
              QStringLiteral("rtl"));
}

// The results page and its PDF name the knowledge base's documents in the
// language shown.
TEST_F(TAnalysisRunTest, TheResultsAndTheirPdfSpeakTheLanguageShown)
{
    TformMain& window = Start();
    const QString original = QStringLiteral("How the result is made");
    struct TCase {
        const char* code;
        const char* title;
    };
    for (const TCase& c : {TCase{"en", "How the result is made"}, TCase{"de", "Wie das Ergebnis entsteht"},
                           TCase{"he", "כיצד מתקבלת התוצאה"}}) {
        SCOPED_TRACE(c.code);
        const QString title = QString::fromUtf8(c.title);
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
        if (window.App().LangCode() != QLatin1String(c.code)) {
            ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('%1')").arg(QLatin1String(c.code)));
            ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == QLatin1String(c.code); }));
            ASSERT_TRUE(WaitForPage(Panel("htmlHome"), QStringLiteral("RunAnalysis(")));
        }
        RunEnergyCheck();
        QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
        THtmlPanel* results = Panel("htmlAnalysisResults");
        ASSERT_TRUE(WaitForPage(results, QStringLiteral("goalbar|")));
        EXPECT_TRUE(results->Html().contains(title));

        const QString pdf = fFiles.File(QStringLiteral("results-%1.pdf").arg(QLatin1String(c.code)));
        SaveResultsAsPdf(pdf);
        const QString text = PdfFacts(pdf)[QStringLiteral("text")].toString().simplified();
        // The PDF reader gives right-to-left text in the order it is drawn.
        if (qstrcmp(c.code, "he") != 0) {
            EXPECT_TRUE(text.contains(title)) << text.toStdString();
        }
        if (title != original) {
            EXPECT_FALSE(results->Html().contains(original));
            EXPECT_FALSE(text.contains(original)) << "the PDF too";
        }
    }
}

// A pasted answer of 10,000 characters without a space wraps in the table of
// answers: the results page does not scroll sideways, and its PDF and the
// report that goes to the data server hold every character of it.
TEST_F(TAnalysisRunTest, ALongAnswerWrapsOnTheResultsPageAndInTheirPdfAndTheReport)
{
    TformMain& window = Start();
    QString pasted;
    for (int i = 0; pasted.size() < 10000; ++i)
        pasted += QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0'));
    // The text in the order it is drawn, which keeps the lines of a cell
    // together across pages, without the spaces and line ends of the wrap
    // and the direction marks of a right-to-left page.
    const auto holdsTheAnswer = [&pasted](const QString& aPdf) {
        const TOracleResult text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), aPdf, QStringLiteral("-")});
        EXPECT_EQ(text.exitCode, 0) << text.errors.toStdString();
        static const QRegularExpression wrapAndMarks(QStringLiteral("[\\s\\x{200e}\\x{200f}\\x{202a}-\\x{202e}\\x{2066}-\\x{2069}]"));
        return QString(text.output).remove(wrapAndMarks).contains(pasted);
    };
    for (const char* code : {"en", "he"}) {
        SCOPED_TRACE(code);
        if (window.App().LangCode() != QLatin1String(code)) {
            ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
            ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('%1')").arg(QLatin1String(code)));
            ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == QLatin1String(code); }));
            ASSERT_TRUE(WaitForPage(Panel("htmlHome"), QStringLiteral("RunAnalysis(")));
        }
        OpenFirstQuestion();
        DSimpleVarNode* heating = Topic(QStringLiteral("Heating system"));
        OpenQuestion(heating);
        QApplication::clipboard()->setText(pasted);
        auto* answer = Find<QLineEdit>("editChoice");
        QTest::mouseClick(answer, Qt::LeftButton);
        QTest::keyClick(answer, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(answer, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(heating->GetValue() && heating->GetValue()->AsString() == pasted);

        QTest::mouseClick(Find<QToolButton>("btnResults"), Qt::LeftButton);
        THtmlPanel* results = Panel("htmlAnalysisResults");
        ASSERT_TRUE(WaitForPage(results, pasted));
        EXPECT_TRUE(RunPageScript(results->View()->page(),
                                  QStringLiteral("document.documentElement.scrollWidth <= document.documentElement.clientWidth"))
                        .toBool())
            << "the page scrolls sideways";

        const QString pdf = fFiles.File(QStringLiteral("results-%1.pdf").arg(QLatin1String(code)));
        SaveResultsAsPdf(pdf);
        EXPECT_TRUE(holdsTheAnswer(pdf)) << "the PDF of the results";
        const QString report = fFiles.File(QStringLiteral("report-%1.pdf").arg(QLatin1String(code)));
        window.SaveAnalysisResultsToPDF(window.App().GetAnalysis(QStringLiteral("analysis.report")), report);
        EXPECT_TRUE(holdsTheAnswer(report)) << "the report";
    }
}

// Without a data server, sending the answers asks for no login and tries
// no post: the answers go into the desktop file, and one word says so.
TEST_F(TAnalysisRunTest, SendingWithoutADataServerSaysOnceWhereTheAnswersWent)
{
    Start();
    OpenFirstQuestion();
    ClickItem(Find<QListWidget>("lbChoices"), 0);
    ASSERT_TRUE(WaitUntil([&] { return Analysis().GetHasData(); }));
    QTest::mouseClick(Find<QToolButton>("btnAnalysisActions"), Qt::LeftButton);
    bool loginAsked = false;
    fBoxes.AnswerDialog([&loginAsked](QWidget& aDialog) {
        loginAsked = true;
        QMetaObject::invokeMethod(&aDialog, "reject");
    });
    const QString desktopFile = TKvDataPost(fWindow->App()).DesktopFileName();
    ClickLink(Panel("htmlAnalysisMenu"), QStringLiteral("SendAnalysisData()"));
    // The data post's own words reach the program's message handler.
    ASSERT_TRUE(WaitUntil([&] { return !fAppMessages.isEmpty(); }));
    EXPECT_FALSE(loginAsked);
    EXPECT_TRUE(QFile::exists(desktopFile)) << "the first word is the last: the file is there";
    EXPECT_EQ(std::exchange(fAppMessages, {}),
              QStringList{"No data server is set up, so your answers were not sent. They are kept in a text file on your desktop."});
    EXPECT_TRUE(fBoxes.TakeTexts().isEmpty());
    QFile file(desktopFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral("e-mail this file to"))) << "no empty address";
    EXPECT_TRUE(text.startsWith(QStringLiteral("The answers below could not be sent."))) << text.left(80).toStdString();
    EXPECT_EQ(UserSetting(QStringLiteral("session.reported")), QStringLiteral("0"));
}

// Links that name no document, want results before there are any, or bring
// back answers never saved say so and change nothing.
TEST_F(TAnalysisRunTest, LinksThatCannotBeCarriedOutSaySo)
{
    const QString links = QStringLiteral(
        "<p><a id=\"PdfAnalysisResults()\">pdf</a> <a id=\"ShowDocument(''missing.html'')\">doc</a>"
        " <a id=\"LoadAnalysisData()\">load</a> <a id=\"Jump()\">jump</a> <a id=\"LogIn()\">log in</a></p>");
    Start(ChangedContent(QStringLiteral("UPDATE appsettings SET appsetting = appsetting || '%1' WHERE id = 'page.help';").arg(links)));
    auto* tabs = Find<QTabWidget>("tabsMain");
    THtmlPanel* help = Panel("htmlHelp");
    ClickTab(tabs, Find<QWidget>("tabMainHelp"));
    ASSERT_TRUE(WaitForPage(help, QStringLiteral("Jump()")));
    int shown = 0;
    for (const char* id : {"PdfAnalysisResults()", "ShowDocument('missing.html')", "Jump()", "LogIn()"}) {
        ClickLink(help, QString::fromLatin1(id));
        ++shown;
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() == shown; })) << id;
    }
    EXPECT_EQ(fBoxes.TakeTexts(), (QStringList{"Start a check first: there are no results yet.",
                                               "The library holds no document \"missing.html\".",
                                               "URL \"Jump()\" not handled.",
                                               "No data server is set up, so there is nothing to log in to."}));

    ClickTab(tabs, Find<QWidget>("tabMainHome"));
    OpenFirstQuestion();
    ClickItem(Find<QListWidget>("lbChoices"), 0);
    DSimpleVarNode* answered = Question();
    ASSERT_TRUE(WaitUntil([&] { return Question() != answered; }));
    ClickTab(tabs, Find<QWidget>("tabMainHelp"));
    ClickLink(help, QStringLiteral("LoadAnalysisData()"));
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
    EXPECT_EQ(fBoxes.TakeTexts(), QStringList{"There are no saved answers to bring back."});
    EXPECT_TRUE(answered->HasData()) << "nothing saved clears nothing";
}

// Asking the skipped questions again from the actions page takes the user
// to the first of them, and the answer leads on to the next one skipped.
TEST_F(TAnalysisRunTest, AskingTheSkippedQuestionsAgainOpensTheFirstOfThem)
{
    Start();
    OpenFirstQuestion();
    auto* choices = Find<QListWidget>("lbChoices");
    QList<DSimpleVarNode*> skipped;
    for (int turn = 0; turn < 3; ++turn) {
        DSimpleVarNode* topic = Question();
        const bool skip = turn != 1;
        if (skip)
            skipped << topic;
        ClickItem(choices, skip ? choices->count() - 1 : 0);
        ASSERT_TRUE(WaitUntil([&] { return Question() != topic; }));
        ASSERT_TRUE(WaitForQuestion());
    }
    QTest::mouseClick(Find<QToolButton>("btnAnalysisActions"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Page() == TformMain::cPageMenu; }));
    fBoxes.TakeTexts();
    ClickLink(Panel("htmlAnalysisMenu"), QStringLiteral("UnSkipAnalysis()"));
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
    EXPECT_EQ(fBoxes.TakeTexts(), QStringList{"The questions you skipped in this check will be asked again."});
    EXPECT_EQ(Page(), TformMain::cPageData);
    EXPECT_EQ(Question(), skipped[0]);
    ASSERT_TRUE(WaitForQuestion());
    auto* forward = Find<QToolButton>("btnAnalysisNext");
    EXPECT_TRUE(WaitUntil([&] { return forward->isEnabled(); }));

    ClickItem(choices, 0);
    EXPECT_TRUE(WaitUntil([&] { return Question() == skipped[1]; }));
    EXPECT_TRUE(skipped[0]->HasData());
}

// Qt's own dialogs speak the language shown, as the program's words do.
TEST_F(TAnalysisRunTest, TheSaveAndPrintDialogsSpeakTheLanguageShown)
{
    Start();
    struct TCase {
        const char* code;
        QStringList save;
        QStringList print;
    };
    const TCase cases[] = {
        {"en", {"Save As", "Save", "Cancel"}, {"Print", "Cancel"}},
        {"de", {"Speichern unter", "Speichern", "Abbrechen"}, {"Drucken", "Abbrechen"}},
        {"he", {"שמירה בשם", "שמור", "ביטול"}, {"הדפס", "ביטול"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.code);
        if (fWindow->App().LangCode() != QLatin1String(c.code)) {
            ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
            SwitchLanguage(QString::fromLatin1(c.code));
        }
        RunEnergyCheck();
        QStringList save;
        ActionWithDialog(QStringLiteral("PdfAnalysisResults()"), [&save](QWidget& aDialog) {
            save = DialogWords(aDialog);
            QMetaObject::invokeMethod(&aDialog, "reject");
        });
        QStringList print;
        ActionWithDialog(QStringLiteral("PrintAnalysisResults()"), [&print](QWidget& aDialog) {
            print = DialogWords(aDialog);
            QMetaObject::invokeMethod(&aDialog, "reject");
        });
        for (const QString& word : c.save)
            EXPECT_TRUE(save.contains(word)) << word.toStdString() << " in " << save.join(u'|').toStdString();
        for (const QString& word : c.print)
            EXPECT_TRUE(print.contains(word)) << word.toStdString() << " in " << print.join(u'|').toStdString();
        EXPECT_TRUE(fBoxes.TakeTexts().isEmpty()) << "cancelled, nothing to say";
    }
}

// A PDF that cannot be written is said so in the language shown, and a
// Hebrew box shows the file's path left to right.
TEST_F(TAnalysisRunTest, APdfThatCannotBeWrittenIsReportedInTheLanguageShown)
{
    Start();
    const QString missing = QDir::toNativeSeparators(fFiles.File(QStringLiteral("no folder/results.pdf")));
    struct TCase {
        const char* code;
        const char* start;
        const char* end;
    };
    for (const TCase& c : {TCase{"de", "Die PDF-Datei „", "“ konnte nicht geschrieben werden."},
                           TCase{"he", "לא ניתן היה לכתוב את קובץ ה-PDF \"", "\"."}}) {
        SCOPED_TRACE(c.code);
        ClickTab(Find<QTabWidget>("tabsMain"), Find<QWidget>("tabMainHome"));
        SwitchLanguage(QString::fromLatin1(c.code));
        RunEnergyCheck();
        fBoxes.TakeTexts();
        ActionWithDialog(QStringLiteral("PdfAnalysisResults()"), [missing](QWidget& aDialog) {
            auto* dialog = qobject_cast<QFileDialog*>(&aDialog);
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(missing);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
        const QStringList said = fBoxes.TakeTexts();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(QString::fromUtf8(c.start)) && said[0].endsWith(QString::fromUtf8(c.end)))
            << said[0].toStdString();
        EXPECT_TRUE(PathReadsLeftToRight(said[0], missing)) << said[0].toStdString();
        EXPECT_FALSE(QFile::exists(missing));
    }
}

// In Hebrew the path in "PDF saved" keeps its order, however its folders
// and name mix letters, digits and signs.
TEST_F(TAnalysisRunTest, InHebrewThePathOfTheSavedPdfReadsLeftToRight)
{
    Start();
    SwitchLanguage(QStringLiteral("he"));
    RunEnergyCheck();
    QDir(fFiles.Path()).mkpath(QStringLiteral("2024 תוצאות"));
    const QString pdf = fFiles.File(QStringLiteral("2024 תוצאות/my results_2.pdf"));
    QString said;
    SaveResultsAsPdf(pdf, &said);
    EXPECT_TRUE(PathReadsLeftToRight(said, QDir::toNativeSeparators(pdf))) << said.toStdString();
}

// Printing to a file and saving as PDF use one paper: the usual one where
// the user lives.
TEST_F(TAnalysisRunTest, PrintingToAFileAndSavingAsPdfUseThePaperOfTheUsersLocale)
{
    const QLocale saved;
    const auto restore = qScopeGuard([&saved] { QLocale::setDefault(saved); });
    struct TCase {
        const char* locale;
        double width;
        double height;
    };
    for (const TCase& c : {TCase{"de_DE", 595.28, 841.89}, TCase{"en_US", 612, 792}}) {
        SCOPED_TRACE(c.locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        Start();
        RunEnergyCheck();
        const QString printed = fFiles.File(QStringLiteral("printed-%1.pdf").arg(QLatin1String(c.locale)));
        PrintResultsToFile(printed);
        const QString pdf = fFiles.File(QStringLiteral("saved-%1.pdf").arg(QLatin1String(c.locale)));
        SaveResultsAsPdf(pdf);
        for (const QString& file : {printed, pdf}) {
            SCOPED_TRACE(file.toStdString());
            const QJsonObject facts = PdfFacts(file);
            const QJsonArray pageSize = facts[QStringLiteral("page_size")].toArray();
            EXPECT_NEAR(pageSize[0].toDouble(), c.width, 0.5);
            EXPECT_NEAR(pageSize[1].toDouble(), c.height, 0.5);
            EXPECT_TRUE(facts[QStringLiteral("text")].toString().contains(QStringLiteral("How the result is made")));
            EXPECT_FALSE(facts[QStringLiteral("text")].toString().contains(QStringLiteral("Save as PDF")))
                << "links stay off paper";
        }
        Quit();
    }
}

}  // namespace
