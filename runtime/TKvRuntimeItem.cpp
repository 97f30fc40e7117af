/*
 * Implements the items a runtime module is built from. The base item holds an optional topic
 * property. A message item shows fixed content. A data item checks an answer and stores it as the
 * value of a variable topic. Summary and report items test a topic's evaluated value and data
 * satisfaction against two ranges. Every item writes its base record, its own properties in a
 * fixed order, a spares block and a trailing version 0, and reads them back in the same order.
 * Settings and RangeSettings give that order both to the stream methods and to the editor list.
 * Data items also keep session state in an ini section named after their topic.
 */
#include "runtime/TKvRuntimeItem.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimeSection.h"

#include <cmath>

namespace {

// These codes are stored in fPropDataType and written as "datatype" in session data, so their
// numbers are part of saved records and session files.
enum TDataType : qint32 { dtText = 0, dtBoolean = 1, dtInteger = 2, dtNumber = 3 };

// Looks up the translation under aKey and formats it with anArgument as its only argument.
QString message(const char* aKey, const QString& anArgument)
{
    return t::FormattedTranslation(QString::fromLatin1(aKey), {anArgument});
}

// A Boolean answer: 1/y/yes/t/true or 0/n/no/f/false in any case.
bool readBoolean(const QString& aValue, bool& aResult)
{
    // The match is on the whole lower-cased text, so " yes" with a space is not recognised. For
    // example, "Yes" gives aResult true and returns true, "NO" gives false and returns true, and
    // "maybe" gives false and returns false.
    static const QStringList trueWords = {"1", "y", "yes", "t", "true"};
    static const QStringList falseWords = {"0", "n", "no", "f", "false"};
    const QString word = aValue.toLower();
    aResult = trueWords.contains(word);
    return aResult || falseWords.contains(word);
}

// Whether aNumber lies on the allowed side of a bound; a text that is empty
// sets no bound.
bool withinMinimum(double aNumber, TKvRuntimeProperty& aMinimum, TKvRuntimeProperty& anIncluded)
{
    // An empty minimum sets no bound. The warning quotes the bound's text as it was entered.
    if (aMinimum.Value().isEmpty())
        return true;
    const bool included = anIncluded.AsBoolean();
    // With the bound not included, a minimum of 5 rejects 5 itself, and the warning uses
    // msgValueMustBeGT.
    if (included ? aNumber >= aMinimum.AsFloat() : aNumber > aMinimum.AsFloat())
        return true;
    TZorvDialogs::Warn(message(included ? "msgValueMustBeGE" : "msgValueMustBeGT", aMinimum.Value()));
    return false;
}

bool withinMaximum(double aNumber, TKvRuntimeProperty& aMaximum, TKvRuntimeProperty& anIncluded)
{
    if (aMaximum.Value().isEmpty())
        return true;
    const bool included = anIncluded.AsBoolean();
    if (included ? aNumber <= aMaximum.AsFloat() : aNumber < aMaximum.AsFloat())
        return true;
    TZorvDialogs::Warn(message(included ? "msgValueMustBeLE" : "msgValueMustBeLT", aMaximum.Value()));
    return false;
}

// Whether x satisfies a maximum and a minimum, each included or not.
bool inRange(double x, TKvRuntimeProperty& aMax, TKvRuntimeProperty& aMaxIncluded, TKvRuntimeProperty& aMin,
             TKvRuntimeProperty& aMinIncluded)
{
    // Unlike withinMinimum and withinMaximum, there is no check for an empty bound here and no
    // warning is shown. The bounds are simply read with AsFloat.
    const double maximum = aMax.AsFloat();
    const double minimum = aMin.AsFloat();
    return (aMaxIncluded.AsBoolean() ? x <= maximum : x < maximum) &&
           (aMinIncluded.AsBoolean() ? x >= minimum : x > minimum);
}

}  // namespace

// ---- TKvRuntimeDataNeeds ----

