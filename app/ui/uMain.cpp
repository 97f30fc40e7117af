// The main window's start-up, idle work, language change, content pages,
// tabs, size, actions, message boxes and shutdown.

#include "app/ui/uMain.h"

#include "app/KvContentDb.h"
#include "app/KvMessageBox.h"
#include "app/KvStartLanguage.h"
#include "app/ui/uAnalysisNavigation.h"
#include "app/ui/uCaptions.h"
#include "app/ui/uExternalWebView.h"
#include "app/ui/uHtmlPanel.h"
#include "app/ui/uIdleWork.h"
#include "app/ui/uMainContent.h"
#include "app/ui/uMessageBoxes.h"
#include "app/ui/uPageImages.h"
#include "app/ui/uSingleInstance.h"
#include "app/uKVEng_Analysis.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <utility>

TformMain* formMain = nullptr;

namespace {

// Window sizes are written once the user has stopped resizing for this long.
constexpr int cSizeSaveDelayMs = 500;
// How long a language change waits for the splash page to show.
constexpr int cSplashWaitMs = 2000;
// How long pages out of sight wait for the page in sight before they load.
constexpr int cHiddenPagesWaitMs = 2000;

// The panels' page keys, as "css.excluded_pages" names them.
const char* const kPageKeys[] = {"page.home",           "page.help",              "page.options",
                                 "page.analysis.intro", "page.analysis.question", "page.analysis.results",
                                 "page.analysis.menu"};

// The program's own texts in the language the user chose last, before the
// application has opened the user's database.
void ApplyStartLanguage(const QString& aContentFileName)
{
    if (const std::optional<TKvInstalledLanguage> language =
            TKvStartLanguage::Apply(aContentFileName, DKalvorinApp::UserDbFileName()))
        QApplication::setLayoutDirection(language->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

std::optional<qint32> SavedSize(DKalvorinApp& anApp, const QString& anId)
{
    if (anApp.GetUserSetting(anId).isEmpty())
        return std::nullopt;
    try {
        return anApp.GetUserSettingAsInt(anId);
    } catch (const EConvertError&) {
        // A size that cannot be read is no reason not to start.
        return std::nullopt;
    }
}

// Said whenever the user database lives in memory from the start.
QString NotKeptMessage()
{
    return Caption(QStringLiteral("TformMain.msgUserDbNotKept"),
                   QStringLiteral("You can go on, but nothing you change is kept when you close the program."));
}

// What the user is asked when another program still holds back what
// closing was to write, aNotWritten answers among it; %1 is the file.
QString HeldAtCloseWords(int aNotWritten)
{
    const QString what =
        aNotWritten > 0 ? Caption(QStringLiteral("TformMain.msgUserDbAnswersNotWritten"),
                                  QStringLiteral("Answers not written to it yet: %2."))
                              .replace(QStringLiteral("%2"), TZorvMathUtils::FloatToStr(aNotWritten))
                        : Caption(QStringLiteral("TformMain.msgUserDbSettingsNotWritten"),
                                  QStringLiteral("Your latest settings are not written to it yet."));
    return Caption(QStringLiteral("TformMain.msgUserDbHeldAtClose"),
                   QStringLiteral("Another program still holds the file \"%1\", which keeps your settings and answers.")) +
           u' ' + what + u' ' +
           Caption(QStringLiteral("TformMain.msgUserDbWaitOrLose"),
                   QStringLiteral("Wait longer for that program to let go of it, or close and lose them?"));
}

}  // namespace

TformMain::TformMain(const QString& aContentFileName, QWidget* aParent) : QMainWindow(aParent)
{
    setObjectName(QStringLiteral("formMain"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    fApp = OpenApplication(aContentFileName);
    fSessionSave = new QTimer(this);
    fSessionSave->setSingleShot(true);
    connect(fSessionSave, &QTimer::timeout, this, [this] { Guarded([this] { SaveChanges(); }); });
    // A failed write is told at the next idle moment, never in the middle of the work that wrote.
    fApp->OnUserDbWriteFailed([this] { RequestIdle(); });
    fApp->OnUserSettingsKept([this] { ScheduleKeptWrite(); });
    fApp->OnContentChanged([this] {
        TKvMessageBox::SetQuiet(true);
        RequestIdle();
    });
    // What another program's lock held back while the application opened.
    if (fApp->UserDbHeldForMs() > 0)
        ScheduleKeptWrite();
    fPageImages = std::make_unique<TPageImages>(TPageImages::TSources{
        [this](const QString& anId) { return fApp->GetImage(anId); },
        [this](const QString& anIconId) { return IconImage(anIconId, 1); },
        [this](const QString& anEvent, const QString& aMessage) { fApp->Log(anEvent, aMessage); }});
    if (fApp->GetUserSetting(QStringLiteral("font_size_factor")).isEmpty())
        fApp->SetUserSetting(QStringLiteral("font_size_factor"), QStringLiteral("1.0"));

    resize(1000, 700);
    CreateComponents();
    ConnectHandlers();
    RegisterCaptions();
    tabsMain->setCurrentWidget(tabMainHome);
    // A size saved on a larger screen, or designed for one, is no larger
    // than this screen; the frame is taken off once it is known (showEvent).
    const QSize wanted = TMainContent::WindowSize(fApp->GetAppSetting(QStringLiteral("ui.defaults")), cDevice,
                                                  SavedSize(*fApp, QStringLiteral("main_width")),
                                                  SavedSize(*fApp, QStringLiteral("main_height")), size());
    resize(wanted.boundedTo(screen()->availableGeometry().size()));

    htmlHome->BeginUpdate();
    htmlHome->SetCss(fApp->GetCSS());
    htmlHome->SetHtml(fApp->Parse(fApp->GetAppSetting(QStringLiteral("page.splash"))));
    htmlHome->EndUpdate();

    fSizeSave = new QTimer(this);
    fSizeSave->setSingleShot(true);
    fSizeSave->setInterval(cSizeSaveDelayMs);
    connect(fSizeSave, &QTimer::timeout, this, [this] { Guarded([this] { SaveWindowSize(); }); });
    // A logout asks to save before the session ends.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this] { Guarded([this] { SaveSession(TKvUserDb::cCloseLockWaitMs); }); });
    fIdle = new TIdleWork([this] { DoAppIdle(); }, this);
    fIdle->Request();
    // Actions follow the window's state whenever the event loop is about to
    // wait, and a change of the answers, whatever made it, is to be saved.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TformMain::actionsMainUpdate);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, [this] {
        if (fSessionRestored && fApp->AnswersChanged())
            ScheduleSessionSave();
    });
    connect(fInstance.get(), &TSingleInstance::ShowRequested, this, [this] { Guarded([this] { ShowForSecondStart(); }); });
    fInstance->Listen();
    formMain = this;
}

TformMain::~TformMain()
{
    disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    // The user database's notices reach no window that is going.
    fApp->OnUserDbWriteFailed({});
    fApp->OnUserSettingsKept({});
    fApp->OnContentChanged({});
    TKvMessageBox::SetQuiet(false);
    // An input method hands over the text it still composes in the answer
    // field when the field loses the focus: that answer is taken now, while
    // the field is heard, not while the window's widgets are freed.
    editChoice->clearFocus();
    // The answer field reports leaving it, also while the window is torn down.
    disconnect(editChoice, nullptr, this, nullptr);
    if (formMain == this)
        formMain = nullptr;
    try {
        if (fSizeSave->isActive())
            SaveWindowSize();
        SaveSession();
    } catch (const std::exception& e) {
        try {
            fApp->Log(QStringLiteral("eaten exception"), QStringLiteral("TformMain.FormDestroy: ") + QString::fromUtf8(e.what()));
        } catch (const std::exception&) {
            // Nothing more can be kept; the program still ends normally.
        }
    }
    fApp.reset();
}

std::unique_ptr<DKalvorinApp> TformMain::OpenApplication(const QString& aContentFileName)
{
    fInstance = std::make_unique<TSingleInstance>(DKalvorinApp::UserDbFileName());
    if (fInstance->Second())
        DeferToOpenCopy(aContentFileName);
    try {
        return std::make_unique<DKalvorinApp>(aContentFileName);
    } catch (const EKvUserDbError& e) {
        return OfferNewUserDb(e, aContentFileName);
    }
}

// Messages before the application is open speak the language the user chose last.
void TformMain::DeferToOpenCopy(const QString& aContentFileName)
{
    switch (fInstance->AskFirstToShow()) {
    case TSingleInstance::TAnswer::Shown:
        throw EAlreadyOpen(QStringLiteral("The program is open already."));
    case TSingleInstance::TAnswer::LockTaken:
        // The copy that was open has closed: this start is the one that is open now.
        return;
    case TSingleInstance::TAnswer::NoAnswer:
        break;
    }
    ApplyStartLanguage(aContentFileName);
    const QString message = Caption(QStringLiteral("TformMain.msgAlreadyOpen"),
                                    QStringLiteral("The program is open already, but its window does not answer. Close "
                                                   "it, or end the program, before you start it again."));
    TMessageBoxes::Show(this, TMessageKind::Warning, message);
    throw EStartDeclined(message);
}

std::unique_ptr<DKalvorinApp> TformMain::OfferNewUserDb(const EKvUserDbError& anError, const QString& aContentFileName)
{
    ApplyStartLanguage(aContentFileName);
    const QString aside = TKvUserDb::AsideName(anError.FileName(), QDate::currentDate());
    const QString why =
        anError.Reason() == EKvUserDbError::TReason::OtherLayout
            ? Caption(QStringLiteral("TformMain.msgUserDbOtherLayout"),
                      QStringLiteral("The file \"%1\", which keeps your settings and answers, cannot be used: its "
                                     "tables are another program's, or an older version's."))
            : Caption(QStringLiteral("TformMain.msgUserDbDamaged"),
                      QStringLiteral("The file \"%1\", which keeps your settings and answers, cannot be read: it is "
                                     "damaged or it is not a database."));
    const QString startAnew = Caption(QStringLiteral("TformMain.msgUserDbStartAnew"),
                                      QStringLiteral("Start with a new, empty one? The file is kept beside it as \"%1\"."));
    // The second sentence's %1 is the message's %2.
    const TMessageText question =
        TMessageText::WithPaths(why + QStringLiteral("\n\n") + startAnew.arg(QStringLiteral("%2")),
                                {anError.FileName(), QFileInfo(aside).fileName()});
    if (!TMessageBoxes::Show(this, TMessageKind::Confirmation, question))
        throw EStartDeclined(anError.Message());
    try {
        TKvUserDb::MoveAside(anError.FileName(), aside);
    } catch (const EKvUserDbError&) {
        TMessageBoxes::Show(
            this, TMessageKind::Warning,
            TMessageText::WithPath(Caption(QStringLiteral("TformMain.msgUserDbNotMovedAside"),
                                           QStringLiteral("The file \"%1\" could not be renamed to keep it aside; it "
                                                          "stays as it is, and the program starts with new, empty "
                                                          "settings.")) +
                                       u' ' + NotKeptMessage(),
                                   anError.FileName()));
        auto app = std::make_unique<DKalvorinApp>(aContentFileName, TUserDbPlace::Memory);
        // What the user was just told is not told again at the first idle moment.
        fUserDbStateShown = app->UserDbState();
        return app;
    }
    return std::make_unique<DKalvorinApp>(aContentFileName);
}

void TformMain::ShowForSecondStart()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    fApp->Log(QStringLiteral("app"), QStringLiteral("shown for a second start"));
}

void TformMain::WarnWhenUnsaved()
{
    const TKvUserDb::TState state = fApp->UserDbState();
    if (state == std::exchange(fUserDbStateShown, state))
        return;
    const QString keptBefore =
        Caption(QStringLiteral("TformMain.msgUserDbKeptBefore"),
                QStringLiteral("What was saved before stays in it. You can go on, but nothing you change from now on is "
                               "kept when you close the program."));
    QString words;
    switch (state) {
    case TKvUserDb::TState::Saved:
        return;
    case TKvUserDb::TState::ReadOnly:
        words = Caption(QStringLiteral("TformMain.msgUserDbReadOnly"),
                        QStringLiteral("The file \"%1\", which keeps your settings and answers, cannot be changed: it is "
                                       "read-only or in use.")) +
                u' ' + NotKeptMessage();
        break;
    case TKvUserDb::TState::NotCreated:
        words = Caption(QStringLiteral("TformMain.msgUserDbNotCreated"),
                        QStringLiteral("The file \"%1\", which keeps your settings and answers, cannot be made.")) +
                u' ' + NotKeptMessage();
        break;
    case TKvUserDb::TState::DiskFull:
        words = Caption(QStringLiteral("TformMain.msgUserDbDiskFull"),
                        QStringLiteral("The disk is full: the file \"%1\", which keeps your settings and answers, can "
                                       "no longer be written.")) +
                u' ' + keptBefore;
        break;
    case TKvUserDb::TState::WriteFailed:
        words = Caption(QStringLiteral("TformMain.msgUserDbWriteFailed"),
                        QStringLiteral("The file \"%1\", which keeps your settings and answers, can no longer be "
                                       "written.")) +
                u' ' + keptBefore;
        break;
    case TKvUserDb::TState::FileDeleted:
        words = Caption(QStringLiteral("TformMain.msgUserDbDeleted"),
                        QStringLiteral("The file \"%1\", which kept your settings and answers, was deleted while the "
                                       "program ran: nothing of what was saved in it is left to keep. You can go on, "
                                       "but nothing you change from now on is kept when you close the program."));
        break;
    case TKvUserDb::TState::FileReplaced:
        words = Caption(QStringLiteral("TformMain.msgUserDbReplaced"),
                        QStringLiteral("The file \"%1\", which kept your settings and answers, was replaced by another "
                                       "file while the program ran. The program leaves that file as it is: the next "
                                       "start reads what it holds. You can go on, but nothing you change from now on "
                                       "is kept when you close the program."));
        break;
    }
    TellAboutUserDb(TMessageKind::Warning, words);
}

void TformMain::TellAboutUserDb(TMessageKind aKind, const QString& aWords)
{
    TMessageBoxes::Show(this, aKind, TMessageText::WithPath(aWords, DKalvorinApp::UserDbFileName()));
}

void TformMain::WarnWhenNoWebFolder()
{
    if (!fApp->WebFolder().isEmpty())
        return;
    TMessageBoxes::Show(this, TMessageKind::Warning,
                        TMessageText::WithPaths(Caption(QStringLiteral("TformMain.msgNoWebFolder"),
                                                        QStringLiteral("The web pages of the library cannot be shown: "
                                                                       "neither \"%1\" nor \"%2\" can be written.")),
                                                DKalvorinApp::WebFolderChoices()));
}

void TformMain::WarnWhenHeld()
{
    if (fUserDbHeldShown || fApp->UserDbHeldForMs() < cHeldToldAfterMs)
        return;
    fUserDbHeldShown = true;
    TellAboutUserDb(TMessageKind::Warning,
                    Caption(QStringLiteral("TformMain.msgUserDbHeld"),
                            QStringLiteral("Another program holds the file \"%1\", which keeps your settings and "
                                           "answers. You can go on: your answers are kept, and written to the file as "
                                           "soon as that program lets go of it. Leave this program open until then: "
                                           "answers not yet written when you close it are lost.")));
}

void TformMain::WarnWhenContentChanged()
{
    if (fContentChangeShown || !fApp->ContentChanged())
        return;
    fContentChangeShown = true;
    TMessageBoxes::Show(this, TMessageKind::Warning,
                        TMessageText::WithPath(Caption(QStringLiteral("TformMain.msgContentChanged"),
                                                       QStringLiteral("The file \"%1\", which holds the program's "
                                                                      "content, has changed or is damaged since the "
                                                                      "program started. Your answers are kept. Close "
                                                                      "the program and start it again.")),
                                               fApp->ContentFileName()));
}

void TformMain::ScheduleSessionSave()
{
    // The first change of a burst sets the time; the later ones join it.
    if (!fSessionSave->isActive())
        fSessionSave->start(cSessionSaveDelayMs);
}

// What another program's lock held back is tried again, and the user is
// told of the lock at an idle moment; a stamp goes with the next write of
// the answers.
void TformMain::ScheduleKeptWrite()
{
    if (fApp->UserDbHeldForMs() == 0) {
        ScheduleSessionSave();
        return;
    }
    if (!fSessionSave->isActive())
        fSessionSave->start(cHeldRetryMs);
    RequestIdle();
}

// The text of every topic, written in one transaction: on a large content
// this is more than a click may wait for, hence the delay.
void TformMain::SaveChanges()
{
    fSessionSave->stop();
    if (fSessionRestored && fApp->AnswersChanged())
        fApp->KeepAnswers();
    fApp->WriteUserSettings();
}

bool TformMain::SaveSession(int aLockWaitMs)
{
    fSessionSave->stop();
    // Answers that were never restored must not be replaced by an empty set.
    if (fSessionRestored)
        fApp->KeepAnswers();
    return fApp->WriteUserSettings(aLockWaitMs);
}

void TformMain::closeEvent(QCloseEvent* anEvent)
{
    Guarded([this] { SaveBeforeClose(); });
    QMainWindow::closeEvent(anEvent);
}

void TformMain::SaveBeforeClose()
{
    const auto waitFor = [this](const std::function<bool()>& aWrite) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        return aWrite();
    };
    if (waitFor([this] { return SaveSession(TKvUserDb::cCloseLockWaitMs); }))
        return;
    for (;;) {
        const std::optional<bool> waitLonger = TMessageBoxes::Choose(
            this, TMessageText::WithPath(HeldAtCloseWords(fApp->AnswersNotWritten()), DKalvorinApp::UserDbFileName()),
            Caption(QStringLiteral("TformMain.btnUserDbWaitLonger"), QStringLiteral("Wait longer")),
            Caption(QStringLiteral("TformMain.btnUserDbCloseAndLose"), QStringLiteral("Close and lose them")));
        if (!waitLonger)
            return;
        if (!*waitLonger) {
            fApp->DropUserSettingsKept();
            return;
        }
        if (waitFor([this] { return fApp->WriteUserSettings(TKvUserDb::cCloseLockWaitMs); }))
            return;
    }
}

