#pragma once
// The items of the runtime module's sections: a message item is one message
// page, a data item one question about a simple variable of the knowledge
// base, a summary item one candidate row of a summary page and a report item
// one snippet of a report page. Summary and report items share their value
// and data ranges and their criteria (TKvRuntimeRangeItem).
//
// Ownership: message, summary and report items belong to the section they
// were made for; data items belong to the module, and data sections only
// borrow them. An item's topic is borrowed from the knowledge base and is
// stored by name and id, so that it can be found again on reading.

#include "engine/core/DBossNode.h"
#include "runtime/TKvRuntimeObject.h"

#include <QString>
#include <array>
#include <memory>
#include <unordered_set>

class TKvRuntimeSection;

// The simple variables the items of some sections need, in the order met,
// each once.
class TKvRuntimeDataNeeds {
public:
    void Add(DBossNode* aTopic);
    const DBossNodeList& Topics() const { return fTopics; }

private:
    DBossNodeList fTopics{false};
    std::unordered_set<const DBossNode*> fHeld;
};

class TKvRuntimeItem : public TKvRuntimeBossObject {
public:
    ~TKvRuntimeItem() override;

    TKvRuntimeSection* itsSection() const { return fSection; }
    // None for message items.
    TKvRuntimeProperty* propTopic() const { return fPropTopic.get(); }
    // The topic of the topic property; none without one.
    DBossNode* Topic() const;

    int ImageIndex() const override { return 147; }
    // The item part of a record: the boss-object part, the item spares and
    // a version word.
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

    virtual bool MeetsCriteria() = 0;
    virtual bool NodeMeetsCriteria(DBossNode* aNode) = 0;
    virtual bool IsPage() const { return true; }
    // The topic when it is a simple variable, else the simple variables
    // among its antecedents.
    void CollectDataNeeds(TKvRuntimeDataNeeds& aNeeds) const;

protected:
    // The module is the section's when a section is given.
    TKvRuntimeItem(TKvRuntimeSection* aSection, TKvRuntimeModule* aModule);

    void MakeTopicProperty(TKvRuntimePropertyNameType aName, TKvRuntimeValueType aType, DBossNode* aTopic);
    // The topic's name (empty without topic) and id (0 without topic).
    void WriteTopicReference(TStream& aStream) const;
    // Reads a name and an id and binds the topic the module finds for them.
    void ReadTopicReference(TStream& aStream);
    // Sets the title and description to the translations of the keys.
    void SetTitleAndDescription(const char* aTitleKey, const char* aDescriptionKey);

    TKvRuntimeSection* fSection;
    std::unique_ptr<TKvRuntimeProperty> fPropTopic;

private:
    TKvRuntimeSpares fItemSpares{10};
};

using TKvRuntimeItemList = TZorvObjectList<TKvRuntimeItem>;

class TKvRuntimeMessageItem : public TKvRuntimeItem {
public:
    explicit TKvRuntimeMessageItem(TKvRuntimeSection* AOwner);

    TKvRuntimeProperty& propContent() { return fPropContent; }

    // Shown while not excluded and the content tag is named.
    bool MeetsCriteria() override;
    bool NodeMeetsCriteria(DBossNode* aNode) override;
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

private:
    TKvRuntimeProperty fPropContent{this, pnContentTag, rvtTag};
    TKvRuntimeSpares fMsgItemSpares{10};
};

class TKvRuntimeDataItem : public TKvRuntimeItem {
public:
    // A data item of aModule asking aVarNode (none while a file is read).
    TKvRuntimeDataItem(TKvRuntimeModule* aModule, DBossNode* aVarNode);

    TKvRuntimeProperty& propDataType() { return fPropDataType; }
    TKvRuntimeProperty& propMinValue() { return fPropMinValue; }
    TKvRuntimeProperty& propMinIncludeValue() { return fPropMinIncludeValue; }
    TKvRuntimeProperty& propMaxValue() { return fPropMaxValue; }
    TKvRuntimeProperty& propMaxIncludeValue() { return fPropMaxIncludeValue; }
    TKvRuntimeProperty& propDefaultValue() { return fPropDefaultValue; }
    TKvRuntimeProperty& propHidden() { return fPropHidden; }
    TKvRuntimeProperty& propRequired() { return fPropRequired; }

    // The topic's name and hint; empty once the topic is gone.
    QString Title() const override;
    QString Description() const override;
    int ImageIndex() const override { return 87; }

    bool Skipped() const { return fSkipped; }
    // Accepted by TryValue, and the topic still has data.
    bool Accepted() const;
    void SetAccepted(bool anAccepted) { fAccepted = anAccepted; }
    // Set or clear the skip, with a data-change notice for the topic.
    void Skip();
    void UnSkip();
    // Clears the skip and the topic's value.
    void ClearValue();
    // Checks a typed or chosen answer against the data type and the bounds;
    // a passing answer becomes the topic's value, a failing one is reported
    // through the message dialogs and changes nothing.
    bool TryValue(const QString& aValue);

    bool MeetsCriteria() override;
    // Shown unless hidden when the topic has data.
    bool NodeMeetsCriteria(DBossNode* aNode) override;
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;
    // The answer in the ini section named by the topic.
    void SaveSessionData(TZorvMemIniFile& anIni) override;
    void LoadSessionData(TZorvMemIniFile& anIni) override;

private:
    // The stored settings, in record order.
    std::array<TKvRuntimeProperty*, 8> Settings();
    void SetSkipped(bool aSkipped);
    // The data type stored with the session: a number for text answers of
    // a topic that always holds numbers.
    qint32 SessionDataType() const;