void TKvRuntimeDataNeeds::Add(DBossNode* aTopic)
{
    // fHeld drops duplicates, and fTopics keeps the topics in the order they were first added.
    if (fHeld.insert(aTopic).second)
        fTopics.Add(aTopic);
}

// ---- TKvRuntimeItem ----

TKvRuntimeItem::TKvRuntimeItem(TKvRuntimeSection* aSection, TKvRuntimeModule* aModule)
    : TKvRuntimeBossObject(aSection ? aSection->itsModule() : aModule), fSection(aSection)
{
}

TKvRuntimeItem::~TKvRuntimeItem() = default;

DBossNode* TKvRuntimeItem::Topic() const
{
    // Null when no topic property was made, which is the case for message items, or when the
    // property holds no topic.
    return fPropTopic ? fPropTopic->GetTopic() : nullptr;
}

void TKvRuntimeItem::MakeTopicProperty(TKvRuntimePropertyNameType aName, TKvRuntimeValueType aType,
                                       DBossNode* aTopic)
{
    // Replaces any topic property made before.
    fPropTopic = std::make_unique<TKvRuntimeProperty>(this, aName, aType);
    fPropTopic->SetTopic(aTopic);
}

void TKvRuntimeItem::SetTitleAndDescription(const char* aTitleKey, const char* aDescriptionKey)
{
    // Title and description are translated once, at construction, in the language current at that
    // time.
    propTitle().SetValue(t::GetTranslation(QString::fromLatin1(aTitleKey)));
    propDescription().SetValue(t::GetTranslation(QString::fromLatin1(aDescriptionKey)));
}

void TKvRuntimeItem::CollectDataNeeds(TKvRuntimeDataNeeds& aNeeds) const
{
    DBossNode* topic = Topic();
    if (!topic)
        return;
    // A variable topic is its own need. Any other topic needs the variables among its antecedents,
    // and Add keeps each of them once.
    if (topic->ClassID() == kvSVAR) {
        aNeeds.Add(topic);
        return;
    }
    DBossNodeList antecedents(false);
    topic->CollectAntecedents(antecedents);
    for (DBossNode* antecedent : antecedents) {
        if (antecedent->ClassID() == kvSVAR)
            aNeeds.Add(antecedent);
    }
}

void TKvRuntimeItem::SaveToStream(TStream& aStream)
{
    // Record layout: the boss object's record, the item spares, then version 0, which
    // LoadFromStream checks through ReadVersion.
    TKvRuntimeBossObject::SaveToStream(aStream);
    fItemSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
}

void TKvRuntimeItem::LoadFromStream(TStream& aStream)
{
    TKvRuntimeBossObject::LoadFromStream(aStream);
    fItemSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeItem.LoadFromStream"));
}

void TKvRuntimeItem::WriteTopicReference(TStream& aStream) const
{
    // A null topic is written as an empty name with id 0.
    DBossNode* topic = Topic();
    aStream.WriteString(topic ? topic->GetName() : QString());
    aStream.WriteInt(topic ? topic->GetID() : 0);
}

void TKvRuntimeItem::ReadTopicReference(TStream& aStream)
{
    const QString name = aStream.ReadString();
    const qint32 id = aStream.ReadInt();
    // Dereferences fPropTopic, so this is only for items that called MakeTopicProperty. The topic
    // is looked up in the module by both id and name.
    fPropTopic->SetTopic(itsModule()->FindTopic(id, name));
}

// ---- TKvRuntimeMessageItem ----

TKvRuntimeMessageItem::TKvRuntimeMessageItem(TKvRuntimeSection* AOwner) : TKvRuntimeItem(AOwner, nullptr)
{
    // The content starts as the placeholder "XHTML_DIV_CONTENT", and the item meets its criteria
    // only while the content is not empty.
    fHintTextType = htMessageItemDescription;
    SetTitleAndDescription("strMessageItemTitle", "strMessageItemDescription");
    fPropContent.SetValue(QStringLiteral("XHTML_DIV_CONTENT"));
    AddToEditorList(propDescription());
    AddToEditorList(fPropContent);
}