// Where the user database's file cannot be written, what is forgotten is
// forgotten in memory alone, and the file keeps it for the next start; a
// file that could never be made, or was deleted, holds nothing, and one that
// took the file's place holds what it holds.
void TformMain::ForgetUserSettings()
{
    fSizeSave->stop();
    // Nothing of the answers forgotten is written again.
    fSessionSave->stop();
    fApp->ClearUserDb();
    fApp->SetSessionData(QString());
    fApp->SetIgnoredTopics(QString());
    UpdateAnalysis();
    switch (fApp->UserDbState()) {
    case TKvUserDb::TState::Saved:
    case TKvUserDb::TState::NotCreated:
    case TKvUserDb::TState::FileDeleted:
        Inform(Caption(QStringLiteral("TformMain.msgUserDbForgotten"), QStringLiteral("Your settings and answers are forgotten.")));
        return;
    case TKvUserDb::TState::FileReplaced:
        TellAboutUserDb(TMessageKind::Information,
                        Caption(QStringLiteral("TformMain.msgUserDbForgottenReplaced"),
                                QStringLiteral("Your settings and answers are forgotten for this session. The file "
                                               "\"%1\" was replaced by another file, though, which the program leaves "
                                               "as it is: the next start reads what it holds.")));
        return;
    case TKvUserDb::TState::ReadOnly:
    case TKvUserDb::TState::DiskFull:
    case TKvUserDb::TState::WriteFailed:
        TellAboutUserDb(TMessageKind::Information,
                        Caption(QStringLiteral("TformMain.msgUserDbForgottenForNow"),
                                QStringLiteral("Your settings and answers are forgotten for this session. The file "
                                               "\"%1\" could not be changed, though: they stay in it and come back at "
                                               "the next start.")));
        return;
    }
}

