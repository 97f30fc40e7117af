// The analysis tab: starting an analysis, its four pages, the question page
// with its choices and answer field, skipping and ignoring a question, the
// navigation list, moving between pages, and saving and loading the answers.

#include "app/ui/uAnalysisNavigation.h"
#include "app/ui/uAnswerEntry.h"
#include "app/ui/uCaptions.h"
#include "app/ui/uChoiceList.h"
#include "app/ui/uDocViewer.h"
#include "app/ui/uHtmlPanel.h"
#include "app/ui/uIdleWork.h"
#include "app/ui/uIndicatorImages.h"
#include "app/ui/uMain.h"
#include "app/uKVEng_Analysis.h"
#include "engine/core/DChoiceItem.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>

DKalvorinAnalysis* TformMain::CurrentAnalysis() const
{
    return fApp ? fApp->CurrentAnalysis() : nullptr;
}

DSimpleVarNode* TformMain::CurrentTopic() const
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    return analysis ? analysis->CurrentDataTopic() : nullptr;
}

int TformMain::AnalysisPage() const
{
    return tabsAnalysis->currentIndex();
}

void TformMain::ShowAnalysisPage(int aPage)
{
    tabsAnalysis->setCurrentIndex(aPage);
}

void TformMain::RunAnalysis(const QString& anId)
{
    DKalvorinAnalysis* analysis = fApp->RunAnalysis(anId);
    if (!fNavigation->HasIndicatorImages()) {
        const double scale = devicePixelRatioF();
        fNavigation->SetIndicatorImages(CreateIndicatorImages(lvAnalysisNavigation->iconSize().height(),
                                                              IconImage(QStringLiteral("ignore"), scale / 2),
                                                              IconImage(QStringLiteral("skip"), scale / 2)));
    }
    tabsMain->setTabEnabled(tabsMain->indexOf(tabMainAnalysis), true);
    tabsMain->setCurrentWidget(tabMainAnalysis);
    {
        const QSignalBlocker blocker(cbAnalysisChooser);
        cbAnalysisChooser->setCurrentIndex(cbAnalysisChooser->findText(analysis->Title(), Qt::MatchExactly));
    }
    fNavigation->SetRows({});
    fNavigation->SetRows(NavigationRows(*analysis));
    ChangeAnalysisTopic(analysis->CurrentDataTopic());
    {
        const QSignalBlocker blocker(tabsAnalysis);
        tabsAnalysis->setCurrentIndex(analysis->CurrentTab());
    }
    UpdateAnalysis();
}

void TformMain::UpdateAnalysis()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis)
        return;
    labelAnalysis->setText(fApp->Parse(analysis->Title()));
    switch (AnalysisPage()) {
    case cPageIntro:
        UpdateAnalysisIntroPage();
        break;
    case cPageResults:
        UpdateAnalysisResultsPage();
        break;
    default:
        break;
    }
    // The question page and the navigation list are always current.
    UpdateAnalysisDataPage();
}

void TformMain::tabsAnalysisChange(int anIndex)
{
    if (DKalvorinAnalysis* analysis = CurrentAnalysis())
        analysis->SetCurrentTab(anIndex);
    UpdateAnalysis();
}

void TformMain::UpdateAnalysisIntroPage()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis)
        return;
    if (const QString page = analysis->GetIntroPage(); !page.isEmpty())
        htmlAnalysisIntro->SetHtml(page);
}

void TformMain::UpdateAnalysisResultsPage()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis)
        return;
    if (const QString page = analysis->GetResultsPage(); !page.isEmpty())
        htmlAnalysisResults->SetHtml(page);
    fApp->StampUserSetting(analysis->ID() + QStringLiteral(".last_report"));
}

void TformMain::UpdateAnalysisDataPage()
{
    htmlAnalysisQuestion->BeginUpdate();
    const auto endUpdate = qScopeGuard([this] { htmlAnalysisQuestion->EndUpdate(); });
    htmlAnalysisQuestion->SetHtml(QString());
    UpdateAnalysisNavigation();
    const QSignalBlocker choicesBlocker(lbChoices);
    lbChoices->Clear();
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    DSimpleVarNode* topic = CurrentTopic();
    if (!topic) {
        SetAnswerField(QString());
        return;
    }
    htmlAnalysisQuestion->SetHtml(analysis->QuestionPageHtml(fUsingRtlLanguage));
    DChoiceItem* value = topic->GetValue();
    for (int i = 0; i < topic->ChoicesCount(); ++i)
        AddChoice(i, topic->GetChoice(i) == value);
    // One chosen item at most: an answer outweighs a skip kept from before.
    AddSkip(topic->Skipped() && !value);
    // The arrow keys start from the answer, or from the first choice.
    const QList<QListWidgetItem*> chosen = lbChoices->selectedItems();
    lbChoices->setCurrentItem(chosen.isEmpty() ? lbChoices->item(0) : chosen.first(), QItemSelectionModel::NoUpdate);
    SetAnswerField(value ? value->AsString() : QString());
    ShowIndicatorStates();
}

