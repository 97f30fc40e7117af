// The main window's widgets: the tabs, the analysis area with its drawer and
// pages, the library tree, the external web tab, the actions, and the
// connections of their signals to the window's handlers.

#include "app/ui/uAnalysisNavigation.h"
#include "app/ui/uChoiceList.h"
#include "app/ui/uExternalWebView.h"
#include "app/ui/uHtmlPanel.h"
#include "app/ui/uMain.h"
#include "app/ui/uPageImages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int cDrawerWidth = 250;
constexpr int cChoicesWidth = 280;
constexpr int cTabIconSize = 24;
constexpr int cDrawerIconSize = 32;
constexpr int cNavigationItemHeight = 32;
constexpr int cNavigationIconSize = 16;
constexpr int cDocumentItemHeight = 42;

QToolButton* Button(const QString& aName, QAction* anAction = nullptr)
{
    auto* button = new QToolButton;
    button->setObjectName(aName);
    if (anAction)
        button->setDefaultAction(anAction);
    return button;
}

QToolButton* DrawerButton(const QString& aName, QAction* anAction)
{
    QToolButton* button = Button(aName, anAction);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(cDrawerIconSize, cDrawerIconSize));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAutoRaise(true);
    return button;
}

QWidget* Page(const QString& aName, QWidget* aContent)
{
    auto* page = new QWidget;
    page->setObjectName(aName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(aContent);
    return page;
}

}  // namespace

THtmlPanel* TformMain::CreateHtmlPanel(const QString& aName)
{
    auto* panel = new THtmlPanel;
    panel->setObjectName(aName);
    panel->SetImageHandler([this](const QString& anImageName) { return fPageImages->htmlGetImage(anImageName); });
    panel->SetClickHandler([this](const QString& anId) { htmlUrlClick(anId); });
    return panel;
}

QAction* TformMain::CreateAction(const QString& aName, const std::function<void()>& aExecute)
{
    auto* action = new QAction(this);
    action->setObjectName(aName);
    connect(action, &QAction::triggered, this, [this, aExecute] { Guarded(aExecute); });
    return action;
}

void TformMain::CreateComponents()
{
    tabsMain = new QTabWidget(this);
    tabsMain->setObjectName(QStringLiteral("tabsMain"));
    tabsMain->setTabPosition(QTabWidget::South);
    tabsMain->setIconSize(QSize(cTabIconSize, cTabIconSize));
    tabsMain->setDocumentMode(true);
    setCentralWidget(tabsMain);

    htmlHome = CreateHtmlPanel(QStringLiteral("htmlHome"));
    htmlHelp = CreateHtmlPanel(QStringLiteral("htmlHelp"));
    htmlOptions = CreateHtmlPanel(QStringLiteral("htmlOptions"));
    tvDocuments = new QTreeWidget;
    tvDocuments->setObjectName(QStringLiteral("tvDocuments"));
    tvDocuments->setHeaderHidden(true);
    tvDocuments->setAlternatingRowColors(true);
    tvDocuments->setIconSize(QSize(cDrawerIconSize, cDrawerIconSize));
    tvDocuments->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }").arg(cDocumentItemHeight));
    tvDocuments->installEventFilter(this);

    tabMainHome = Page(QStringLiteral("tabMainHome"), htmlHome);
    tabMainAnalysis = CreateAnalysisTab();
    tabMainDocs = Page(QStringLiteral("tabMainDocs"), tvDocuments);
    tabMainHelp = Page(QStringLiteral("tabMainHelp"), htmlHelp);
    tabMainOptions = Page(QStringLiteral("tabMainOptions"), htmlOptions);
    tabMainExternal = CreateExternalTab();
    for (QWidget* tab : {tabMainHome, tabMainAnalysis, tabMainDocs, tabMainHelp, tabMainOptions, tabMainExternal})
        tabsMain->addTab(tab, QString());
    tabsMain->setTabVisible(tabsMain->indexOf(tabMainExternal), false);
}

