#pragma once
// The sections of a runtime module, in page order: a message section shows
// one page per message item, a data section asks its questions, a summary
// section lists the summary items whose criteria hold, and a report-builder
// section offers report snippets to pick and edit.
//
// Ownership: message, summary and report-builder sections own their items;
// a data section borrows its items from the module's data items, which the
// module fills in (UpdateDataSections) and never stores with the section.
// An item that leaves a section (SetItem with none, DeleteItem) is never
// freed by it: an owning section hands it back to the caller.

#include "engine/uKVEng_GUID.h"
#include "runtime/TKvRuntimeItem.h"

#include <QString>
#include <memory>

class DGoalGroupNode;

class TKvRuntimeSection : public TKvRuntimeBossObject {
public:
    ~TKvRuntimeSection() override;

    int ImageIndex() const override { return 116; }
    TKvRuntimeProperty& propPageTemplate() { return fPropPageTemplate; }
    TKvRuntimeProperty& propEnableVariable() { return fPropEnableVariable; }
    TKvRuntimeProperty& propOnOpenScript() { return fPropOnOpenScript; }
    TKvRuntimeProperty& propOnCloseScript() { return fPropOnCloseScript; }

    int ItemCount() const { return fItems.Count(); }
    int ItemIndex(const TKvRuntimeItem* anItem) const { return fItems.IndexOf(anItem); }
    // Raises EArgumentOutOfRangeException for an index outside.
    TKvRuntimeItem* GetItem(int anIndex) const { return fItems[anIndex]; }
    // The first item titled aName, letters a-z compared without case.
    TKvRuntimeItem* GetItem(const QString& aName) const;
    // anItem not in the list is inserted at anIndex (and taken over when the
    // section owns its items); in the list it moves to anIndex. None takes
    // the item at anIndex out. An item that leaves is handed back when the
    // section owned it. Raises EArgumentOutOfRangeException for a bad index.
    std::unique_ptr<TKvRuntimeItem> SetItem(int anIndex, TKvRuntimeItem* anItem);
    // Takes anItem out as SetItem does; raises EArgumentOutOfRangeException
    // when it is not in the section.
    std::unique_ptr<TKvRuntimeItem> DeleteItem(TKvRuntimeItem* anItem);
    // The module's current item when it is in this section.
    TKvRuntimeItem* GetCurrItem() const;
    // The items' topics in order, a goal group's members in its place.
    void GetTopics(DBossNodeList& aTopicList) const;
    void CollectDataNeeds(TKvRuntimeDataNeeds& aNeeds) const;

    // Whether the section takes part in the pages: no enable variable, the
    // variable set to 1/on/true/yes, or "section_enable_variable" naming it.
    virtual bool Enabled() const;
    TKvRuntimeBossObject* FindBossObjectByID(const QString& anID) override;

    virtual TKvRuntimeSectionStreamType StreamType() const = 0;
    // A new item of the section's kind without topic; none for data sections.
    virtual std::unique_ptr<TKvRuntimeItem> NewItem() = 0;
    virtual QString CurrentPage() = 0;
    virtual QString BuildContent() = 0;
    // Fills status with the code of each item and returns the count; only
    // data sections have any.
    virtual int UpdateStatus();

    // The stream type and the section part; a reader of the module takes
    // the type, so LoadFromStream starts with the section part.
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

    ZorvIntegerArray status;

protected:
    TKvRuntimeSection(TKvRuntimeModule* aModule, bool anOwnsItems);

    // The title and description from their keys, the page template, the
    // hint type and the description in the editor list.
    void SetUp(const char* aTitleKey, const char* aDescriptionKey, const char* aPageTemplate,
               TKvRuntimeHintTextType aHintType);
    // The expanded page template.
    QString ExpandedTemplate();
    // Item count and records, each item made with NewItem.
    void SaveItems(TStream& aStream);
    void LoadItems(TStream& aStream);
    // Appends a new item titled aTitle, bound to aTopic.
    TKvRuntimeRangeItem& AddRangeItem(const QString& aTitle, DBossNode* aTopic);
    // n items for a goal, value classes of it when n is 3 or 5.
    void MakeGoalItems(const char* aTitleKey, DBossNode* aGoal, int n);
    // One item per member of a group.
    void MakeGroupItems(DGoalGroupNode* aGroup);

    TKvRuntimeItemList fItems;

private:
    TKvRuntimeProperty fPropPageTemplate{this, pnPageTemplateTag, rvtTag};
    TKvRuntimeProperty fPropEnableVariable{this, pnSectionEnableVariable, rvtString};
    TKvRuntimeProperty fPropOnOpenScript{this, pnOnOpenScript, rvtTag};
    TKvRuntimeProperty fPropOnCloseScript{this, pnOnCloseScript, rvtTag};
    TKvRuntimeSpares fSecSpares{7};
};