void TformMain::Guarded(const std::function<void()>& aWork)
{
    try {
        aWork();
    } catch (const EKvContentChanged& e) {
        // The user is told of the change once (WarnWhenContentChanged), not of each failure it brings.
        LogFailure(e.Message());
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        ReportFailure(message, message);
    }
}

void TformMain::ReportFailure(const QString& aLogMessage, const TMessageText& aText)
{
    LogFailure(aLogMessage);
    TMessageBoxes::Show(this, TMessageKind::Error, aText);
}

void TformMain::LogFailure(const QString& aMessage)
{
    try {
        if (fApp)
            fApp->Log(QStringLiteral("exception"), aMessage);
    } catch (const std::exception&) {
        // The user is told all the same.
    }
}

void TformMain::RequestIdle()
{
    // While the window is being made, the first idle moment it asks for at
    // its end does the work.
    if (fIdle)
        fIdle->Request();
}

void TformMain::DoAppIdle()
{
    // After a failure Init is tried again at the next idle moment.
    if (!fInited)
        Guarded([this] { Init(); });
    if (!fPendingLangCode.isEmpty()) {
        const QString code = std::exchange(fPendingLangCode, QString());
        Guarded([&] { ChangeLanguage(code); });
    }
    if (fMoveToNextAnalysisPagePending) {
        fMoveToNextAnalysisPagePending = false;
        Guarded([this] { NextAnalysisPage(); });
    }
    if (fInited) {
        WarnWhenUnsaved();
        WarnWhenHeld();
    }
    WarnWhenContentChanged();
    actionsMainUpdate();
}