QWidget* TformMain::CreateAnalysisTab()
{
    actionAnalysisPreviousPage = CreateAction(QStringLiteral("actionAnalysisPreviousPage"), [this] { PrevAnalysisPage(); });
    actionAnalysisNextPage = CreateAction(QStringLiteral("actionAnalysisNextPage"), [this] { NextAnalysisPage(); });
    btnMenu = Button(QStringLiteral("btnMenu"));
    btnAnalysisPrev = Button(QStringLiteral("btnAnalysisPrev"), actionAnalysisPreviousPage);
    btnAnalysisNext = Button(QStringLiteral("btnAnalysisNext"), actionAnalysisNextPage);
    labelAnalysis = new QLabel;
    labelAnalysis->setObjectName(QStringLiteral("labelAnalysis"));
    labelAnalysis->setAlignment(Qt::AlignCenter);
    auto* navigation = new QWidget;
    navigation->setObjectName(QStringLiteral("tbAnalysisNav"));
    auto* navigationLayout = new QHBoxLayout(navigation);
    navigationLayout->addWidget(btnMenu);
    navigationLayout->addWidget(btnAnalysisPrev);
    navigationLayout->addWidget(labelAnalysis, 1);
    navigationLayout->addWidget(btnAnalysisNext);

    htmlAnalysisIntro = CreateHtmlPanel(QStringLiteral("htmlAnalysisIntro"));
    htmlAnalysisQuestion = CreateHtmlPanel(QStringLiteral("htmlAnalysisQuestion"));
    // The program writes the question pages, which hold no scripts.
    htmlAnalysisQuestion->SetReplaceInPlace(true);
    htmlAnalysisResults = CreateHtmlPanel(QStringLiteral("htmlAnalysisResults"));
    htmlAnalysisMenu = CreateHtmlPanel(QStringLiteral("htmlAnalysisMenu"));
    tabsAnalysis = new QStackedWidget;
    tabsAnalysis->setObjectName(QStringLiteral("tabsAnalysis"));
    tabsAnalysis->insertWidget(cPageIntro, Page(QStringLiteral("tabAnalysisIntro"), htmlAnalysisIntro));
    tabsAnalysis->insertWidget(cPageData, CreateDataPage());
    tabsAnalysis->insertWidget(cPageResults, Page(QStringLiteral("tabAnalysisResults"), htmlAnalysisResults));
    tabsAnalysis->insertWidget(cPageMenu, Page(QStringLiteral("tabAnalysisMenu"), htmlAnalysisMenu));

    auto* cleanSlate = new QWidget;
    cleanSlate->setObjectName(QStringLiteral("rectCleanSlate"));
    cleanSlate->setAutoFillBackground(true);
    QPalette white = cleanSlate->palette();
    white.setColor(QPalette::Window, Qt::white);
    cleanSlate->setPalette(white);
    auto* content = new QVBoxLayout(cleanSlate);
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(navigation);
    content->addWidget(tabsAnalysis, 1);

    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabMainAnalysis"));
    auto* layout = new QHBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateAnalysisDrawer());
    layout->addWidget(cleanSlate, 1);
    return tab;
}

QWidget* TformMain::CreateAnalysisDrawer()
{
    actionAnalysisIntroPage = CreateAction(QStringLiteral("actionAnalysisIntroPage"), [this] { ShowAnalysisPage(cPageIntro); });
    actionAnalysisResultsPage =
        CreateAction(QStringLiteral("actionAnalysisResultsPage"), [this] { ShowAnalysisPage(cPageResults); });
    actionAnalysisMenu = CreateAction(QStringLiteral("actionAnalysisMenu"), [this] { ShowAnalysisPage(cPageMenu); });
    cbAnalysisChooser = new QComboBox;
    cbAnalysisChooser->setObjectName(QStringLiteral("cbAnalysisChooser"));
    fNavigation = new TAnalysisNavigationModel(this);
    lvAnalysisNavigation = new QListView;
    lvAnalysisNavigation->setObjectName(QStringLiteral("lvAnalysisNavigation"));
    lvAnalysisNavigation->setModel(fNavigation);
    lvAnalysisNavigation->setIconSize(QSize(cNavigationIconSize, cNavigationIconSize));
    lvAnalysisNavigation->setUniformItemSizes(true);
    lvAnalysisNavigation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvAnalysisNavigation->setItemDelegate(new TAnalysisNavigationDelegate(lvAnalysisNavigation));
    lvAnalysisNavigation->setStyleSheet(QStringLiteral("QListView::item { height: %1px; }").arg(cNavigationItemHeight));
    lvAnalysisNavigation->installEventFilter(this);
    btnInfo = DrawerButton(QStringLiteral("btnInfo"), actionAnalysisIntroPage);
    btnResults = DrawerButton(QStringLiteral("btnResults"), actionAnalysisResultsPage);
    btnAnalysisActions = DrawerButton(QStringLiteral("btnAnalysisActions"), actionAnalysisMenu);

    mvAnalysisMenu = new QWidget;
    mvAnalysisMenu->setObjectName(QStringLiteral("mvAnalysisMenu"));
    mvAnalysisMenu->setFixedWidth(cDrawerWidth);
    auto* layout = new QVBoxLayout(mvAnalysisMenu);
    layout->addWidget(cbAnalysisChooser);
    layout->addWidget(lvAnalysisNavigation, 1);
    layout->addWidget(btnInfo);
    layout->addWidget(btnResults);
    layout->addWidget(btnAnalysisActions);
    return mvAnalysisMenu;
}

