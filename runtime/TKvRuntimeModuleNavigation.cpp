// Navigation and question planning: which page comes next, which question
// is worth asking next, moving forward, back, home or to a topic's
// question, and the history of pages visited.

#include "engine/core/DKnowledgeBase.h"
#include "foundation/ZorvIniFiles.h"
#include "runtime/TKvRuntimeImpacts.h"
#include "runtime/TKvRuntimeModule.h"

#include <unordered_set>

namespace {

const QString kDot = QStringLiteral(".");

}  // namespace

// ---- Question planning ----

std::vector<DBossNode*> TKvRuntimeModule::TargetTopics(const TKvRuntimeDataSection* aDataSection) const
{
    // Collects the topics that the section's answers feed. The scan skips the whole run of data
    // sections that begins at aDataSection, then takes topics from the enabled sections after that
    // run, up to the next enabled data section. Disabled data sections do not stop the scan. For
    // sections [D0, D1, S2, R3, D4], D0 yields the topics of S2 and R3. The held set keeps each
    // topic once, in the order it is first met.
    std::vector<DBossNode*> targets;
    int first = SectionIndex(aDataSection);
    if (first < 0)
        return targets;
    while (first < SectionCount() && fSections[first]->StreamType() == rstData)
        ++first;
    std::unordered_set<const DBossNode*> held;
    for (int i = first; i < SectionCount(); ++i) {
        const TKvRuntimeSection* section = fSections[i];
        if (!section->Enabled())
            continue;
        if (section->StreamType() == rstData)
            break;
        for (int k = 0; k < section->ItemCount(); ++k) {
            DBossNode* topic = section->GetItem(k)->Topic();
            if (topic && held.insert(topic).second)
                targets.push_back(topic);
        }
    }
    return targets;
}

const QHash<const DBossNode*, double>& TKvRuntimeModule::SectionImpacts(const TKvRuntimeDataSection* aDataSection)
{
    // The impact calculator is created on first use and kept by the module.
    if (!fImpacts)
        fImpacts = std::make_unique<TKvRuntimeImpacts>();
    std::vector<DBossNode*> topics;
    // Items without a topic are left out, so they have no entry in the returned table.
    for (int i = 0; i < aDataSection->ItemCount(); ++i) {
        if (DBossNode* topic = aDataSection->GetItem(i)->Topic())
            topics.push_back(topic);
    }
    // The reference points into fImpacts, so it lasts only as long as the module keeps that
    // object.
    return fImpacts->Of(*fKB, TargetTopics(aDataSection), topics);
}

double TKvRuntimeModule::QuestionImpact(TKvRuntimeDataSection* aDataSection, TKvRuntimeDataItem* anItem)
{
    const DBossNode* topic = anItem ? anItem->Topic() : nullptr;
    // With no knowledge base, section or topic the impact is 0; a topic absent from the table also
    // reads as 0.
    if (!fKB || !aDataSection || !topic)
        return 0;
    return SectionImpacts(aDataSection).value(topic, 0);
}

TKvRuntimeDataItem* TKvRuntimeModule::NextQuestion(TKvRuntimeDataSection* aDataSection)
{
    // The current item's answers are saved before anything else, even when no question is then
    // returned.
    if (fSession && fCurrItem)
        fCurrItem->SaveSessionData(*fSession);
    if (!fKB || !aDataSection)
        return nullptr;
    std::vector<TKvRuntimeDataItem*> open;
    for (int i = 0; i < aDataSection->ItemCount(); ++i) {
        // Assumes that every item of a data section is a data item.
        auto* item = static_cast<TKvRuntimeDataItem*>(aDataSection->GetItem(i));
        // Open questions are those not accepted, not skipped and meeting their criteria.
        if (!item->Accepted() && item->MeetsCriteria() && !item->Skipped())
            open.push_back(item);
    }
    if (open.empty())
        return nullptr;
    const QHash<const DBossNode*, double>& impacts = SectionImpacts(aDataSection);
    const auto impactOf = [&impacts](const TKvRuntimeDataItem* anItem) { return impacts.value(anItem->Topic(), 0); };

    // Sort method 0 takes the first open question in section order that either has impact or whose
    // topic already holds data.
    if (fPropDataSortMethod.AsInteger() == 0) {
        for (TKvRuntimeDataItem* item : open) {
            DBossNode* topic = item->Topic();
            if (impactOf(item) > 0 || (topic && topic->HasData()))
                return item;
        }
        return nullptr;
    }
    TKvRuntimeDataItem* best = nullptr;
    double bestImpact = 0;
    for (TKvRuntimeDataItem* item : open) {
        const double impact = impactOf(item);
        // The strict comparison keeps the earlier question on a tie, and returns null when no open
        // question has positive impact.
        if (impact > bestImpact) {
            best = item;
            bestImpact = impact;
        }
    }
    return best;
}