    TKvRuntimeProperty fPropDataType{this, pnDataType, rvtDataType};
    TKvRuntimeProperty fPropMinValue{this, pnMinValue, rvtString};
    TKvRuntimeProperty fPropMinIncludeValue{this, pnIncludeMinValue, rvtBoolean};
    TKvRuntimeProperty fPropMaxValue{this, pnMaxValue, rvtString};
    TKvRuntimeProperty fPropMaxIncludeValue{this, pnIncludeMaxValue, rvtBoolean};
    TKvRuntimeProperty fPropDefaultValue{this, pnDefaultValue, rvtString};
    TKvRuntimeProperty fPropHidden{this, pnHiddenWhenHasData, rvtBoolean};
    TKvRuntimeProperty fPropRequired{this, pnRequiredNoSkipping, rvtBoolean};
    TKvRuntimeSpares fDataItemSpares{10};
    bool fSkipped = false;
    bool fAccepted = false;
};

using TKvRuntimeDataItemList = TZorvObjectList<TKvRuntimeDataItem>;

// What summary and report items share: a topic (a goal, a group of goals or
// a calculated topic), the value and data-satisfaction ranges in which they
// show, and the content tags for in and out of range.
class TKvRuntimeRangeItem : public TKvRuntimeItem {
public:
    TKvRuntimeProperty& propMaxValue() { return fPropMaxValue; }
    TKvRuntimeProperty& propMaxIncludeValue() { return fPropMaxIncludeValue; }
    TKvRuntimeProperty& propMinValue() { return fPropMinValue; }
    TKvRuntimeProperty& propMinIncludeValue() { return fPropMinIncludeValue; }
    TKvRuntimeProperty& propMaxData() { return fPropMaxData; }
    TKvRuntimeProperty& propMaxIncludeData() { return fPropMaxIncludeData; }
    TKvRuntimeProperty& propMinData() { return fPropMinData; }
    TKvRuntimeProperty& propMinIncludeData() { return fPropMinIncludeData; }
    TKvRuntimeProperty& propContent() { return fPropContent; }
    TKvRuntimeProperty& propAntiContent() { return fPropAntiContent; }

    // Not excluded and the topic in range; a group when any member is.
    bool MeetsCriteria() override;
    // The node's value and data satisfaction within both ranges.
    bool NodeMeetsCriteria(DBossNode* aNode) override;

protected:
    TKvRuntimeRangeItem(TKvRuntimeSection* aSection, DBossNode* aNode, TKvRuntimePropertyNameType aTopicName,
                        TKvRuntimeValueType aTopicType);

    // The editor list's description, topic and the ten range properties.
    void ListRangeProperties();
    // The topic reference and the ten range and content properties.
    void WriteRange(TStream& aStream);
    void ReadRange(TStream& aStream);

private:
    // The range and content settings, in record order.
    std::array<TKvRuntimeProperty*, 10> RangeSettings();

    TKvRuntimeProperty fPropMaxValue{this, pnMaxValue, rvtGoalValue};
    TKvRuntimeProperty fPropMaxIncludeValue{this, pnIncludeMaxValue, rvtBoolean};
    TKvRuntimeProperty fPropMinValue{this, pnMinValue, rvtGoalValue};
    TKvRuntimeProperty fPropMinIncludeValue{this, pnIncludeMinValue, rvtBoolean};
    TKvRuntimeProperty fPropMaxData{this, pnMaxDataSatisfaction, rvtDataSufficiency};
    TKvRuntimeProperty fPropMaxIncludeData{this, pnIncludeMaxDataSatisfaction, rvtBoolean};
    TKvRuntimeProperty fPropMinData{this, pnMinDataSatisfaction, rvtDataSufficiency};
    TKvRuntimeProperty fPropMinIncludeData{this, pnIncludeMinDataSatisfaction, rvtBoolean};
    TKvRuntimeProperty fPropContent{this, pnContentTag, rvtTopicTag};
    TKvRuntimeProperty fPropAntiContent{this, pnAntiContentTag, rvtTopicTag};
};

class TKvRuntimeSummaryItem : public TKvRuntimeRangeItem {
public:
    TKvRuntimeSummaryItem(TKvRuntimeSection* aSection, DBossNode* aNode);

    TKvRuntimeProperty& propExcludeFromSort() { return fPropExcludeFromSort; }

    // Its rows show on the section's page.
    bool IsPage() const override { return false; }
    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

private:
    TKvRuntimeProperty fPropExcludeFromSort{this, pnExcludeFromSort, rvtBoolean};
    TKvRuntimeSpares fSumItemSpares{8};
};

class TKvRuntimeReportItem : public TKvRuntimeRangeItem {
public:
    TKvRuntimeReportItem(TKvRuntimeSection* aSection, DBossNode* aNode);

    // The user's edit of the snippet; not stored with the module.
    TKvRuntimeProperty& propEditedContent() { return fPropEditedContent; }

    void SaveToStream(TStream& aStream) override;
    void LoadFromStream(TStream& aStream) override;

private:
    TKvRuntimeProperty fPropEditedContent{this, pnUserEditedContent, rvtString};
    TKvRuntimeSpares fRepItemSpares{9};
};
