#pragma once
// TformMain: the program's main window and the owner of the application
// object. Its tabs at the bottom hold the home page, the analysis area, the
// document library, the help and options pages and, when the content names
// one, an external web page. The analysis area has a drawer beside it (the
// analysis chooser, the question navigation list, the introduction, results
// and actions buttons) and four pages: introduction, question (an HTML panel
// beside the answer choices and the answer field), results and actions.
//
// Content pages act on the window through link commands (TLinkCommands);
// every image a page asks for comes from TPageImages. Work that must wait
// for a quiet moment (the first initialisation, a language change asked for
// by a page, the move to the next question after a click) runs at the next
// idle moment. Every change of the user's answers reaches the user database
// a moment after it is made, off the way from a click to the next question,
// with the stamps of the click; while another program holds the file, the
// write is tried again now and then, and the user is told once. Closing the
// window keeps the answers once more, then frees the application object,
// which writes them.
//
// The operations are spread over files by concern: uMainComponents.cpp (the
// widgets), uMain.cpp (start-up, idle work, language, content, tabs, size,
// actions, message boxes, shutdown), uMainAnalysis.cpp (analysis pages and
// answer entry), uMainLinkCommands.cpp, uMainDocuments.cpp,
// uMainPrinting.cpp and uMainSending.cpp.
//
// No exception leaves a slot or event handler: each is caught there, logged
// and shown in an error box.

#include "app/ui/uCaptions.h"
#include "app/ui/uIndicatorImages.h"
#include "app/ui/uLinkCommands.h"
#include "app/uKVEng_App.h"
#include "foundation/ZorvExceptions.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMargins>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DKalvorinAnalysis;
class DSimpleVarNode;
class QAction;
class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QListWidgetItem;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolButton;
class QTranslator;
class QTreeWidget;
class QTreeWidgetItem;
class TAnalysisNavigationModel;
class TChoiceList;
class TExternalWebView;
class THtmlPanel;
class TIdleWork;
class TMessageText;
enum class TMessageKind;
class TPageImages;
class TSingleInstance;

enum class TDeviceSize { Large, Tablet, Phone };

// The user chose not to start, or was told why the program cannot: it ends
// without a further word.
class EStartDeclined : public Exception {
public:
    using Exception::Exception;
};

// A copy of the program is open for this user already and brought its window
// forward: this start ends without a word.
class EAlreadyOpen : public Exception {
public:
    using Exception::Exception;
};

class TformMain : public QMainWindow {
    Q_OBJECT

public:
    // Analysis pages, by index.
    enum TAnalysisPage { cPageIntro = 0, cPageData = 1, cPageResults = 2, cPageMenu = 3 };

    // Opens the application on the content database (raises when it cannot
    // be opened), sizes the window and shows the splash page; the rest waits
    // for the first idle moment. A user database that cannot be used is put
    // aside for a new one when the user agrees (EStartDeclined otherwise).
    // When a copy of the program is open for the user already, it is asked
    // to bring its window forward (EAlreadyOpen), or, when it does not
    // answer, the user is told so (EStartDeclined).
    explicit TformMain(const QString& aContentFileName = DKalvorinApp::DefaultContentFileName(),
                       QWidget* aParent = nullptr);
    // Saves the answers for the next start, then frees the application.
    ~TformMain() override;

    // How long a change of the answers waits to be written: long enough for
    // the next question's page to be up first, and for the changes of a
    // burst to go in one write.
    static constexpr int cSessionSaveDelayMs = 250;
    // How often a write that another program's lock held back is tried again.
    static constexpr int cHeldRetryMs = 500;
    // How long another program holds the user database before the user is
    // told: a reader's moment is no news.
    static constexpr int cHeldToldAfterMs = 1000;

    // Writes the answers for the next start now, with everything else kept
    // for the user database, waiting aLockWaitMs at most for another
    // program's lock; false while that lock still holds them back. The
    // answers only once the last session's are restored, which must not be
    // replaced by none.
    bool SaveSession(int aLockWaitMs = 0);

    DKalvorinApp& App() { return *fApp; }
    bool Inited() const { return fInited; }