void TformMain::Init()
{
    fDeviceSize = TDeviceSize::Large;
    SetTabIcons();
    // The content's icon of the ignore button is "igore".
    actionDataIgnore->setIcon(IconOf(QStringLiteral("igore")));
    actionDataSkip->setIcon(IconOf(QStringLiteral("skip")));
    actionDataRevert->setIcon(IconOf(QStringLiteral("revert")));
    actionDataClear->setIcon(IconOf(QStringLiteral("x")));
    // The drawer's buttons show their actions' icons.
    actionAnalysisMenu->setIcon(IconOf(QStringLiteral("menu")));
    actionAnalysisIntroPage->setIcon(IconOf(QStringLiteral("info")));
    actionAnalysisResultsPage->setIcon(IconOf(QStringLiteral("bulb")));
    btnMenu->setIcon(IconOf(QStringLiteral("menu")));
    actionBrowserHome->setIcon(IconOf(QStringLiteral("home")));
    {
        const QSignalBlocker blocker(tabsAnalysis);
        tabsAnalysis->setCurrentIndex(cPageIntro);
    }
    tabsMain->setTabEnabled(tabsMain->indexOf(tabMainAnalysis), false);
    const QString externalUrl = fApp->GetAppSetting(QStringLiteral("app.external.url"));
    tabsMain->setTabVisible(tabsMain->indexOf(tabMainExternal), !externalUrl.isEmpty());
    if (!externalUrl.isEmpty())
        browserTabMainExternal->SetAddress(QUrl(externalUrl), fApp->WebFolder());
    fChangingAnalysisPage = false;
    fPendingLangCode.clear();
    fMostRecentChoice.clear();
    fOptionAllowIgnore = TMainContent::BooleanText(fApp->GetAppSetting(QStringLiteral("app.allow_topic_ignore")));

    const QString stamp = TMainContent::CompileDate();
    fApp->SetAppSetting(QStringLiteral("class.body"), cPlatform + QLatin1Char(' ') + cDevice);
    fApp->SetAppSetting(QStringLiteral("meta.datestamp"), stamp);
    fApp->SetAppSetting(QStringLiteral("meta.datestamp.year"), TMainContent::StampYear(stamp));
    fApp->SetAppSetting(QStringLiteral("meta.datestamp.month"), TMainContent::StampMonth(stamp));
    fApp->SetAppSetting(QStringLiteral("meta.datestamp.day"), TMainContent::StampDay(stamp));
    ChangeLanguage(fApp->GetUserSetting(QStringLiteral("lang")));
    fInited = true;
    fApp->RestoreAnswers();
    if (fApp->GetKnowledgeBase())
        UpdateAnalysisNavigation();
    fSessionRestored = true;
    WarnWhenNoWebFolder();
}