using TKvRuntimeSectionList = TZorvObjectList<TKvRuntimeSection>;

class TKvRuntimeMsgSection : public TKvRuntimeSection {
public:
    explicit TKvRuntimeMsgSection(TKvRuntimeModule* aModule);

    TKvRuntimeSectionStreamType StreamType() const override { return rstMessage; }
    std::unique_ptr<TKvRuntimeItem> NewItem() override;
    // The page of the current item; empty without one.
    QString CurrentPage() override;
    // The current item's expanded content tag; empty without one.
    QString BuildContent() override;
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

private:
    TKvRuntimeSpares fMsgSecSpares{10};
};

class TKvRuntimeDataSection : public TKvRuntimeSection {
public:
    explicit TKvRuntimeDataSection(TKvRuntimeModule* aModule);

    int ImageIndex() const override { return 87; }
    TKvRuntimeSectionStreamType StreamType() const override { return rstData; }
    std::unique_ptr<TKvRuntimeItem> NewItem() override { return nullptr; }
    QString CurrentPage() override { return ExpandedTemplate(); }
    // The data page is built by its template's tags.
    QString BuildContent() override { return QString(); }
    // Has data, ignored, skipped or no data for each item, plus stSelected
    // for the current one.
    int UpdateStatus() override;
    // Empties the item list; the items stay the module's.
    void ClearItems() { fItems.Clear(); }
    // Appends a data item the section does not hold yet, as SetItem at the
    // end does, without looking for it first.
    void AppendItem(TKvRuntimeDataItem* anItem);
    // The input form of every question of the section, lines ended CR LF.
    QString DataInputAsList();
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

private:
    TKvRuntimeSpares fDataSecSpares{10};
};

class TKvRuntimeSummarySection : public TKvRuntimeSection {
public:
    explicit TKvRuntimeSummarySection(TKvRuntimeModule* aModule);
    // Titled after the goal, with n items bound to it (value classes when
    // n is 3 or 5).
    TKvRuntimeSummarySection(TKvRuntimeModule* aModule, DBossNode* aGoal, int n);
    // Titled after the group, with one item per member.
    TKvRuntimeSummarySection(TKvRuntimeModule* aModule, DGoalGroupNode* aGroup);

    TKvRuntimeProperty& propSortOrder() { return fPropSortOrder; }

    TKvRuntimeSectionStreamType StreamType() const override { return rstSummary; }
    std::unique_ptr<TKvRuntimeItem> NewItem() override;
    QString CurrentPage() override { return ExpandedTemplate(); }
    // A table of the content of every item whose criteria hold (or the
    // anti-content of those that do not), in the sort order.
    QString BuildContent() override;
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

private:
    struct TCandidate;

    TKvRuntimeProperty fPropSortOrder{this, pnSortOrder, rvtSortOrder};
    TKvRuntimeSpares fSumSecSpares{9};
};

class TKvRuntimeReportBuilderSection : public TKvRuntimeSection {
public:
    explicit TKvRuntimeReportBuilderSection(TKvRuntimeModule* aModule);
    TKvRuntimeReportBuilderSection(TKvRuntimeModule* aModule, DBossNode* aGoal, int n);
    TKvRuntimeReportBuilderSection(TKvRuntimeModule* aModule, DGoalGroupNode* aGroup);

    // The user's own text; not stored with the module.
    TKvRuntimeProperty& propUserInput() { return fPropUserInput; }
    TKvRuntimeProperty& propRankItemsByValue() { return fPropRankItemsByValue; }
    TKvRuntimeProperty& propCompetitiveItems() { return fPropCompetitiveItems; }
    TKvRuntimeProperty& propEnableUserInput() { return fPropEnableUserInput; }
    TKvRuntimeProperty& propEnableItemEdit() { return fPropEnableItemEdit; }

    TKvRuntimeSectionStreamType StreamType() const override { return rstReportBuilder; }
    std::unique_ptr<TKvRuntimeItem> NewItem() override;
    QString CurrentPage() override { return ExpandedTemplate(); }
    // A table offering each snippet (radio buttons when the items compete,
    // else check boxes), as text areas when items may be edited.
    QString BuildContent() override;
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

private:
    TKvRuntimeProperty fPropUserInput{this, pnUserItemInput, rvtString};
    TKvRuntimeProperty fPropRankItemsByValue{this, pnRankItemsByValue, rvtBoolean};
    TKvRuntimeProperty fPropCompetitiveItems{this, pnCompetitiveItems, rvtBoolean};
    TKvRuntimeProperty fPropEnableUserInput{this, pnEnableUserItem, rvtBoolean};
    TKvRuntimeProperty fPropEnableItemEdit{this, pnEnableItemEditing, rvtBoolean};
    TKvRuntimeSpares fRBSecSpares{10};
};
