#pragma once
// The main window's tests drive it as a user would: they click links in its
// pages, choices in its lists, buttons and tabs, type in the answer field,
// and answer its message boxes and dialogs when they open. Each test runs in
// a fresh home folder, so the user database starts empty; the content is the
// demo content, or a copy of it changed with the sqlite3 command line.

#include "app/ui/uHtmlPanel.h"
#include "app/ui/uMain.h"
#include "app/uKVEng_Analysis.h"
#include "tests/foundation/TempUserFolders.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WebTestTools.h"

#include <QJsonObject>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class QAbstractItemView;
class QListWidget;
class QTabWidget;
class QTextLayout;

// Answers modal windows the moment they open: a message box gets the answer
// queued for it (Yes or No for a confirmation, the first or the second of
// two answers of their own, OK otherwise) and its text is kept; another
// dialog gets the handler queued for it.
class TModalAnswerer : public QObject {
public:
    TModalAnswerer();

    // aBefore runs as the box is answered, before the button is clicked.
    void AnswerConfirmation(bool aYes, std::function<void()> aBefore = {})
    {
        fConfirmations.append({aYes, std::move(aBefore)});
    }
    void AnswerDialog(std::function<void(QWidget&)> aHandler) { fDialogs.append(std::move(aHandler)); }
    // The texts of the boxes shown since the last call.
    QStringList TakeTexts() { return std::exchange(fTexts, {}); }
    int TextsShown() const { return int(fTexts.size()); }
    int DialogsPending() const { return int(fDialogs.size()); }

private:
    void Answer();

    QTimer fTimer;
    struct TConfirmation {
        bool yes;
        std::function<void()> before;
    };
    QList<TConfirmation> fConfirmations;
    QList<std::function<void(QWidget&)>> fDialogs;
    QStringList fTexts;
};

class TMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program on a content and waits until its home page shows.
    TformMain& Start(const QString& aContent = QStringLiteral(QUENLAR_DEMO_CONTENT));
    // Closes the window as the user does; the program ends with it.
    void Quit();
    // A copy of the demo content, changed by aSql.
    QString ChangedContent(const QString& aSql);

    template <class T>
    T* Find(const char* aName) const
    {
        T* found = fWindow->findChild<T*>(QString::fromLatin1(aName));
        EXPECT_NE(found, nullptr) << aName;
        return found;
    }
    THtmlPanel* Panel(const char* aName) const { return Find<THtmlPanel>(aName); }

    // Clicks a link of a page by its id, scrolled into view first.
    void ClickLink(THtmlPanel* aPanel, const QString& anId);
    // Waits until the panel has loaded a page whose HTML holds aText.
    bool WaitForPage(THtmlPanel* aPanel, const QString& aText);
    // Waits until the window has settled: no box is open, every page has
    // loaded and no work waits for the next idle moment. What a user's last
    // step would still bring has come by then.
    bool WaitUntilSettled();
    void ClickTab(QTabWidget* aTabs, QWidget* aTab);
    // Clicks the middle of a row of a list, scrolled into view first.
    void ClickItem(QAbstractItemView* aList, int aRow);
    // The widget that has the keyboard focus of the active window.
    QWidget* KeyboardFocus();
    // That widget once it can take keys: the page of a panel that holds it
    // has loaded.
    QWidget* KeyTarget();
    // Types a text of any script into the widget that has the keyboard focus.
    void TypeText(const QString& aText);
    // Sends a key to the widget that has the keyboard focus.
    void PressKey(Qt::Key aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    // The data topic of the energy check shown by that name.
    DSimpleVarNode* Topic(const QString& aName) const;
    // The tab texts of the main tabs, in order.
    QStringList TabTexts() const;

    // The check of the demo content from its home page link; its
    // introduction shows.
    void RunEnergyCheck();
    // The energy check's first question, shown.
    void OpenFirstQuestion();
    DKalvorinAnalysis& Analysis() const { return *fWindow->App().CurrentAnalysis(); }
    DSimpleVarNode* Question() const { return Analysis().CurrentDataTopic(); }
    // The analysis page shown (TformMain::TAnalysisPage).
    int Page() const;
    // Waits until the page of the open question is shown.
    bool WaitForQuestion();
    // Opens a question of the current check with a click in the question list.
    void OpenQuestion(DSimpleVarNode* aTopic);
    // Clicks a command of the actions page, answering the dialog it opens
    // with aAnswer.
    void ActionWithDialog(const QString& aCommand, std::function<void(QWidget&)> aAnswer);
    // A query on the user database through the sqlite3 command line.
    QString UserDb(const QString& aSql) const;
    QString UserSetting(const QString& anId) const;

    TTempUserFolders fFolders;
    TTempDir fFiles;
    TModalAnswerer fBoxes;
    // The application's own messages (failed media, script errors).
    QStringList fAppMessages;
    std::unique_ptr<TformMain> fWindow;
};

// What poppler's tools read in a PDF file (see tests/oracles/pdf_facts.py).
QJsonObject PdfFacts(const QString& aFile);

// Lays aLayout out as one line of unbounded width, from right to left as the
// window lays out Hebrew.
void LayOutRightToLeft(QTextLayout& aLayout);

// Whether a file path quoted in aText keeps its order when the text is laid
// out from right to left, as the program's boxes in Hebrew lay it out: its
// folders, separators and name follow each other from left to right (a
// Hebrew name runs from right to left within its own place).
bool PathReadsLeftToRight(const QString& aText, const QString& aPath);