QWidget* TformMain::CreateDataPage()
{
    actionDataRevert = CreateAction(QStringLiteral("actionDataRevert"), [this] { actionDataRevertExecute(); });
    actionDataClear = CreateAction(QStringLiteral("actionDataClear"), [this] { actionDataClearExecute(); });
    actionDataSkip = CreateAction(QStringLiteral("actionDataSkip"), [this] { actionDataSkipExecute(); });
    actionDataIgnore = CreateAction(QStringLiteral("actionDataIgnore"), [this] { actionDataIgnoreExecute(actionDataIgnore->isChecked()); });
    actionDataIgnore->setCheckable(true);
    actionDataSkip->setCheckable(true);
    btnRevert = Button(QStringLiteral("btnRevert"), actionDataRevert);
    btnClear = Button(QStringLiteral("btnClear"), actionDataClear);
    btnIgnore = Button(QStringLiteral("btnIgnore"), actionDataIgnore);
    btnSkip = Button(QStringLiteral("btnSkip"), actionDataSkip);
    btnSkip->hide();
    editChoice = new QLineEdit;
    editChoice->setObjectName(QStringLiteral("editChoice"));
    editChoice->setAlignment(Qt::AlignCenter);
    auto* edit = new QWidget;
    edit->setObjectName(QStringLiteral("tbChoicesEdit"));
    auto* editLayout = new QHBoxLayout(edit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addWidget(btnRevert);
    editLayout->addWidget(editChoice, 1);
    editLayout->addWidget(btnClear);
    editLayout->addWidget(btnIgnore);
    editLayout->addWidget(btnSkip);
    lblAnswerMessage = new QLabel;
    lblAnswerMessage->setObjectName(QStringLiteral("lblAnswerMessage"));
    lblAnswerMessage->setWordWrap(true);
    QPalette warning = lblAnswerMessage->palette();
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
    lblAnswerMessage->setPalette(warning);
    lblAnswerMessage->hide();

    lbChoices = new TChoiceList;
    lbChoices->setObjectName(QStringLiteral("lbChoices"));
    auto* choices = new QWidget;
    choices->setObjectName(QStringLiteral("layoutChoices"));
    auto* choicesLayout = new QVBoxLayout(choices);
    choicesLayout->setContentsMargins(4, 4, 4, 4);
    choicesLayout->addWidget(edit);
    choicesLayout->addWidget(lblAnswerMessage);
    choicesLayout->addWidget(lbChoices, 1);
    choices->setMinimumWidth(cChoicesWidth);

    auto* question = new QWidget;
    question->setObjectName(QStringLiteral("layoutQuestion"));
    auto* questionLayout = new QVBoxLayout(question);
    questionLayout->setContentsMargins(4, 4, 4, 4);
    questionLayout->addWidget(htmlAnalysisQuestion);

    splitterDataPage = new QSplitter;
    splitterDataPage->setObjectName(QStringLiteral("Splitter2"));
    splitterDataPage->setChildrenCollapsible(false);
    splitterDataPage->addWidget(question);
    splitterDataPage->addWidget(choices);
    splitterDataPage->setStretchFactor(0, 1);
    layoutDataPage = Page(QStringLiteral("tabAnalysisData"), splitterDataPage);
    layoutDataPage->installEventFilter(this);
    return layoutDataPage;
}

QWidget* TformMain::CreateExternalTab()
{
    browserTabMainExternal = new TExternalWebView;
    browserTabMainExternal->setObjectName(QStringLiteral("browserTabMainExternal"));
    actionBrowserHome = CreateAction(QStringLiteral("actionBrowserHome"), [this] { browserTabMainExternal->Home(); });
    actionBrowserBack = CreateAction(QStringLiteral("actionBrowserBack"), [this] {
        if (browserTabMainExternal->CanGoBack())
            browserTabMainExternal->back();
    });
    actionBrowserForward = CreateAction(QStringLiteral("actionBrowserForward"), [this] {
        if (browserTabMainExternal->CanGoForward())
            browserTabMainExternal->forward();
    });
    btnBrowserHome = Button(QStringLiteral("btnBrowserHome"), actionBrowserHome);
    btnBrowserBack = Button(QStringLiteral("btnBrowserBack"), actionBrowserBack);
    btnBrowserForward = Button(QStringLiteral("btnBrowserForward"), actionBrowserForward);
    auto* tools = new QHBoxLayout;
    tools->addWidget(btnBrowserHome);
    tools->addWidget(btnBrowserBack);
    tools->addWidget(btnBrowserForward);
    tools->addStretch();

    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabMainExternal"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(tools);
    layout->addWidget(browserTabMainExternal, 1);
    return tab;
}

void TformMain::ConnectHandlers()
{
    connect(tabsMain, &QTabWidget::currentChanged, this, [this](int anIndex) { Guarded([&] { tabsMainChange(anIndex); }); });
    connect(tabsAnalysis, &QStackedWidget::currentChanged, this,
            [this](int anIndex) { Guarded([&] { tabsAnalysisChange(anIndex); }); });
    connect(cbAnalysisChooser, &QComboBox::currentIndexChanged, this,
            [this](int anIndex) { Guarded([&] { cbAnalysisChooserChange(anIndex); }); });
    connect(lvAnalysisNavigation, &QListView::clicked, this,
            [this](const QModelIndex& anIndex) { Guarded([&] { lvAnalysisNavigationItemClick(anIndex); }); });
    connect(lvAnalysisNavigation->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& anIndex) { Guarded([&] { lvAnalysisNavigationChange(anIndex); }); });
    connect(lvAnalysisNavigation, &QListView::activated, this,
            [this](const QModelIndex& anIndex) { Guarded([&] { lvAnalysisNavigationItemClick(anIndex); }); });
    connect(lbChoices, &TChoiceList::ItemChosen, this,
            [this](QListWidgetItem* anItem) { Guarded([&] { lbChoicesItemClick(anItem); }); });
    connect(lbChoices, &TChoiceList::InfoClicked, this,
            [this](QListWidgetItem* anItem) { Guarded([&] { btnChoiceInfoClick(anItem); }); });
    connect(editChoice, &QLineEdit::textEdited, this, [this] { Guarded([&] { editChoiceChangeTracking(); }); });
    connect(editChoice, &QLineEdit::returnPressed, this, [this] { Guarded([&] { editChoiceReturnPressed(); }); });
    connect(editChoice, &QLineEdit::editingFinished, this, [this] { Guarded([&] { ShowTakenAnswer(); }); });
    // The menu button shows or hides the drawer beside the analysis.
    connect(btnMenu, &QToolButton::clicked, this, [this] { mvAnalysisMenu->setVisible(!mvAnalysisMenu->isVisible()); });
    connect(tvDocuments, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* anItem) { Guarded([&] { tvDocumentsItemClick(anItem); }); });
    connect(browserTabMainExternal, &TExternalWebView::HistoryChanged, this,
            [this] { Guarded([&] { browserTabMainExternalDidFinishLoad(); }); });
}