// The ignore and skip buttons show the question's state.
void TformMain::ShowIndicatorStates()
{
    DSimpleVarNode* topic = CurrentTopic();
    actionDataIgnore->setChecked(topic && topic->GetIgnore());
    actionDataSkip->setChecked(topic && topic->Skipped());
}

void TformMain::SetAnswerField(const QString& aText)
{
    const QSignalBlocker blocker(editChoice);
    editChoice->setText(aText);
    lblAnswerMessage->hide();
}

// Once the user is done with the field, it shows the answer as it counts:
// a number as read, in the user's locale, or a choice's own words.
void TformMain::ShowTakenAnswer()
{
    if (DSimpleVarNode* topic = CurrentTopic(); topic && topic->GetValue())
        SetAnswerField(topic->GetValue()->AsString());
}

// Enter takes the typed answer and moves on, as the forward button does;
// a text the question cannot take keeps the user on it.
void TformMain::editChoiceReturnPressed()
{
    if (lblAnswerMessage->isHidden())
        actionAnalysisNextPage->trigger();
}

void TformMain::AddChoice(int aChoiceIndex, bool aSelected)
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    const DChoiceItem* choice = CurrentTopic()->GetChoice(aChoiceIndex);
    TChoiceList::TItem item;
    item.Text = choice->AsString();
    item.Hint = choice->Hint().Translated();
    item.Reference = choice->Reference().Translated();
    item.Choice = aChoiceIndex;
    TBitmapList pictures;
    if (!item.Reference.isEmpty()) {
        pictures = fApp->GetThumbs(item.Reference, TChoiceList::cPictureSize);
        if (pictures.isEmpty())
            pictures = fApp->GetImages(item.Reference, TChoiceList::cPictureSize);
    }
    // A choice is one item, whatever the number of its pictures: the item
    // shows the first, and its information button opens them all.
    if (!pictures.isEmpty()) {
        item.Picture = pictures.first();
        item.InfoVisible = !analysis->NoLinkImageNames().contains(item.Reference);
    }
    lbChoices->AddItem(item)->setSelected(aSelected);
}

void TformMain::AddSkip(bool aSkipped)
{
    TChoiceList::TItem item;
    item.Text = fApp->Parse(QStringLiteral("<$vocab.gui.skip />"));
    item.Hint = fApp->Parse(QStringLiteral("<$hint.skip />"));
    item.Picture = IconImage(QStringLiteral("skip"), 2 * devicePixelRatioF());
    lbChoices->AddItem(item)->setSelected(aSkipped);
}

void TformMain::UpdateAnalysisNavigation()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis)
        return;
    fNavigation->SetRows(NavigationRows(*analysis));
    // The list highlights the question the page shows, also when the
    // analysis was built anew and its questions sorted again (a language
    // change orders them by their impact at that moment); on the other
    // pages, none.
    const QScopedValueRollback<bool> opening(fOpeningTopic, true);
    if (AnalysisPage() != cPageData) {
        lvAnalysisNavigation->selectionModel()->clear();
        return;
    }
    const QModelIndex shown = fNavigation->index(analysis->DataTopics().IndexOf(analysis->CurrentDataTopic()));
    if (lvAnalysisNavigation->currentIndex() != shown)
        lvAnalysisNavigation->setCurrentIndex(shown);
}

void TformMain::ChangeAnalysisTopic(DSimpleVarNode* aTopic)
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis)
        return;
    {
        const QScopedValueRollback<bool> opening(fOpeningTopic, true);
        lvAnalysisNavigation->setCurrentIndex(fNavigation->index(analysis->DataTopics().IndexOf(aTopic)));
    }
    analysis->SetCurrentDataTopic(aTopic);
    UpdateAnalysisDataPage();
    fMostRecentChoice = editChoice->text();
    fApp->StampUserSetting(analysis->ID() + QStringLiteral(".last_review"));
}