bool TKvRuntimeMessageItem::MeetsCriteria()
{
    return !IsExcluded() && NodeMeetsCriteria(nullptr);
}

bool TKvRuntimeMessageItem::NodeMeetsCriteria(DBossNode*)
{
    return !fPropContent.Value().isEmpty();
}

void TKvRuntimeMessageItem::SaveToStream(TStream& aStream)
{
    TKvRuntimeItem::SaveToStream(aStream);
    fPropContent.SaveToStream(aStream);
    fMsgItemSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
}

void TKvRuntimeMessageItem::LoadFromStream(TStream& aStream)
{
    TKvRuntimeItem::LoadFromStream(aStream);
    fPropContent.LoadFromStream(aStream);
    fMsgItemSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeMessageItem.LoadFromStream"));
}

// ---- TKvRuntimeDataItem ----

TKvRuntimeDataItem::TKvRuntimeDataItem(TKvRuntimeModule* aModule, DBossNode* aVarNode)
    : TKvRuntimeItem(nullptr, aModule)
{
    // Both bounds of a data item are included by default.
    MakeTopicProperty(pnTopic, rvtNone, aVarNode);
    fPropMinIncludeValue.SetAsBoolean(true);
    fPropMaxIncludeValue.SetAsBoolean(true);
    // Editor entries follow the Settings order.
    for (TKvRuntimeProperty* property : Settings())
        AddToEditorList(*property);
}

// This order is also the stream order in SaveToStream and LoadFromStream, so reordering or adding
// entries changes the record format.
std::array<TKvRuntimeProperty*, 8> TKvRuntimeDataItem::Settings()
{
    return {&fPropDataType, &fPropMinValue, &fPropMinIncludeValue, &fPropMaxValue, &fPropMaxIncludeValue,
            &fPropDefaultValue, &fPropHidden, &fPropRequired};
}

QString TKvRuntimeDataItem::Title() const
{
    const DBossNode* topic = Topic();
    return topic ? topic->GetName() : QString();
}

QString TKvRuntimeDataItem::Description() const
{
    const DBossNode* topic = Topic();
    return topic ? topic->GetHint() : QString();
}

bool TKvRuntimeDataItem::Accepted() const
{
    DBossNode* topic = Topic();
    // fAccepted alone is not enough: the item counts as accepted only while its topic still has
    // data.
    return fAccepted && topic && topic->HasData();
}

void TKvRuntimeDataItem::SetSkipped(bool aSkipped)
{
    fSkipped = aSkipped;
    // Sends a changed_data notice for the topic even though its value is unchanged.
    if (DBossNode* topic = Topic())
        DSession::TrackChange(KV_ChangeType::changed_data, topic);
}

void TKvRuntimeDataItem::Skip()
{
    SetSkipped(true);
}

void TKvRuntimeDataItem::UnSkip()
{
    SetSkipped(false);
}

void TKvRuntimeDataItem::ClearValue()
{
    // fAccepted is left as it is; Accepted() then depends on the topic's HasData.
    fSkipped = false;
    if (DBossNode* topic = Topic())
        topic->ClearValue();
}