void TKvRuntimeModule::PlanFuture()
{
    // The old plan and the page-changed flag are reset first, so a section that offers nothing
    // leaves no stale plan behind.
    nSection = nullptr;
    nItem = nullptr;
    fPageChanged = false;
    // The page a section offers next: a message item after the current one
    // that meets its criteria, a question, or a summary or report page
    // other than the current one.
    const auto plan = [this](TKvRuntimeSection* aSection) {
        switch (aSection->StreamType()) {
        case rstMessage: {
            // In the current section only the messages after the current item count; in any other
            // section the scan starts at its first item.
            const int start = aSection == fCurrSection ? aSection->ItemIndex(fCurrItem) + 1 : 0;
            for (int i = start; i < aSection->ItemCount() && !nSection; ++i) {
                if (aSection->GetItem(i)->MeetsCriteria()) {
                    nSection = aSection;
                    nItem = aSection->GetItem(i);
                }
            }
            break;
        }
        case rstData:
            if (TKvRuntimeDataItem* question = NextQuestion(static_cast<TKvRuntimeDataSection*>(aSection))) {
                nSection = aSection;
                nItem = question;
            }
            break;
        case rstSummary:
        case rstReportBuilder:
            // A summary or report page never plans itself, so staying on one moves on to a later
            // section.
            if (aSection != fCurrSection)
                nSection = aSection;
            break;
        }
    };
    // Without a current section the index starts at -1. The loop plans nothing there and steps
    // straight to the first enabled section. The current section itself is planned even when it is
    // disabled.
    int index = fCurrSection ? SectionIndex(fCurrSection) : -1;
    while (index < SectionCount()) {
        if (index >= 0)
            plan(fSections[index]);
        if (nSection)
            break;
        do
            ++index;
        while (index < SectionCount() && !fSections[index]->Enabled());
    }
    DSession::BroadcastChanges();
    DSession::ClearPendingChangeNotices();
    // The notice mark is recorded so that CanMoveNext can tell a later data change and plan again.
    fPlanMark = fKB ? fKB->NoticeMark() : 0;
}

// ---- Moving ----

bool TKvRuntimeModule::CanMoveNext()
{
    // A change of the knowledge base's data moves its notice mark even when
    // the session does not track data changes.
    if (fPageChanged || DSession::HasChanges(KV_ChangeType::changed_data) || (fKB && fKB->NoticeMark() != fPlanMark))
        PlanFuture();
    if (!nSection)
        return false;
    if (auto* question = dynamic_cast<TKvRuntimeDataItem*>(fCurrItem))
        return question->Accepted();
    return true;
}

bool TKvRuntimeModule::MoveNext()
{
    // The position is written only when there was a page before. A move from no page, as MoveHome
    // makes, writes nothing.
    const bool hadPage = fCurrSection != nullptr;
    PlanFuture();
    SetCurrSection(nSection);
    SetCurrItem(nItem);
    bool isLastPage = false;
    if (fCurrSection) {
        UpdateHistory();
        if (!dynamic_cast<TKvRuntimeDataItem*>(fCurrItem)) {
            // One page ahead: whether this is the last page. That plan
            // stays the next page, so that CanMoveNext answers for it.
            PlanFuture();
            isLastPage = nSection == nullptr;
        }
        Changed();
    }
    if (hadPage && fSession)
        WritePosition(isLastPage);
    return fCurrSection != nullptr;
}

void TKvRuntimeModule::WritePosition(bool isLastPage)
{
    // Every value goes under kDot: the completed flag, the current page, the history count and one
    // entry per history page.
    fSession->WriteBool(kDot, QStringLiteral("session_completed"), isLastPage);
    fSession->WriteString(kDot, QStringLiteral("session_onpage"), PageToString(fCurrSection, fCurrItem));
    fSession->WriteInteger(kDot, QStringLiteral("session_history_count"), fHistory.Count());
    for (int i = 0; i < fHistory.Count(); ++i) {
        TKvRuntimeBossObject* entry = fHistory[i];
        auto* item = dynamic_cast<TKvRuntimeItem*>(entry);
        // A history item is stored together with its section; a section is stored with no item.
        const QString page = item ? PageToString(SectionOf(item), item)
                                  : PageToString(static_cast<TKvRuntimeSection*>(entry), nullptr);
        fSession->WriteString(kDot, QStringLiteral("session_history_%1").arg(i), page);
    }
    SaveSession();
}

