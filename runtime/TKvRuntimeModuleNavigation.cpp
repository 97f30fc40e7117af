// Making a page current, moving forward and back, and keeping the history
// of pages visited. No question is planned yet: the next page is the next
// one in order.

#include "runtime/TKvRuntimeModule.h"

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
        MoveToTopic(dataItem->Topic());
    } else if (auto* item = dynamic_cast<TKvRuntimeItem*>(anObject)) {
        SetCurrItem(item);
        SetCurrSection(item->itsSection());
        Changed();
    }
}

bool TKvRuntimeModule::MoveToTopic(DBossNode* aTopic)
{
    TKvRuntimeDataItem* item = aTopic ? TopicToDataItem(aTopic) : nullptr;
    if (!item)
        return false;
    for (TKvRuntimeSection* section : fSections) {
        if (section->ItemIndex(item) < 0)
            continue;
        SetCurrSection(section);
        SetCurrItem(item);
        UpdateHistory();
        Changed();
        return true;
    }
    return false;
}

bool TKvRuntimeModule::MoveHome()
{
    SetCurrSection(nullptr);
    SetCurrItem(nullptr);
    fHistory.Clear();
    return false;
}

bool TKvRuntimeModule::MoveNext()
{
    const int item = fCurrSection && fCurrItem ? fCurrSection->ItemIndex(fCurrItem) : -1;
    const int section = fCurrSection ? SectionIndex(fCurrSection) : -1;
    if (fCurrSection && item + 1 < fCurrSection->ItemCount() && fCurrSection->GetItem(item + 1)->IsPage())
        MakeCurrent(fCurrSection->GetItem(item + 1));
    else if (section + 1 < SectionCount())
        MakeCurrent(GetSection(section + 1));
    else
        return false;
    UpdateHistory();
    return true;
}

bool TKvRuntimeModule::MovePrev()
{
    if (fHistory.Count() < 2)
        return false;
    fHistory.Delete(fHistory.Count() - 1);
    MakeCurrent(fHistory[fHistory.Count() - 1]);
    return true;
}

void TKvRuntimeModule::UpdateHistory()
{
    TKvRuntimeBossObject* page = fCurrItem && fCurrItem->IsPage() ? static_cast<TKvRuntimeBossObject*>(fCurrItem)
                                                                  : fCurrSection;
    if (!page)
        return;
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
    for (int i = fHistory.Count() - 1; i >= 0; --i) {
        if (fHistory[i] == anObject)
            fHistory.Delete(i);
    }
}