    // Start-up, idle work, language and content (uMain.cpp)
    void Init();
    void DoAppIdle();
    // Switches the language at the next idle moment; the last code asked
    // for before then wins.
    void InitLanguageChange(const QString& aLangCode);
    void ChangeLanguage(const QString& aLangCode);
    void UpdateContent();
    void EndContentUpdate(QList<THtmlPanel*> aPanels);
    void actionsMainUpdate();
    void ShowMainTab(TMainTab aTab);

    // Message boxes; empty texts show nothing (Confirm asks its default text).
    // Forgets the user's settings and answers, those in memory too, which
    // closing would otherwise save again; says so.
    void ForgetUserSettings();

    bool Confirm(const QString& aMsg);
    void Inform(const QString& aMsg);
    void Warn(const QString& aMsg);
    void DefineThis(const QString& aTerm);

    // Link commands (uMainLinkCommands.cpp)
    void htmlUrlClick(const QString& anElementId);

    // Analysis pages and answer entry (uMainAnalysis.cpp)
    void RunAnalysis(const QString& anId);
    void UpdateAnalysis();
    void UpdateAnalysisIntroPage();
    void UpdateAnalysisDataPage();
    void UpdateAnalysisResultsPage();
    void UpdateAnalysisNavigation();
    void ChangeAnalysisTopic(DSimpleVarNode* aTopic);
    void NextAnalysisPage();
    void PrevAnalysisPage();
    void DelayedNextAnalysisPage();
    // Asks the current analysis's skipped questions again, from the first
    // of them on, which opens.
    void UnSkipCurrentAnalysis();
    void SaveAnalysisData();
    // False when nothing was loaded: nothing saved (said so), or unreadable.
    bool LoadAnalysisData();

    // Document library (uMainDocuments.cpp)
    void UpdateDocumentTree();
    void ShowDocument(const QString& anId);

    // Printing and PDF (uMainPrinting.cpp); failures raise.
    void PrintAnalysisResults();
    void PdfAnalysisResults();
    // Renders the results page of any analysis, freshly made, into a PDF
    // file; the file is complete when this returns.
    void SaveAnalysisResultsToPDF(DKalvorinAnalysis* aAnalysis, const QString& aFileName);
    // The user's paper size setting ("A4", "Letter"; empty for the locale's).
    QString PageSizeSetting();