bool TKvRuntimeDataItem::TryValue(const QString& aValue)
{
    // The skipped flag is reset even when the answer is then rejected.
    fSkipped = false;
    DBossNode* topic = Topic();
    DVarNode* variable = AsVariable(topic);
    if (!variable)
        return false;
    const qint32 dataType = fPropDataType.AsInteger();
    const bool integerRequired = dataType == dtInteger;
    // A variable that is always numeric forces the numeric and bound checks even for the text or
    // Boolean type. With the text type the answer is still stored as text, and with the Boolean
    // type a word like "yes" passes the Boolean check and then fails here.
    const bool numberRequired = integerRequired || dataType == dtNumber || variable->AlwaysNumeric();
    const QString name = topic->GetName();

    bool truth = false;
    if (dataType == dtBoolean && !readBoolean(aValue, truth)) {
        TZorvDialogs::ShowError(message("msgTopicRequiresBooleanInput", name));
        return false;
    }
    double number = 0;
    if (numberRequired) {
        // The integer check rounds to the nearest value: 3.0 passes, while 2.5 differs from
        // nearbyint(2.5) = 2 and is rejected.
        if (!TZorvMathUtils::ZorvVal(aValue, number) || (integerRequired && number != std::nearbyint(number))) {
            TZorvDialogs::ShowError(
                message(integerRequired ? "msgTopicRequiresIntegerInput" : "msgTopicRequiresNumericInput", name));
            return false;
        }
        if (!withinMinimum(number, fPropMinValue, fPropMinIncludeValue) ||
            !withinMaximum(number, fPropMaxValue, fPropMaxIncludeValue))
            return false;
    }

    // The old value is cleared only once every check has passed, so a rejected answer leaves the
    // previous value in place.
    variable->ClearValue();
    std::unique_ptr<DChoiceItem> item;
    switch (dataType) {
    case dtText:
        item = std::make_unique<DChoiceItem>(aValue, QString(), QString(), false, KV_ArgumentOperators::EQ, false);
        break;
    case dtBoolean:
        item = std::make_unique<DChoiceItem>(truth, aValue, QString(), QString(), KV_ArgumentOperators::EQ);
        break;
    case dtInteger:
    case dtNumber:
        item = std::make_unique<DChoiceItem>(number, QString(), QString(), KV_ArgumentOperators::EQ);
        break;
    // With an unknown data type no item is made: the variable is left cleared, yet the answer
    // counts as accepted and true is returned.
    default:
        break;
    }
    if (item)
        variable->SetValue(item.get());
    fAccepted = true;
    return true;
}

bool TKvRuntimeDataItem::MeetsCriteria()
{
    return !IsExcluded() && NodeMeetsCriteria(Topic());
}

bool TKvRuntimeDataItem::NodeMeetsCriteria(DBossNode*)
{
    // The node is ignored; only the hidden flag decides.
    return !fPropHidden.AsBoolean();
}

void TKvRuntimeDataItem::SaveToStream(TStream& aStream)
{
    TKvRuntimeItem::SaveToStream(aStream);
    WriteTopicReference(aStream);
    for (TKvRuntimeProperty* property : Settings())
        property->SaveToStream(aStream);
    fDataItemSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
}

void TKvRuntimeDataItem::LoadFromStream(TStream& aStream)
{
    TKvRuntimeItem::LoadFromStream(aStream);
    ReadTopicReference(aStream);
    for (TKvRuntimeProperty* property : Settings())
        property->LoadFromStream(aStream);
    fDataItemSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeDataItem.LoadFromStream"));
}

qint32 TKvRuntimeDataItem::SessionDataType() const
{
    const qint32 dataType = fPropDataType.AsInteger();
    const DVarNode* variable = AsVariable(Topic());
    // A text item on an always-numeric variable is saved as a number, so its valueX is written as
    // a float.
    return dataType == dtText && variable && variable->AlwaysNumeric() ? dtNumber : dataType;
}

void TKvRuntimeDataItem::SaveSessionData(TZorvMemIniFile& anIni)
{
    DBossNode* topic = Topic();
    if (!topic)
        return;
    const QString section = topic->GetName();
    const qint32 dataType = SessionDataType();
    // The id is written, but LoadSessionData finds the section by topic name only.
    anIni.WriteInteger(section, QStringLiteral("id"), topic->GetID());
    anIni.WriteBool(section, QStringLiteral("skipped"), fSkipped);
    anIni.WriteBool(section, QStringLiteral("accepted"), fAccepted);
    anIni.WriteInteger(section, QStringLiteral("datatype"), dataType);
    const DVarNode* variable = AsVariable(topic);
    // Without data the value is written as an empty string, and nothing is written for valueX.
    const DChoiceItem* value = variable && topic->HasData() ? variable->GetValue() : nullptr;
    anIni.WriteString(section, QStringLiteral("value"), value ? value->AsString() : QString());
    if (!value)
        return;
    // valueX holds the typed form of the value. Loading a Boolean or number reads it from valueX,
    // not from the text.
    if (dataType == dtBoolean)
        anIni.WriteBool(section, QStringLiteral("valueX"), value->AsBoolean());
    else if (dataType == dtInteger || dataType == dtNumber)
        anIni.WriteFloat(section, QStringLiteral("valueX"), value->AsFloat());
}