// A choice answers the question the user sees: one that arrives before the
// page of the question is shown, or after the answer was given, goes nowhere.
bool TformMain::QuestionShown() const
{
    return AnalysisPage() == cPageData && htmlAnalysisQuestion->IsLoaded() && !fMoveToNextAnalysisPagePending;
}

void TformMain::lbChoicesItemClick(QListWidgetItem* anItem)
{
    if (!QuestionShown())
        return;
    if (anItem->data(TChoiceList::ChoiceRole).toInt() < 0)
        lbChoicesSkipClick();
    else
        lbChoicesChoiceClick(anItem);
}

void TformMain::lbChoicesChoiceClick(QListWidgetItem* anItem)
{
    SetAnswerField(anItem->data(TChoiceList::TextRole).toString());
    editChoiceChange();
    DelayedNextAnalysisPage();
}

void TformMain::lbChoicesSkipClick()
{
    SkipCurrentTopic();
    DelayedNextAnalysisPage();
}

// Skipping goes on without an answer: an answer given before is dropped, so
// that the question shows one chosen item, the skip.
void TformMain::SkipCurrentTopic()
{
    DSimpleVarNode* topic = CurrentTopic();
    if (!topic)
        return;
    if (topic->GetValue()) {
        SetAnswerField(QString());
        editChoiceChange();
    }
    topic->SetSkipped(true);
    for (int i = 0; i < lbChoices->count(); ++i)
        lbChoices->item(i)->setSelected(i == lbChoices->count() - 1);
    ShowIndicatorStates();
    UpdateAnalysisNavigation();
}

void TformMain::btnChoiceInfoClick(QListWidgetItem* anItem)
{
    const TBitmapList pictures = fApp->GetImages(anItem->data(TChoiceList::ReferenceRole).toString(),
                                                 TformDocViewer::LargestPictureBox(*screen()));
    if (pictures.isEmpty())
        return;
    TformDocViewer viewer(this, anItem->data(TChoiceList::TextRole).toString(), pictures,
                          anItem->data(TChoiceList::PictureRole).toInt());
    viewer.SetDoneCaption(fApp->GetText(QStringLiteral("vocab.gui.done")));
    const TIdleGuard guard;
    viewer.exec();
}

void TformMain::editChoiceChangeTracking()
{
    if (!fChangingAnalysisPage)
        editChoiceChange();
}

void TformMain::editChoiceChange()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    DSimpleVarNode* topic = CurrentTopic();
    if (fChangingAnalysisPage || !topic)
        return;
    fChangingAnalysisPage = true;
    const auto done = qScopeGuard([this] { fChangingAnalysisPage = false; });
    const QString text = editChoice->text();
    const int choiceItems = lbChoices->count() - 1;
    QList<DChoiceItem*> choices;
    for (int i = 0; i < choiceItems; ++i) {
        const int choice = lbChoices->item(i)->data(TChoiceList::ChoiceRole).toInt();
        choices << (choice >= 0 ? topic->GetChoice(choice) : nullptr);
    }
    const TTypedAnswer answer = TAnswerEntry::Apply(*topic, text, choices);
    for (int i = 0; i < choiceItems; ++i)
        lbChoices->item(i)->setSelected(answer.Selected.contains(i));
    // The skip shows what the question is, whatever the field holds.
    if (QListWidgetItem* skip = lbChoices->item(choiceItems))
        skip->setSelected(topic->Skipped());
    lblAnswerMessage->setHidden(!answer.NotANumber);
    ShowIndicatorStates();
    if (answer.Changed)
        fApp->StampUserSetting(analysis->ID() + QStringLiteral(".last_modification"));
    UpdateAnalysisNavigation();
}

void TformMain::actionDataClearExecute()
{
    DSimpleVarNode* topic = CurrentTopic();
    if (!topic)
        return;
    topic->SetIgnore(false);
    topic->SetSkipped(false);
    SetAnswerField(QString());
    editChoiceChange();
}

void TformMain::actionDataRevertExecute()
{
    SetAnswerField(fMostRecentChoice);
    editChoiceChange();
}

void TformMain::actionDataIgnoreExecute(bool aPressed)
{
    DSimpleVarNode* topic = CurrentTopic();
    if (!topic)
        return;
    topic->SetIgnore(aPressed);
    if (topic->GetIgnore())
        NextAnalysisPage();
    else
        UpdateAnalysisNavigation();
}