QList<QWidget*> TformMain::TabStops() const
{
    return QList<QWidget*>{htmlHome,          cbAnalysisChooser, lvAnalysisNavigation, btnInfo,
                           btnResults,        btnAnalysisActions, btnMenu,              btnAnalysisPrev,
                           btnAnalysisNext,   htmlAnalysisIntro, htmlAnalysisQuestion, btnRevert,
                           editChoice,        btnClear,          btnIgnore,            lbChoices} +
           lbChoices->InfoButtons() +
           QList<QWidget*>{htmlAnalysisResults, htmlAnalysisMenu, tvDocuments, htmlHelp, htmlOptions, btnBrowserHome,
                           btnBrowserBack, btnBrowserForward, browserTabMainExternal, tabsMain->tabBar()};
}

bool TformMain::focusNextPrevChild(bool aNext)
{
    const QList<QWidget*> stops = TabStops();
    QWidget* focus = QApplication::focusWidget();
    // The stop itself, else the stop that holds it (a panel holds its page).
    qsizetype at = stops.indexOf(focus);
    for (qsizetype i = 0; i < stops.size() && at < 0; ++i) {
        if (focus && stops[i]->isAncestorOf(focus))
            at = i;
    }
    if (at < 0)
        return QMainWindow::focusNextPrevChild(aNext);
    // Qt shows the focus once a Tab key it handled itself moved it; a page
    // hands Tab on after its own last link, and that move shows it too.
    setAttribute(Qt::WA_KeyboardFocusChange);
    for (qsizetype step = 1; step < stops.size(); ++step) {
        QWidget* stop = stops[(at + (aNext ? step : stops.size() - step)) % stops.size()];
        if (stop->isVisible() && stop->isEnabled()) {
            stop->setFocus(aNext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void TformMain::RegisterCaptions()
{
    fCaptions.Add(actionDataRevert, "text", QStringLiteral("TformMain.btnRevert"), QStringLiteral("Undo"));
    fCaptions.Add(actionDataRevert, "toolTip", QStringLiteral("TformMain.btnRevert.Hint"),
                  QStringLiteral("Back to the answer the question had when it opened"));
    fCaptions.Add(actionDataClear, "text", QStringLiteral("TformMain.btnClear"), QStringLiteral("Clear"));
    fCaptions.Add(actionDataClear, "toolTip", QStringLiteral("TformMain.btnClear.Hint"),
                  QStringLiteral("Clear the answer; the question is asked again"));
    fCaptions.Add(actionDataIgnore, "text", QStringLiteral("TformMain.btnIgnore"), QStringLiteral("Ignore"));
    fCaptions.Add(actionDataIgnore, "toolTip", QStringLiteral("TformMain.btnIgnore.Hint"),
                  QStringLiteral("Leave this question out of the analysis"));
    fCaptions.Add(actionDataSkip, "text", QStringLiteral("TformMain.btnSkip"), QStringLiteral("Skip"));
    fCaptions.Add(actionAnalysisPreviousPage, "toolTip", QStringLiteral("TformMain.btnAnalysisPrev.Hint"),
                  QStringLiteral("Previous page"));
    fCaptions.Add(actionAnalysisNextPage, "toolTip", QStringLiteral("TformMain.btnAnalysisNext.Hint"),
                  QStringLiteral("Next page"));
    fCaptions.Add(actionBrowserHome, "toolTip", QStringLiteral("TformMain.btnBrowserHome.Hint"), QStringLiteral("First page"));
    fCaptions.Add(actionBrowserBack, "toolTip", QStringLiteral("TformMain.btnBrowserBack.Hint"), QStringLiteral("Back"));
    fCaptions.Add(actionBrowserForward, "toolTip", QStringLiteral("TformMain.btnBrowserForward.Hint"),
                  QStringLiteral("Forward"));
    fCaptions.Add(editChoice, "placeholderText", QStringLiteral("TformMain.editChoice.TextPrompt"),
                  QStringLiteral("Your answer"));
    fCaptions.Add(lblAnswerMessage, "text", QStringLiteral("TformMain.msgNumberNeeded"),
                  QStringLiteral("This question needs a number. What you typed does not count as an answer."));
}