void TformMain::InitLanguageChange(const QString& aLangCode)
{
    fPendingLangCode = aLangCode;
    RequestIdle();
}

void TformMain::ChangeLanguage(const QString& aLangCode)
{
    // No tab takes a click while the language changes. The bar as a whole
    // is disabled: disabling the current tab would move Qt's current tab on
    // to the next enabled one, away from the page the user is on.
    tabsMain->tabBar()->setEnabled(false);
    const auto enableTabs = qScopeGuard([this] { tabsMain->tabBar()->setEnabled(true); });
    if (fInited) {
        const TIdleGuard guard;
        htmlHome->BeginUpdate();
        htmlHome->SetHtml(fApp->Parse(fApp->GetAppSetting(QStringLiteral("page.splash"))));
        htmlHome->EndUpdate();
        htmlHome->WaitForLoad(cSplashWaitMs);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // A code the content has no translation for leaves captions and direction as they are.
    const auto language = fApp->LangsInstalled().constFind(aLangCode);
    const bool known = language != fApp->LangsInstalled().constEnd();
    if (known) {
        fUsingRtlLanguage = language->IsRightToLeft();
        fRtlAttribute = fUsingRtlLanguage ? QStringLiteral(" dir=\"rtl\"") : QString();
    }
    fApp->SetLangCode(aLangCode);
    if (known) {
        QApplication::setLayoutDirection(fUsingRtlLanguage ? Qt::RightToLeft : Qt::LeftToRight);
        LoadQtTranslations(language->CultureName);
        fCaptions.Apply();
    }
    SetCaptions();
    UpdateContent();
}

void TformMain::LoadQtTranslations(const QString& aCultureName)
{
    // A language Qt has no texts for shows them in English.
    fQtTranslator = std::make_unique<QTranslator>();
    if (fQtTranslator->load(QLocale(aCultureName), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(fQtTranslator.get());
}

void TformMain::SetCaptions()
{
    const auto tabText = [this](QWidget* aTab, const char* aTextId) {
        tabsMain->setTabText(tabsMain->indexOf(aTab), fApp->GetText(QString::fromLatin1(aTextId)));
    };
    tabText(tabMainHome, "vocab.gui.home");
    tabText(tabMainAnalysis, "vocab.gui.analysis");
    tabText(tabMainDocs, "vocab.gui.library");
    tabText(tabMainHelp, "vocab.gui.help");
    tabText(tabMainOptions, "vocab.gui.options");
    tabText(tabMainExternal, "vocab.gui.external");
    actionAnalysisIntroPage->setText(fApp->GetText(QStringLiteral("vocab.gui.introduction")));
    actionAnalysisResultsPage->setText(fApp->GetText(QStringLiteral("vocab.gui.results")));
    actionAnalysisMenu->setText(fApp->GetText(QStringLiteral("vocab.gui.actions")));
    // Arrows point the way the pages run.
    const QString back = fUsingRtlLanguage ? QStringLiteral("rightarrow") : QStringLiteral("leftarrow");
    const QString forward = fUsingRtlLanguage ? QStringLiteral("leftarrow") : QStringLiteral("rightarrow");
    actionAnalysisPreviousPage->setIcon(IconOf(back));
    actionAnalysisNextPage->setIcon(IconOf(forward));
    actionBrowserBack->setIcon(IconOf(back));
    actionBrowserForward->setIcon(IconOf(forward));
}

void TformMain::SetTabIcons()
{
    const QList<QPair<QWidget*, const char*>> icons{{tabMainHome, "home"},   {tabMainAnalysis, "gears"},
                                                    {tabMainDocs, "library"}, {tabMainHelp, "help"},
                                                    {tabMainOptions, "menu"}, {tabMainExternal, "locust"}};
    for (const auto& [tab, icon] : icons)
        tabsMain->setTabIcon(tabsMain->indexOf(tab), IconOf(QString::fromLatin1(icon)));
}

THtmlPanel* TformMain::Panel(const char* aPageKey) const
{
    THtmlPanel* const panels[] = {htmlHome,          htmlHelp,           htmlOptions,     htmlAnalysisIntro,
                                  htmlAnalysisQuestion, htmlAnalysisResults, htmlAnalysisMenu};
    for (int i = 0; i < 7; ++i) {
        if (qstrcmp(kPageKeys[i], aPageKey) == 0)
            return panels[i];
    }
    return nullptr;
}

void TformMain::ApplyStyleSheets(const QString& aCss)
{
    const QString excluded = fApp->GetAppSetting(QStringLiteral("css.excluded_pages"));
    for (const char* key : kPageKeys) {
        if (!TMainContent::CssExcluded(excluded, QString::fromLatin1(key)))
            Panel(key)->SetCss(aCss);
    }
}

void TformMain::UpdateContent()
{
    const QString css = fApp->GetCSS();
    QList<THtmlPanel*> panels;
    for (const char* key : kPageKeys)
        panels << Panel(key);
    for (THtmlPanel* panel : panels)
        panel->BeginUpdate();
    const auto endUpdate = qScopeGuard([this, &panels] { EndContentUpdate(panels); });
    ApplyStyleSheets(css);
    setWindowTitle(TMainContent::WindowCaption(fApp->Parse(fApp->GetAppSetting(QStringLiteral("app.title"))),
                                               fApp->Parse(fApp->GetAppSetting(QStringLiteral("app.subtitle"))),
                                               fUsingRtlLanguage));
    htmlHome->SetHtml(fApp->Parse(fApp->GetAppSetting(QStringLiteral("page.home"))));
    htmlHelp->SetHtml(fApp->Parse(fApp->GetAppSetting(QStringLiteral("page.help"))));
    const QString options = TZorvStringUtils::Trim(fApp->Parse(fApp->GetAppSetting(QStringLiteral("page.options"))));
    htmlOptions->SetHtml(options);
    tabsMain->setTabVisible(tabsMain->indexOf(tabMainOptions), !options.isEmpty());
    htmlAnalysisMenu->SetHtml(fApp->Parse(fApp->GetAppSetting(QStringLiteral("page.analysis.menu"))));
    DKalvorinAnalysis* current = CurrentAnalysis();
    FillAnalysisChooser(current ? current->ID() : QString());
    UpdateDocumentTree();
    UpdateAnalysis();
}

void TformMain::FillAnalysisChooser(const QString& aCurrentId)
{
    const QSignalBlocker blocker(cbAnalysisChooser);
    cbAnalysisChooser->clear();
    QList<TAnalysisListEntry> entries;
    for (const auto& [id, analysis] : fApp->Analyses()) {
        if (analysis->Hidden())
            continue;
        cbAnalysisChooser->addItem(analysis->Title(), analysis->ID());
        if (analysis->ID() == aCurrentId)
            cbAnalysisChooser->setCurrentIndex(cbAnalysisChooser->count() - 1);
        entries.append({analysis->ID(), analysis->Title()});
    }
    if (aCurrentId.isEmpty())
        cbAnalysisChooser->setCurrentIndex(-1);
    if (!CurrentAnalysis())
        htmlAnalysisIntro->SetHtml(TMainContent::IntroList(entries));
    cbAnalysisChooser->setVisible(cbAnalysisChooser->count() > 1);
}

// Every new page starts its own WebEngine work at once, and the one the user
// waits for would share the machine with those out of sight: the page in
// sight goes first, the others once it is shown (or a while later).
void TformMain::EndContentUpdate(QList<THtmlPanel*> aPanels)
{
    const auto shown = std::find_if(aPanels.cbegin(), aPanels.cend(), [](THtmlPanel* aPanel) { return aPanel->isVisible(); });
    THtmlPanel* const inSight = shown == aPanels.cend() ? nullptr : *shown;
    if (inSight) {
        aPanels.removeOne(inSight);
        inSight->EndUpdate();
    }
    auto released = std::make_shared<bool>(false);
    const auto release = [released, aPanels] {
        if (std::exchange(*released, true))
            return;
        for (THtmlPanel* panel : aPanels)
            panel->EndUpdate();
    };
    if (!inSight || inSight->IsLoaded()) {
        release();
        return;
    }
    connect(inSight, &THtmlPanel::PageLoaded, this, release, Qt::SingleShotConnection);
    QTimer::singleShot(cHiddenPagesWaitMs, this, release);
}

void TformMain::tabsMainChange(int anIndex)
{
    if (!fInited)
        return;
    if (fPreviousActiveMainTab == tabsMain->indexOf(tabMainAnalysis))
        fApp->UpdateAnalysesStatsData();
    fPreviousActiveMainTab = anIndex;
    const QWidget* tab = tabsMain->widget(anIndex);
    // Templates with user settings or dates show current values; a page that
    // came out the same is not shown anew.
    const auto refill = [this](THtmlPanel* aPanel, const QString& aSetting) {
        const QString page = fApp->Parse(fApp->GetAppSetting(aSetting));
        if (TZorvStringUtils::Trim(page) != TZorvStringUtils::Trim(aPanel->Html()))
            aPanel->SetHtml(page);
    };
    if (tab == tabMainHome)
        refill(htmlHome, QStringLiteral("page.home"));
    else if (tab == tabMainHelp)
        refill(htmlHelp, QStringLiteral("page.help"));
    else if (tab == tabMainOptions)
        refill(htmlOptions, QStringLiteral("page.options"));
}

void TformMain::ShowMainTab(TMainTab aTab)
{
    QWidget* const tabs[] = {tabMainHome, tabMainAnalysis, tabMainDocs, tabMainHelp, tabMainOptions, tabMainExternal};
    const int index = tabsMain->indexOf(tabs[int(aTab)]);
    if (tabsMain->isTabVisible(index) && tabsMain->isTabEnabled(index))
        tabsMain->setCurrentIndex(index);
}

void TformMain::showEvent(QShowEvent* anEvent)
{
    QMainWindow::showEvent(anEvent);
    if (fFittedFrame)
        return;
    FitToScreen();
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { FitToScreen(); });
    // A window manager may frame the window where it asked to be, with no
    // move or resize to tell of it; the frame is known by the time the
    // framed window is exposed.
    windowHandle()->installEventFilter(this);
}

void TformMain::moveEvent(QMoveEvent* anEvent)
{
    QMainWindow::moveEvent(anEvent);
    FitWhenFrameChanged();
}

void TformMain::resizeEvent(QResizeEvent* anEvent)
{
    QMainWindow::resizeEvent(anEvent);
    fSizeSave->start();
    FitWhenFrameChanged();
}

void TformMain::FitWhenFrameChanged()
{
    if (fFittedFrame && windowHandle()->frameMargins() != *fFittedFrame)
        FitToScreen();
}

void TformMain::FitToScreen()
{
    fFittedFrame = windowHandle()->frameMargins();
    if (isMaximized() || isFullScreen())
        return;
    const QRect available = TMainContent::AreaForFrame(screen()->availableGeometry(), devicePixelRatioF());
    // The contents' smallest size yields to a screen too small for it.
    const QSize contents = minimumSizeHint();
    const QSize smallest = contents.boundedTo(available.size().shrunkBy(*fFittedFrame));
    if (smallest != contents) {
        setMinimumSize(smallest);
    } else if (minimumSize() != contents) {
        // On a screen that holds the contents their layout sets the smallest
        // size again, as the contents change.
        setMinimumSize(0, 0);
        layout()->invalidate();
        layout()->activate();
    }
    const QRect frame = frameGeometry();
    const QRect fitted = TMainContent::FittedFrame(frame, available);
    if (fitted.size() != frame.size())
        resize(size() - (frame.size() - fitted.size()));
    if (fitted.topLeft() != frame.topLeft())
        move(fitted.topLeft());
}

bool TformMain::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    if (aWatched == windowHandle() && anEvent->type() == QEvent::Expose)
        FitWhenFrameChanged();
    if (aWatched == layoutDataPage && anEvent->type() == QEvent::Resize)
        FormResize();
    if (aWatched == lvAnalysisNavigation && anEvent->type() == QEvent::FocusIn)
        lvAnalysisNavigationFocusIn();
    if (aWatched == tvDocuments && anEvent->type() == QEvent::KeyPress) {
        bool handled = false;
        Guarded([&] { handled = tvDocumentsKeyPress(static_cast<const QKeyEvent&>(*anEvent)); });
        if (handled)
            return true;
    }
    return QMainWindow::eventFilter(aWatched, anEvent);
}

// The question above the choices when the page is at least as high as
// wide, beside them otherwise.
void TformMain::FormResize()
{
    const bool portrait = layoutDataPage->height() >= layoutDataPage->width();
    const Qt::Orientation orientation = portrait ? Qt::Vertical : Qt::Horizontal;
    if (splitterDataPage->orientation() == orientation)
        return;
    splitterDataPage->setOrientation(orientation);
    if (portrait)
        splitterDataPage->setSizes({layoutDataPage->height() / 2, layoutDataPage->height() / 2});
    else
        splitterDataPage->setSizes({layoutDataPage->width() - 280, 280});
}

void TformMain::SaveWindowSize()
{
    fSizeSave->stop();
    fApp->SetUserSettingAsInt(QStringLiteral("main_width"), width());
    fApp->SetUserSettingAsInt(QStringLiteral("main_height"), height());
}

void TformMain::actionsMainUpdate()
{
    if (!fApp)
        return;
    DKalvorinAnalysis* a = CurrentAnalysis();
    const int page = AnalysisPage();
    for (QWidget* tab : {tabMainHome, tabMainHelp, tabMainOptions, tabMainExternal})
        EnableTab(tab, true);
    EnableTab(tabMainAnalysis, a != nullptr);
    EnableTab(tabMainDocs, tvDocuments->topLevelItemCount() > 0);
    // A control that cannot act is disabled: the actions page has no page
    // before or after it.
    actionAnalysisPreviousPage->setEnabled(
        a && (page == cPageResults || (page == cPageData && a->DataTopics().Count() > 0)));
    actionAnalysisNextPage->setEnabled(a && page < cPageResults);
    actionAnalysisIntroPage->setVisible(a != nullptr);
    actionAnalysisResultsPage->setVisible(a != nullptr);
    const QString answer = editChoice->text();
    actionDataClear->setEnabled(a && !answer.isEmpty());
    actionDataRevert->setEnabled(a && answer != fMostRecentChoice);
    DSimpleVarNode* topic = CurrentTopic();
    actionDataSkip->setEnabled(a && page == cPageData && topic && !topic->Skipped());
    actionDataIgnore->setEnabled(fOptionAllowIgnore && a && page == cPageData);
    actionDataIgnore->setVisible(fOptionAllowIgnore);
}

// This runs whenever the event loop is about to wait; the tab bar repaints at
// every setTabEnabled, which would wake the loop again at once.
void TformMain::EnableTab(QWidget* aTab, bool anEnabled)
{
    const int index = tabsMain->indexOf(aTab);
    if (tabsMain->isTabEnabled(index) != anEnabled)
        tabsMain->setTabEnabled(index, anEnabled);
}

void TformMain::browserTabMainExternalDidFinishLoad()
{
    actionBrowserBack->setEnabled(browserTabMainExternal->CanGoBack());
    actionBrowserForward->setEnabled(browserTabMainExternal->CanGoForward());
}

bool TformMain::Confirm(const QString& aMsg)
{
    const QString text = aMsg.isEmpty() ? fApp->GetText(QStringLiteral("vocab.gui.confirm.default")) : aMsg;
    return TMessageBoxes::Show(this, TMessageKind::Confirmation, text);
}

void TformMain::Inform(const QString& aMsg)
{
    if (!aMsg.isEmpty())
        TMessageBoxes::Show(this, TMessageKind::Information, aMsg);
}

void TformMain::Warn(const QString& aMsg)
{
    if (!aMsg.isEmpty())
        TMessageBoxes::Show(this, TMessageKind::Warning, aMsg);
}

void TformMain::DefineThis(const QString& aTerm)
{
    Inform(fApp->GetDefinition(aTerm));
}

QImage TformMain::IconImage(const QString& anId, double aScale)
{
    const std::optional<TMultiResBitmap> icon = fApp->GetIcon(anId);
    return icon ? icon->BitmapForScale(aScale) : QImage();
}

QIcon TformMain::IconOf(const QString& anId)
{
    QIcon icon;
    if (const std::optional<TMultiResBitmap> bitmap = fApp->GetIcon(anId)) {
        for (const TMultiResBitmapItem& item : bitmap->Items())
            icon.addPixmap(QPixmap::fromImage(item.Bitmap));
    }
    return icon;
}