void TformMain::actionDataSkipExecute()
{
    if (CurrentTopic()) {
        SkipCurrentTopic();
        NextAnalysisPage();
    }
}

void TformMain::UnSkipCurrentAnalysis()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis)
        return;
    DSimpleVarNode* firstSkipped = nullptr;
    for (DSimpleVarNode* topic : analysis->DataTopics()) {
        if (topic->Skipped() && !topic->HasData()) {
            firstSkipped = topic;
            break;
        }
    }
    analysis->UnSkipAll();
    if (firstSkipped) {
        ShowAnalysisPage(cPageData);
        ChangeAnalysisTopic(firstSkipped);
    }
}

void TformMain::NextAnalysisPage()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis)
        return;
    DSimpleVarNode* next = nullptr;
    switch (AnalysisPage()) {
    case cPageIntro:
        ShowAnalysisPage(cPageData);
        next = analysis->CurrentDataTopic() ? analysis->CurrentDataTopic() : analysis->GetNextTopic();
        break;
    case cPageData:
        next = analysis->GetNextTopic();
        break;
    default:
        return;
    }
    if (next)
        ChangeAnalysisTopic(next);
    else
        ShowAnalysisPage(cPageResults);
}

void TformMain::PrevAnalysisPage()
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis)
        return;
    if (AnalysisPage() == cPageResults) {
        ShowAnalysisPage(cPageData);
        return;
    }
    const DSimpleVarNodeList& topics = analysis->DataTopics();
    if (AnalysisPage() != cPageData || topics.Count() == 0)
        return;
    const int current = topics.IndexOf(analysis->CurrentDataTopic());
    if (current == 0)
        ShowAnalysisPage(cPageIntro);
    else if (current > 0)
        ChangeAnalysisTopic(topics[current - 1]);
}

void TformMain::DelayedNextAnalysisPage()
{
    fMoveToNextAnalysisPagePending = true;
    RequestIdle();
}

void TformMain::cbAnalysisChooserChange(int anIndex)
{
    if (anIndex >= 0)
        RunAnalysis(cbAnalysisChooser->itemData(anIndex).toString());
}

void TformMain::lvAnalysisNavigationChange(const QModelIndex& anIndex)
{
    if (!fOpeningTopic)
        lvAnalysisNavigationItemClick(anIndex);
}

void TformMain::lvAnalysisNavigationFocusIn()
{
    if (lvAnalysisNavigation->currentIndex().isValid() || fNavigation->rowCount() == 0)
        return;
    const QScopedValueRollback<bool> opening(fOpeningTopic, true);
    lvAnalysisNavigation->selectionModel()->setCurrentIndex(fNavigation->index(0), QItemSelectionModel::NoUpdate);
}

// A click on a question, or the arrow keys moving to it, opens it; the
// question shown already stays as it is.
void TformMain::lvAnalysisNavigationItemClick(const QModelIndex& anIndex)
{
    DKalvorinAnalysis* analysis = CurrentAnalysis();
    if (!analysis || !anIndex.isValid() || anIndex.row() >= analysis->DataTopics().Count())
        return;
    DSimpleVarNode* topic = analysis->DataTopics()[anIndex.row()];
    if (AnalysisPage() == cPageData && topic == CurrentTopic())
        return;
    ShowAnalysisPage(cPageData);
    ChangeAnalysisTopic(topic);
}

void TformMain::SaveAnalysisData()
{
    fApp->SetUserSetting(QStringLiteral("session.last.data"), fApp->GetSessionData());
    fApp->SetUserSetting(QStringLiteral("session.last.ignored"), fApp->GetIgnoredTopics());
}

bool TformMain::LoadAnalysisData()
{
    const QString saved = fApp->GetUserSetting(QStringLiteral("session.last.data"));
    // Nothing saved must not clear every answer.
    if (saved.isEmpty()) {
        Inform(Caption(QStringLiteral("TformMain.msgNoSavedAnswers"), QStringLiteral("There are no saved answers to bring back.")));
        return false;
    }
    const bool loaded = fApp->SetSessionData(saved);
    if (loaded)
        fApp->SetIgnoredTopics(fApp->GetUserSetting(QStringLiteral("session.last.ignored")));
    UpdateAnalysisNavigation();
    return loaded;
}