bool TKvRuntimeModule::LeaveLostQuestion()
{
    // Such a question could be neither accepted nor left, and its page is
    // in no section: the module plans afresh from its section instead.
    auto* question = dynamic_cast<TKvRuntimeDataItem*>(fCurrItem);
    // Returns false when the current item is not a question or still lies in the current section.
    if (!question || (fCurrSection && fCurrSection->ItemIndex(question) >= 0))
        return false;
    ForgetPage(question);
    // When nothing comes next, the module falls back to the first page.
    if (!MoveNext())
        MoveHome();
    return true;
}

bool TKvRuntimeModule::MovePrev()
{
    if (!CanMovePrev())
        return false;
    // The last history entry is the current page. The one before it becomes current, and the last
    // is dropped.
    TKvRuntimeBossObject* previous = fHistory[fHistory.Count() - 2];
    fHistory.Delete(fHistory.Count() - 1);
    MakeCurrent(previous);
    return true;
}

bool TKvRuntimeModule::MoveHome()
{
    SetCurrSection(nullptr);
    SetCurrItem(nullptr);
    fHistory.Clear();
    MoveNext();
    return fCurrSection != nullptr;
}

void TKvRuntimeModule::MakeCurrent(TKvRuntimeObject* anObject)
{
    if (!anObject) {
        SetCurrItem(nullptr);
        return;
    }
    if (auto* property = dynamic_cast<TKvRuntimeProperty*>(anObject))
        anObject = property->Owner();
    if (auto* section = dynamic_cast<TKvRuntimeSection*>(anObject)) {
        SetCurrSection(section);
        SetCurrItem(section->ItemCount() > 0 ? section->GetItem(0) : nullptr);
        Changed();
    } else if (auto* dataItem = dynamic_cast<TKvRuntimeDataItem*>(anObject)) {
        // Questions are tested before plain items, so they open through their topic. That also
        // records them in the history.
        MoveToTopic(dataItem->Topic());
    } else if (auto* item = dynamic_cast<TKvRuntimeItem*>(anObject)) {
        SetCurrItem(item);
        // A plain item brings its own section along as the current section.
        SetCurrSection(item->itsSection());
        Changed();
    }
}

bool TKvRuntimeModule::MoveToTopic(DBossNode* aTopic)
{
    TKvRuntimeDataItem* item = aTopic ? TopicToDataItem(aTopic) : nullptr;
    TKvRuntimeSection* section = item ? SectionOf(item) : nullptr;
    // Returns false when the topic has no question or the question lies in no section.
    if (!section)
        return false;
    SetCurrSection(section);
    SetCurrItem(item);
    UpdateHistory();
    Changed();
    return true;
}

TKvRuntimeSection* TKvRuntimeModule::SectionOf(TKvRuntimeItem* anItem) const
{
    // The item's own section is used when it has one; otherwise the sections are searched for the
    // one holding it.
    if (anItem->itsSection())
        return anItem->itsSection();
    for (TKvRuntimeSection* section : fSections) {
        if (section->ItemIndex(anItem) >= 0)
            return section;
    }
    return nullptr;
}

// ---- History ----

void TKvRuntimeModule::UpdateHistory()
{
    // The page is the current item when that item is a page by itself, else the current section.
    TKvRuntimeBossObject* page = fCurrItem && fCurrItem->IsPage() ? static_cast<TKvRuntimeBossObject*>(fCurrItem)
                                                                  : fCurrSection;
    if (!page)
        return;
    // Removing before adding keeps each page once, at the end. For history [A, B, C], a visit to A
    // gives [B, C, A].
    fHistory.Remove(page);
    fHistory.Add(page);
}

void TKvRuntimeModule::ForgetPage(TKvRuntimeBossObject* anObject)
{
    if (auto* section = dynamic_cast<TKvRuntimeSection*>(anObject)) {
        // A data section's items stay the module's.
        for (int i = 0; section->StreamType() != rstData && i < section->ItemCount(); ++i)
            ForgetPage(section->GetItem(i));
        if (fCurrSection == section)
            fCurrSection = nullptr;
        if (nSection == section)
            nSection = nullptr;
    }
    if (fCurrItem == anObject)
        fCurrItem = nullptr;
    if (nItem == anObject)
        nItem = nullptr;
    // The scan runs backward so that deleting an entry does not skip the one after it.
    for (int i = fHistory.Count() - 1; i >= 0; --i) {
        if (fHistory[i] == anObject)
            fHistory.Delete(i);
    }
}