void TKvRuntimeDataItem::LoadSessionData(TZorvMemIniFile& anIni)
{
    DBossNode* topic = Topic();
    DVarNode* variable = AsVariable(topic);
    if (!variable)
        return;
    const QString section = topic->GetName();
    fSkipped = anIni.ReadBool(section, QStringLiteral("skipped"), false);
    fAccepted = anIni.ReadBool(section, QStringLiteral("accepted"), false);
    const QString value = anIni.ReadString(section, QStringLiteral("value"), QString());
    // An empty value clears the variable, but the skipped and accepted flags are still restored
    // from the section.
    if (value.isEmpty()) {
        variable->ClearValue();
        return;
    }
    std::unique_ptr<DChoiceItem> item;
    // A missing datatype is read as text. An unknown code returns without touching the variable,
    // so its current value stays.
    switch (anIni.ReadInteger(section, QStringLiteral("datatype"), dtText)) {
    case dtText:
        item = std::make_unique<DChoiceItem>(value, QString(), QString(), false, KV_ArgumentOperators::EQ, false);
        break;
    case dtBoolean:
        item = std::make_unique<DChoiceItem>(anIni.ReadBool(section, QStringLiteral("valueX"), false), value,
                                             QString(), QString(), KV_ArgumentOperators::EQ);
        break;
    case dtInteger:
    case dtNumber:
        item = std::make_unique<DChoiceItem>(anIni.ReadFloat(section, QStringLiteral("valueX"), 0), QString(),
                                             QString(), KV_ArgumentOperators::EQ);
        break;
    default:
        return;
    }
    variable->SetValue(item.get());
}

// ---- TKvRuntimeRangeItem ----

TKvRuntimeRangeItem::TKvRuntimeRangeItem(TKvRuntimeSection* aSection, DBossNode* aNode,
                                         TKvRuntimePropertyNameType aTopicName, TKvRuntimeValueType aTopicType)
    : TKvRuntimeItem(aSection, nullptr)
{
    MakeTopicProperty(aTopicName, aTopicType, aNode);
    // By default the value range is [-1, 1] and the data satisfaction range is [0, 1], all bounds
    // included.
    fPropMaxValue.SetAsFloat(1);
    fPropMaxIncludeValue.SetAsBoolean(true);
    fPropMinValue.SetAsFloat(-1);
    fPropMinIncludeValue.SetAsBoolean(true);
    fPropMaxData.SetAsFloat(1);
    fPropMaxIncludeData.SetAsBoolean(true);
    fPropMinData.SetAsFloat(0);
    fPropMinIncludeData.SetAsBoolean(true);
    fPropContent.SetValue(QStringLiteral("XHTML_DIV_CONTENT"));
}

std::array<TKvRuntimeProperty*, 10> TKvRuntimeRangeItem::RangeSettings()
{
    // This order is shared by WriteRange, ReadRange and ListRangeProperties.
    return {&fPropMaxValue, &fPropMaxIncludeValue, &fPropMinValue, &fPropMinIncludeValue, &fPropMaxData,
            &fPropMaxIncludeData, &fPropMinData, &fPropMinIncludeData, &fPropContent, &fPropAntiContent};
}

void TKvRuntimeRangeItem::ListRangeProperties()
{
    AddToEditorList(propDescription());
    AddToEditorList(*fPropTopic);
    for (TKvRuntimeProperty* property : RangeSettings())
        AddToEditorList(*property);
}