    // Sending the answers (uMainSending.cpp); true on success.
    bool Login();
    bool SendAnalysisData();

protected:
    // The first show fits the window to its screen with the frame known by
    // then; a window manager reports the frame only after the window is
    // shown (a move or a resize follows), and a window may move to another
    // screen: each fits it again.
    void showEvent(QShowEvent* anEvent) override;
    void moveEvent(QMoveEvent* anEvent) override;
    void resizeEvent(QResizeEvent* anEvent) override;
    // A close by the user saves before the window goes (SaveBeforeClose).
    void closeEvent(QCloseEvent* anEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
    // Tab and Shift+Tab go through the controls in reading order.
    bool focusNextPrevChild(bool aNext) override;

private:
    // The widgets (uMainComponents.cpp)
    void CreateComponents();
    QWidget* CreateAnalysisTab();
    QWidget* CreateAnalysisDrawer();
    QWidget* CreateDataPage();
    QWidget* CreateExternalTab();
    THtmlPanel* CreateHtmlPanel(const QString& aName);
    QAction* CreateAction(const QString& aName, const std::function<void()>& aExecute);
    void ConnectHandlers();
    // Every control that Tab reaches, in reading order: the drawer, the
    // analysis's tool bar, the pages with their answer entry and the
    // choices' information buttons, the external web tab's tools, and the
    // main tabs last. Those not shown are passed by.
    QList<QWidget*> TabStops() const;
    // The window's own captions, which the content's translation tables translate.
    void RegisterCaptions();

    std::unique_ptr<DKalvorinApp> OpenApplication(const QString& aContentFileName);
    // Asks the copy already open to show itself; tells the user when it does
    // not answer. Returns when that copy has closed meanwhile, and this start
    // holds the lock.
    void DeferToOpenCopy(const QString& aContentFileName);
    // Asks the user whether to start on a new user database instead, and
    // opens the application on it: in memory when the file cannot be moved
    // aside.
    std::unique_ptr<DKalvorinApp> OfferNewUserDb(const EKvUserDbError& anError, const QString& aContentFileName);
    void ShowForSecondStart();
    // Says once for each way the user database stops being saved that what
    // the user changes is not kept.
    void WarnWhenUnsaved();
    // Says once that another program holds the user database, once it has
    // held it for cHeldToldAfterMs.
    void WarnWhenHeld();
    // Says once that the content's file changed or is damaged, once a read
    // found it so.
    void WarnWhenContentChanged();
    // A message box of aKind whose words quote the user database's path as %1.
    void TellAboutUserDb(TMessageKind aKind, const QString& aWords);
    // The answers changed (a value, a skip, an ignore), or a stamp is kept:
    // SaveChanges writes them within cSessionSaveDelayMs, once for every
    // change made until then.
    void ScheduleSessionSave();
    // Something is kept for the user database: written with the answers'
    // next write, or, where another program's lock held it back, tried
    // again every cHeldRetryMs.
    void ScheduleKeptWrite();
    // The delayed write: the answers when they changed, with everything
    // else kept for the user database.
    void SaveChanges();
    // Saves the session, waiting for another program's lock as the end
    // does; what that lock still holds back then, the user may wait for
    // longer or lose. A signal that ends the program meanwhile leaves it to
    // the end, as always.
    void SaveBeforeClose();
    // Says why the web documents cannot be shown, when they cannot.
    void WarnWhenNoWebFolder();
    // Runs a handler's work; an exception is logged and shown, never passed on.
    void Guarded(const std::function<void()>& aWork);
    // Logs a failure and shows it in an error box.
    void ReportFailure(const QString& aLogMessage, const TMessageText& aText);
    // Logs a failure as an exception; a failure to log is passed over.
    void LogFailure(const QString& aMessage);
    QIcon IconOf(const QString& anId);
    QImage IconImage(const QString& anId, double aScale);
    THtmlPanel* Panel(const char* aPageKey) const;
    DKalvorinAnalysis* CurrentAnalysis() const;
    DSimpleVarNode* CurrentTopic() const;
    int AnalysisPage() const;
    void ShowAnalysisPage(int aPage);
    void SetTabIcons();
    void SetCaptions();
    // Qt's own texts (file and print dialogs) in the language of the culture.
    void LoadQtTranslations(const QString& aCultureName);
    void FillAnalysisChooser(const QString& aCurrentId);
    void ApplyStyleSheets(const QString& aCss);
    void RequestIdle();

    // Handlers (uMain.cpp)
    void tabsMainChange(int anIndex);
    void FormResize();
    // Makes the window, frame and all, lie within the available area of its
    // screen: smaller where it is larger, its contents' smallest size
    // yielding to a screen too small for it, and moved where it lies
    // outside. A maximized or full-screen window is the window manager's.
    void FitToScreen();
    // Fits it again when its frame is not the one of the last fit; the
    // user's own moves and resizes leave the frame as it was.
    void FitWhenFrameChanged();
    void SaveWindowSize();
    void EnableTab(QWidget* aTab, bool anEnabled);
    void browserTabMainExternalDidFinishLoad();

    // Handlers (uMainAnalysis.cpp)
    void tabsAnalysisChange(int anIndex);
    void cbAnalysisChooserChange(int anIndex);
    // The current item of the navigation list moved (arrow keys, a click).
    void lvAnalysisNavigationChange(const QModelIndex& anIndex);
    void lvAnalysisNavigationItemClick(const QModelIndex& anIndex);
    // The list shows the focus on its current row: before a question is
    // open, the first row becomes current without opening it.
    void lvAnalysisNavigationFocusIn();
    bool QuestionShown() const;
    void lbChoicesItemClick(QListWidgetItem* anItem);
    void lbChoicesChoiceClick(QListWidgetItem* anItem);
    void lbChoicesSkipClick();
    void SkipCurrentTopic();
    void btnChoiceInfoClick(QListWidgetItem* anItem);
    void editChoiceChange();
    void editChoiceChangeTracking();
    void SetAnswerField(const QString& aText);
    void ShowTakenAnswer();
    void editChoiceReturnPressed();
    void AddChoice(int aChoiceIndex, bool aSelected);
    void AddSkip(bool aSkipped);
    void actionDataClearExecute();
    void actionDataRevertExecute();
    void actionDataIgnoreExecute(bool aPressed);
    void actionDataSkipExecute();
    void ShowIndicatorStates();

    // Handlers (uMainDocuments.cpp)
    void tvDocumentsItemClick(QTreeWidgetItem* anItem);
    // Enter, Space and the keypad's Enter open the current document, or
    // open or close the current folder; true when the key was one of them.
    bool tvDocumentsKeyPress(const QKeyEvent& anEvent);
    void ShowHtmlDocument(const QString& anId);

    bool fInited = false;
    // The last session's answers were restored, so closing may replace them.
    bool fSessionRestored = false;
    // Released after the application object has closed the user database.
    std::unique_ptr<TSingleInstance> fInstance;
    std::unique_ptr<DKalvorinApp> fApp;
    TKvUserDb::TState fUserDbStateShown = TKvUserDb::TState::Saved;
    bool fUserDbHeldShown = false;
    bool fContentChangeShown = false;
    std::unique_ptr<TPageImages> fPageImages;
    bool fChangingAnalysisPage = false;
    // The program itself moves the navigation list to the open question.
    bool fOpeningTopic = false;
    TDeviceSize fDeviceSize = TDeviceSize::Large;
    bool fOptionAllowIgnore = false;
    bool fMoveToNextAnalysisPagePending = false;
    QString fPendingLangCode;
    QString fMostRecentChoice;
    bool fUsingRtlLanguage = false;
    QString fRtlAttribute;
    int fPreviousActiveMainTab = -1;
    QString cDevice = QStringLiteral("desktop");
    const QString cPlatform = QStringLiteral("win");
    TIdleWork* fIdle = nullptr;
    QTimer* fSizeSave;
    QTimer* fSessionSave;
    // The frame around the window at its last fit; none before the first show.
    std::optional<QMargins> fFittedFrame;
    TCaptionTranslator fCaptions;
    std::unique_ptr<QTranslator> fQtTranslator;

    QTabWidget* tabsMain;
    QWidget* tabMainHome;
    QWidget* tabMainAnalysis;
    QWidget* tabMainDocs;
    QWidget* tabMainHelp;
    QWidget* tabMainOptions;
    QWidget* tabMainExternal;
    THtmlPanel* htmlHome;
    THtmlPanel* htmlHelp;
    THtmlPanel* htmlOptions;
    THtmlPanel* htmlAnalysisIntro;
    THtmlPanel* htmlAnalysisQuestion;
    THtmlPanel* htmlAnalysisResults;
    THtmlPanel* htmlAnalysisMenu;
    QWidget* mvAnalysisMenu;
    QComboBox* cbAnalysisChooser;
    QListView* lvAnalysisNavigation;
    TAnalysisNavigationModel* fNavigation;
    QToolButton* btnInfo;
    QToolButton* btnResults;
    QToolButton* btnAnalysisActions;
    QToolButton* btnMenu;
    QToolButton* btnAnalysisPrev;
    QToolButton* btnAnalysisNext;
    QLabel* labelAnalysis;
    QStackedWidget* tabsAnalysis;
    QWidget* layoutDataPage;
    QSplitter* splitterDataPage;
    TChoiceList* lbChoices;
    QLineEdit* editChoice;
    // Says beside the answer field why a typed text does not count.
    QLabel* lblAnswerMessage;
    QToolButton* btnRevert;
    QToolButton* btnClear;
    QToolButton* btnIgnore;
    QToolButton* btnSkip;
    QTreeWidget* tvDocuments;
    TExternalWebView* browserTabMainExternal;
    QToolButton* btnBrowserHome;
    QToolButton* btnBrowserBack;
    QToolButton* btnBrowserForward;

    QAction* actionAnalysisPreviousPage;
    QAction* actionAnalysisNextPage;
    QAction* actionAnalysisIntroPage;
    QAction* actionAnalysisResultsPage;
    QAction* actionAnalysisMenu;
    QAction* actionDataClear;
    QAction* actionDataIgnore;
    QAction* actionDataRevert;
    QAction* actionDataSkip;
    QAction* actionBrowserHome;
    QAction* actionBrowserBack;
    QAction* actionBrowserForward;
};

// The main window while it exists; the data post renders its PDF through it.
extern TformMain* formMain;