bool TKvRuntimeRangeItem::MeetsCriteria()
{
    DBossNode* topic = Topic();
    if (IsExcluded() || !topic)
        return false;
    // A group topic meets the criteria when any of its children does, so a group with no children
    // never does.
    if (topic->ClassID() != kvGROUP)
        return NodeMeetsCriteria(topic);
    for (int i = 0; i < topic->ChildrenCount(); ++i) {
        if (NodeMeetsCriteria(static_cast<DBossNode*>(topic->GetChild(i))))
            return true;
    }
    return false;
}

bool TKvRuntimeRangeItem::NodeMeetsCriteria(DBossNode* aNode)
{
    if (!aNode)
        return false;
    if (!inRange(aNode->Evaluate(), fPropMaxValue, fPropMaxIncludeValue, fPropMinValue, fPropMinIncludeValue))
        return false;
    // A dissatisfaction of 0.25 gives a satisfaction of 0.75. A negative dissatisfaction counts as
    // 0, which gives 1.
    const double satisfaction = 1 - std::max(aNode->DataDissatisfaction(), 0.0);
    return inRange(satisfaction, fPropMaxData, fPropMaxIncludeData, fPropMinData, fPropMinIncludeData);
}

void TKvRuntimeRangeItem::WriteRange(TStream& aStream)
{
    WriteTopicReference(aStream);
    for (TKvRuntimeProperty* property : RangeSettings())
        property->SaveToStream(aStream);
}

void TKvRuntimeRangeItem::ReadRange(TStream& aStream)
{
    ReadTopicReference(aStream);
    for (TKvRuntimeProperty* property : RangeSettings())
        property->LoadFromStream(aStream);
}

// ---- TKvRuntimeSummaryItem ----

TKvRuntimeSummaryItem::TKvRuntimeSummaryItem(TKvRuntimeSection* aSection, DBossNode* aNode)
    : TKvRuntimeRangeItem(aSection, aNode, pnControllingTopic, rvtTopic)
{
    fHintTextType = htSummaryItemDescription;
    SetTitleAndDescription("strSummaryItemTitle", "strSummaryItemDescription");
    ListRangeProperties();
    AddToEditorList(fPropExcludeFromSort);
}

void TKvRuntimeSummaryItem::SaveToStream(TStream& aStream)
{
    // Record layout: the base item, the range, the exclude-from-sort flag, the spares, then
    // version 0. The range item has no stream method of its own, so the chain goes straight to
    // TKvRuntimeItem.
    TKvRuntimeItem::SaveToStream(aStream);
    WriteRange(aStream);
    fPropExcludeFromSort.SaveToStream(aStream);
    fSumItemSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
}

void TKvRuntimeSummaryItem::LoadFromStream(TStream& aStream)
{
    TKvRuntimeItem::LoadFromStream(aStream);
    ReadRange(aStream);
    fPropExcludeFromSort.LoadFromStream(aStream);
    fSumItemSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeSummaryItem.LoadFromStream"));
}

// ---- TKvRuntimeReportItem ----

TKvRuntimeReportItem::TKvRuntimeReportItem(TKvRuntimeSection* aSection, DBossNode* aNode)
    : TKvRuntimeRangeItem(aSection, aNode, pnControllingDependencyNetwork, rvtGoal)
{
    // Unlike the summary item, the report item has no exclude-from-sort property, so its record
    // lacks that field.
    fHintTextType = htReportItemDescription;
    SetTitleAndDescription("strReportItemTitle", "strReportItemDescription");
    ListRangeProperties();
}

void TKvRuntimeReportItem::SaveToStream(TStream& aStream)
{
    TKvRuntimeItem::SaveToStream(aStream);
    WriteRange(aStream);
    fRepItemSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
}

void TKvRuntimeReportItem::LoadFromStream(TStream& aStream)
{
    TKvRuntimeItem::LoadFromStream(aStream);
    ReadRange(aStream);
    fRepItemSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeReportItem.LoadFromStream"));
}
