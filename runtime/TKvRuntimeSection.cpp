/*
 * Implements the section kinds that make up a runtime module's pages: keeping the item list,
 * deciding whether a section is enabled, streaming it, and building each kind's page content as
 * HTML. SetItem is the one path for inserting, moving and removing items; DeleteItem and LoadItems
 * go through it, and only owning sections hand a removed item back. Streaming writes the base
 * section part, then each kind's own properties, its spares and a version word 0, and then the
 * item records for the owning kinds; LoadFromStream reads the same order except the leading type
 * word. The summary section changes the module's current item (MakeCurrent) while it expands each
 * item's tag, so tags see that item. The goal and group helpers fill a new summary or report
 * section with range items bound to topics.
 */
#include "runtime/TKvRuntimeSection.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimePageFragments.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The smallest record an item can have: an empty tag database, twelve
// empty properties and a version word.
constexpr qint64 kMinItemBytes = 8 + 12 * 16 + 4;

// The bounds a range item gets for one value class of a goal's value range -1..1, and whether each
// bound itself belongs to the class.
struct TValueClass {
    const char* key;
    double maximum;
    bool maximumIncluded;
    double minimum;
    bool minimumIncluded;
};

// Highest class first, so item i takes class i; each boundary belongs to exactly one class, the
// one nearer the middle, e.g. 0.5 is Moderate, not High.
constexpr std::array<TValueClass, 3> kThreeClasses = {{
    {"strClassHigh", 1, true, 0.5, false},
    {"strClassModerate", 0.5, true, -0.5, true},
    {"strClassLow", -0.5, false, -1, true},
}};

// The same rule with cuts at ±0.33 and ±0.67: 0.67 is High, 0.33 and -0.33 Moderate, -0.67 Low.
constexpr std::array<TValueClass, 5> kFiveClasses = {{
    {"strClassVeryHigh", 1, true, 0.67, false},
    {"strClassHigh", 0.67, true, 0.33, false},
    {"strClassModerate", 0.33, true, -0.33, true},
    {"strClassLow", -0.33, false, -0.67, true},
    {"strClassVeryLow", -0.67, false, -1, true},
}};

}  // namespace

// ---- TKvRuntimeSection ----

TKvRuntimeSection::TKvRuntimeSection(TKvRuntimeModule* aModule, bool anOwnsItems)
    : TKvRuntimeBossObject(aModule), fItems(anOwnsItems)
{
    for (TKvRuntimeProperty* property : {&fPropPageTemplate, &fPropEnableVariable, &fPropOnOpenScript, &fPropOnCloseScript})
        AddToEditorList(*property);
}

TKvRuntimeSection::~TKvRuntimeSection() = default;

void TKvRuntimeSection::SetUp(const char* aTitleKey, const char* aDescriptionKey, const char* aPageTemplate,
                              TKvRuntimeHintTextType aHintType)
{
    fHintTextType = aHintType;
    // The title and description are stored already translated, in the language in use when the
    // section is made.
    propTitle().SetValue(t::GetTranslation(QString::fromLatin1(aTitleKey)));
    propDescription().SetValue(t::GetTranslation(QString::fromLatin1(aDescriptionKey)));
    fPropPageTemplate.SetValue(QString::fromLatin1(aPageTemplate));
}

TKvRuntimeItem* TKvRuntimeSection::GetItem(const QString& aName) const
{
    // Linear scan; with duplicate titles the earliest item wins, and no match gives nullptr.
    for (TKvRuntimeItem* item : fItems) {
        if (TZorvTextCompare::AsciiSame(item->propTitle().GetValue(), aName))
            return item;
    }
    return nullptr;
}

std::unique_ptr<TKvRuntimeItem> TKvRuntimeSection::SetItem(int anIndex, TKvRuntimeItem* anItem)
{
    std::unique_ptr<TKvRuntimeItem> handedBack;
    // No item: the one at anIndex comes out; fItems[anIndex] raises for an index outside the list.
    if (!anItem) {
        TKvRuntimeItem* leaving = fItems[anIndex];
        fItems.Extract(leaving);
        // Only an owning section has the module forget the item as a page and passes it back; a
        // borrowing section just drops its pointer, and the item stays the module's.
        if (fItems.OwnsObjects()) {
            itsModule()->ForgetPage(leaving);
            handedBack.reset(leaving);
        }
    } else if (fItems.Includes(anItem)) {
        // Checked against the count before the item is extracted, so a bad index leaves the list
        // unchanged; the last valid index still puts the item at the end after extraction.
        if (anIndex < 0 || anIndex >= fItems.Count())
            throw EArgumentOutOfRangeException();
        fItems.Extract(anItem);
        fItems.Insert(anIndex, anItem);
    } else {
        fItems.Insert(anIndex, anItem);
    }
    // Marked dirty after every change, a move to the same place included.
    SetDirty();
    // Empty unless an owning section removed an item.
    return handedBack;
}

std::unique_ptr<TKvRuntimeItem> TKvRuntimeSection::DeleteItem(TKvRuntimeItem* anItem)
{
    // IndexOf is negative when the item is not in the list.
    const int index = fItems.IndexOf(anItem);
    if (index < 0)
        throw EArgumentOutOfRangeException();
    return SetItem(index, nullptr);
}

TKvRuntimeItem* TKvRuntimeSection::GetCurrItem() const
{
    // The module has one current item across all sections, so it has to be checked against this
    // list.
    TKvRuntimeItem* current = itsModule()->cItem();
    return current && fItems.Includes(current) ? current : nullptr;
}

void TKvRuntimeSection::GetTopics(DBossNodeList& aTopicList) const
{
    const auto addOnce = [&aTopicList](DBossNode* aTopic) {
        if (!aTopicList.Includes(aTopic))
            aTopicList.Add(aTopic);
    };
    // Items without a topic add nothing; a group adds its direct children instead of itself, one
    // level deep, and addOnce keeps a topic reached twice at its first place only.
    for (const TKvRuntimeItem* item : fItems) {
        DBossNode* topic = item->Topic();
        if (!topic)
            continue;
        if (topic->ClassID() != kvGROUP) {
            addOnce(topic);
            continue;
        }
        for (int i = 0; i < topic->ChildrenCount(); ++i)
            addOnce(static_cast<DBossNode*>(topic->GetChild(i)));
    }
}

void TKvRuntimeSection::CollectDataNeeds(TKvRuntimeDataNeeds& aNeeds) const
{
    for (const TKvRuntimeItem* item : fItems)
        item->CollectDataNeeds(aNeeds);
}

bool TKvRuntimeSection::Enabled() const
{
    const QString variable = fPropEnableVariable.Value();
    if (variable.isEmpty())
        return true;
    const TKvRuntimeModule* module = itsModule();
    // Lowered first, so "Yes" or "TRUE" also enable; anything else, "0" and empty included, falls
    // to the second test.
    const QString value = module->GetSessionVariableAsString(variable).toLower();
    if (value == u"1" || value == u"on" || value == u"true" || value == u"yes")
        return true;
    // Example: with the variable "showExtra", a session variable section_enable_variable holding
    // "SHOWEXTRA" enables the section.
    return module->GetSessionVariableAsString(QStringLiteral("section_enable_variable")).toLower() ==
           variable.toLower();
}

int TKvRuntimeSection::UpdateStatus()
{
    status.clear();
    return 0;
}

TKvRuntimeBossObject* TKvRuntimeSection::FindBossObjectByID(const QString& anID)
{
    // The section itself is checked first, then each item in order; the first hit is returned.
    if (TKvRuntimeBossObject* found = TKvRuntimeBossObject::FindBossObjectByID(anID))
        return found;
    for (TKvRuntimeItem* item : fItems) {
        if (TKvRuntimeBossObject* found = item->FindBossObjectByID(anID))
            return found;
    }
    return nullptr;
}

QString TKvRuntimeSection::ExpandedTemplate()
{
    return itsModule()->ProcessPageTag(fPropPageTemplate.Value());
}

void TKvRuntimeSection::SaveToStream(TStream& aStream)
{
    aStream.WriteInt(StreamType());
    TKvRuntimeBossObject::SaveToStream(aStream);
    for (TKvRuntimeProperty* property : {&fPropPageTemplate, &fPropEnableVariable, &fPropOnOpenScript, &fPropOnCloseScript})
        property->SaveToStream(aStream);
    fSecSpares.SaveToStream(aStream);
    // The version word that ReadVersion(0, …) expects on load.
    aStream.WriteInt(0);
}

void TKvRuntimeSection::LoadFromStream(TStream& aStream)
{
    TKvRuntimeBossObject::LoadFromStream(aStream);
    for (TKvRuntimeProperty* property : {&fPropPageTemplate, &fPropEnableVariable, &fPropOnOpenScript, &fPropOnCloseScript})
        property->LoadFromStream(aStream);
    fSecSpares.LoadFromStream(aStream);
    // Reads the 0 that SaveToStream writes after the spares.
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeSection.LoadFromStream"));
}

void TKvRuntimeSection::SaveItems(TStream& aStream)
{
    aStream.WriteInt(fItems.Count());
    for (TKvRuntimeItem* item : fItems)
        item->SaveToStream(aStream);
}

void TKvRuntimeSection::LoadItems(TStream& aStream)
{
    // The smallest item record size is passed along with reading the count.
    const qint32 count = aStream.ReadCount(kMinItemBytes);
    for (qint32 i = 0; i < count; ++i) {
        // Each item goes into the list before it loads, at place i, so the records come back in
        // stream order ahead of any items the section already held; only owning sections call
        // this, since a data section's NewItem gives none.
        SetItem(i, NewItem().release());
        fItems[i]->LoadFromStream(aStream);
    }
}

TKvRuntimeRangeItem& TKvRuntimeSection::AddRangeItem(const QString& aTitle, DBossNode* aTopic)
{
    // NewItem of the sections that call this makes range items, which the cast relies on.
    auto* item = static_cast<TKvRuntimeRangeItem*>(NewItem().release());
    fItems.Add(item);
    item->propTitle().SetValue(aTitle);
    item->propTopic()->SetTopic(aTopic);
    return *item;
}

void TKvRuntimeSection::MakeGoalItems(const char* aTitleKey, DBossNode* aGoal, int n)
{
    // Without a goal the section keeps its default title and gets no items.
    if (!aGoal)
        return;
    const QString name = aGoal->GetName();
    // Example: key "strSummary" and goal "Risk" give the translated key, " - " and "Risk".
    propTitle().SetValue(t::GetTranslation(QString::fromLatin1(aTitleKey)) + QStringLiteral(" - ") + name);
    // For n other than 3 or 5, each of the n items is titled with the bare goal name and has no
    // bounds; n of 0 or less makes none.
    const TValueClass* classes = n == 3 ? kThreeClasses.data() : n == 5 ? kFiveClasses.data() : nullptr;
    for (int i = 0; i < n; ++i) {
        if (!classes) {
            AddRangeItem(name, aGoal);
            continue;
        }
        const TValueClass& valueClass = classes[i];
        TKvRuntimeRangeItem& item = AddRangeItem(
            name + QStringLiteral(" - ") + t::GetTranslation(QString::fromLatin1(valueClass.key)), aGoal);
        // For n = 3, item 0 is titled "Risk - " plus the translated High and covers values above
        // 0.5 up to and including 1.
        item.propMaxValue().SetAsFloat(valueClass.maximum);
        item.propMaxIncludeValue().SetAsBoolean(valueClass.maximumIncluded);
        item.propMinValue().SetAsFloat(valueClass.minimum);
        item.propMinIncludeValue().SetAsBoolean(valueClass.minimumIncluded);
    }
}

void TKvRuntimeSection::MakeGroupItems(DGoalGroupNode* aGroup)
{
    if (!aGroup)
        return;
    propTitle().SetValue(aGroup->GetName());
    for (int i = 0; i < aGroup->ChildrenCount(); ++i) {
        // Each member becomes one item titled with its name and bound to it, in child order.
        auto* member = static_cast<DBossNode*>(aGroup->GetChild(i));
        AddRangeItem(member->GetName(), member);
    }
}

// ---- TKvRuntimeMsgSection ----

TKvRuntimeMsgSection::TKvRuntimeMsgSection(TKvRuntimeModule* aModule) : TKvRuntimeSection(aModule, true)
{
    // Message sections own their items; the base constructor gets true.
    SetUp("strMessagesSectionTitle", "strMessagesSectionDescription", "XHTML_PAGE_MESSAGE",
          htMessagesSectionDescription);
    // The description is editable here as well as the base section's four properties.
    AddToEditorList(propDescription());
}

std::unique_ptr<TKvRuntimeItem> TKvRuntimeMsgSection::NewItem()
{
    return std::make_unique<TKvRuntimeMessageItem>(this);
}

QString TKvRuntimeMsgSection::CurrentPage()
{
    // A message page exists only while one of this section's items is current.
    return GetCurrItem() ? ExpandedTemplate() : QString();
}

QString TKvRuntimeMsgSection::BuildContent()
{
    auto* current = static_cast<TKvRuntimeMessageItem*>(GetCurrItem());
    return current ? itsModule()->ProcessPageTag(current->propContent().Value()) : QString();
}

void TKvRuntimeMsgSection::SaveToStream(TStream& aStream)
{
    TKvRuntimeSection::SaveToStream(aStream);
    fMsgSecSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
    // The items follow the kind's own version word.
    SaveItems(aStream);
}

void TKvRuntimeMsgSection::LoadFromStream(TStream& aStream)
{
    TKvRuntimeSection::LoadFromStream(aStream);
    fMsgSecSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeMsgSection.LoadFromStream"));
    // Mirrors SaveToStream: section part, spares, version 0, items.
    LoadItems(aStream);
}

// ---- TKvRuntimeDataSection ----

TKvRuntimeDataSection::TKvRuntimeDataSection(TKvRuntimeModule* aModule) : TKvRuntimeSection(aModule, false)
{
    // Borrows its items: the base constructor gets false.
    SetUp("strDataSectionTitle", "strDataSectionDescription", "XHTML_PAGE_DATA", htDataSectionDescription);
}

void TKvRuntimeDataSection::AppendItem(TKvRuntimeDataItem* anItem)
{
    fItems.Add(anItem);
    SetDirty();
}

int TKvRuntimeDataSection::UpdateStatus()
{
    status.clear();
    const TKvRuntimeItem* current = itsModule()->cItem();
    for (TKvRuntimeItem* item : fItems) {
        auto* dataItem = static_cast<TKvRuntimeDataItem*>(item);
        DBossNode* topic = dataItem->Topic();
        qint32 code = stNoData;
        // Has data outranks ignored, which outranks skipped: an ignored topic that holds data
        // reports stHasData.
        if (topic && topic->HasData())
            code = stHasData;
        else if (topic && topic->GetIgnore())
            code = stIgnoredData;
        else if (dataItem->Skipped())
            code = stSkippedData;
        // The selected flag is added to the code, e.g. stHasData + stSelected for the current
        // item.
        status.push_back(item == current ? code + stSelected : code);
    }
    // One code per item, so the count always equals the item count.
    return static_cast<int>(status.size());
}

QString TKvRuntimeDataSection::DataInputAsList()
{
    QStringList lines;
    for (TKvRuntimeItem* item : fItems) {
        DBossNode* topic = item->Topic();
        // Items whose topic is not a variable produce no form lines.
        const DVarNode* variable = AsVariable(topic);
        if (!variable)
            continue;
        // The topic ID names both fields, topic_choice_<id> and topic_ignore_<id>, so a submitted
        // form maps back to its topic.
        const QString id = QString::number(topic->GetID());
        const DChoiceItem* value = variable->GetValue();
        const QString v = value ? TZorvStringUtils::HtmlEncode(value->AsString(), false) : QString();
        lines << QStringLiteral("<div class=\"\">");
        // A variable with choices gets a list: the current value first and selected, an empty
        // option to clear it, then every choice, so the current value shows twice.
        if (variable->ChoicesCount() > 0) {
            lines << QStringLiteral("<select name=\"topic_choice_") + id + QStringLiteral("\" size=\"1\">");
            if (value)
                lines << QStringLiteral("<option SELECTED value=\"") + v + QStringLiteral("\">") + v +
                             QStringLiteral("</option>");
            lines << QStringLiteral("<option></option>");
            for (int c = 0; c < variable->ChoicesCount(); ++c) {
                const DChoiceItem* choice = variable->GetChoice(c);
                lines << QStringLiteral("<option value=\"") + TZorvStringUtils::HtmlEncode(choice->AsString(), false) +
                             QStringLiteral("\">") + TZorvStringUtils::HtmlEncode(choice->AsStringWithHint(), false) +
                             QStringLiteral("</option>");
            }
            lines << QStringLiteral("</select>");
        } else {
            // Without choices, a text box holding the current value, empty when there is none.
            lines << QStringLiteral("<input type=\"text\" name=\"topic_choice_") + id + QStringLiteral("\" value=\"") +
                         v + QStringLiteral("\" />");
        }
        // Required topics offer no ignore box.
        if (!topic->Required()) {
            // The box submits 1 when ticked and is ticked while the topic is
            // ignored, so the form can both set and clear the ignore.
            lines << QStringLiteral("<input type=\"checkbox\" name=\"topic_ignore_") + id +
                         QStringLiteral("\" value=\"1\"") +
                         (topic->GetIgnore() ? QStringLiteral(" CHECKED") : QString()) + QStringLiteral(" />");
            lines << t::GetTranslation(QStringLiteral("strIgnore"));
        }
        lines << QStringLiteral("</div>");
    }
    return TKvRuntimePageFragments::JoinLines(lines);
}

void TKvRuntimeDataSection::SaveToStream(TStream& aStream)
{
    TKvRuntimeSection::SaveToStream(aStream);
    fDataSecSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
}

void TKvRuntimeDataSection::LoadFromStream(TStream& aStream)
{
    TKvRuntimeSection::LoadFromStream(aStream);
    fDataSecSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeDataSection.LoadFromStream"));
}

// ---- TKvRuntimeSummarySection ----

struct TKvRuntimeSummarySection::TCandidate {
    // Points into fItems; the section owns the item.
    TKvRuntimeSummaryItem* item;
    // The criteria are tested once per build and the result kept.
    bool meets;
    // The formatted sort value; empty when the item is not sorted.
    QString key;
};

TKvRuntimeSummarySection::TKvRuntimeSummarySection(TKvRuntimeModule* aModule) : TKvRuntimeSection(aModule, true)
{
    SetUp("strSummarySectionTitle", "strSummarySectionDescription", "XHTML_PAGE_SUMMARY", htSummarySectionDescription);
    AddToEditorList(propDescription());
    AddToEditorList(fPropSortOrder);
}

TKvRuntimeSummarySection::TKvRuntimeSummarySection(TKvRuntimeModule* aModule, DBossNode* aGoal, int n)
    : TKvRuntimeSummarySection(aModule)
{
    // Runs after the delegated constructor's SetUp, so the goal title replaces the default one.
    MakeGoalItems("strSummary", aGoal, n);
}

TKvRuntimeSummarySection::TKvRuntimeSummarySection(TKvRuntimeModule* aModule, DGoalGroupNode* aGroup)
    : TKvRuntimeSummarySection(aModule)
{
    // The group's name replaces the default title.
    MakeGroupItems(aGroup);
}

std::unique_ptr<TKvRuntimeItem> TKvRuntimeSummarySection::NewItem()
{
    return std::make_unique<TKvRuntimeSummaryItem>(this, nullptr);
}

QString TKvRuntimeSummarySection::BuildContent()
{
    TKvRuntimeModule* module = itsModule();
    QStringList lines{QStringLiteral("<table class=\"summary_section\">")};
    const auto addRow = [&lines, module](const QString& aTag) {
        lines << QStringLiteral("<tr><td>") << module->ProcessPageTag(aTag) << QStringLiteral("</td></tr>");
    };
    // In DevMode, when one of this section's items is current, the table holds only that item's
    // content, unsorted and whether or not its criteria hold.
    if (auto* current = static_cast<TKvRuntimeSummaryItem*>(GetCurrItem()); current && module->DevMode()) {
        addRow(current->propContent().Value());
        lines << QStringLiteral("</table>");
        return TKvRuntimePageFragments::JoinLines(lines);
    }

    // 0 unsorted; 1 and 2 by topic value; 3 and 4 by data dissatisfaction; 1 and 3 put the largest
    // first.
    const qint32 sortOrder = fPropSortOrder.AsInteger();
    std::vector<TCandidate> candidates;
    for (TKvRuntimeItem* entry : fItems) {
        auto* item = static_cast<TKvRuntimeSummaryItem*>(entry);
        const bool meets = item->MeetsCriteria();
        // An item failing its criteria with no anti-content is dropped at once.
        if (!meets && item->propAntiContent().Value().isEmpty())
            continue;
        if (item->propExcludeFromSort().AsBoolean() || sortOrder == 0) {
            candidates.push_back({item, meets, QString()});
            continue;
        }
        DBossNode* topic = item->Topic();
        // A sorted item without a topic, or any order outside 0-4, drops the item, so an order of
        // 5 shows only the items excluded from sort.
        if (!topic || sortOrder < 1 || sortOrder > 4)
            continue;
        const double value = topic->Evaluate();
        if (sortOrder <= 2) {
            // Under orders 1 and 2, items whose topic evaluates to ERROR_FLAG are left out.
            if (value != ERROR_FLAG)
                candidates.push_back({item, meets, TZorvMathUtils::FloatToStr(value)});
        } else {
            // Negative dissatisfaction counts as 0.
            candidates.push_back({item, meets, TZorvMathUtils::FloatToStr(std::max(topic->DataDissatisfaction(), 0.0))});
        }
    }

    // "Ascending" orders put the largest number first. A scan starts only
    // when the first candidate left is sorted, and passes over those that
    // are not; the earliest wins a tie.
    const bool largestFirst = sortOrder == 1 || sortOrder == 3;
    // Selection by repeated scans. Example with largest first: [B=2, A unsorted, C=5] gives C,
    // then B, then A, while [A unsorted, B=2, C=5] gives A, C, B. Keys go through FloatToStr and
    // back, so values that format alike tie.
    while (!candidates.empty()) {
        std::size_t taken = 0;
        if (!candidates.front().key.isEmpty()) {
            double best = TZorvMathUtils::StrToFloat(candidates.front().key);
            for (std::size_t i = 1; i < candidates.size(); ++i) {
                if (candidates[i].key.isEmpty())
                    continue;
                const double number = TZorvMathUtils::StrToFloat(candidates[i].key);
                if (largestFirst ? number > best : number < best) {
                    best = number;
                    taken = i;
                }
            }
        }
        // Copied before the erase, which would leave a reference into the vector dangling.
        const TCandidate candidate = candidates[taken];
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(taken));
        const QString& tag = candidate.meets ? candidate.item->propContent().Value()
                                             : candidate.item->propAntiContent().Value();
        if (!candidate.meets && tag.isEmpty())
            continue;
        // The item is current while its tag expands, so the tag's references resolve to it;
        // afterwards the module has no current item, even if one was current before.
        module->MakeCurrent(candidate.item);
        addRow(tag);
        module->MakeCurrent(nullptr);
    }
    lines << QStringLiteral("</table>");
    return TKvRuntimePageFragments::JoinLines(lines);
}

void TKvRuntimeSummarySection::SaveToStream(TStream& aStream)
{
    TKvRuntimeSection::SaveToStream(aStream);
    fPropSortOrder.SaveToStream(aStream);
    fSumSecSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
    SaveItems(aStream);
}

void TKvRuntimeSummarySection::LoadFromStream(TStream& aStream)
{
    TKvRuntimeSection::LoadFromStream(aStream);
    fPropSortOrder.LoadFromStream(aStream);
    fSumSecSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeSummarySection.LoadFromStream"));
    LoadItems(aStream);
}

// ---- TKvRuntimeReportBuilderSection ----

TKvRuntimeReportBuilderSection::TKvRuntimeReportBuilderSection(TKvRuntimeModule* aModule)
    : TKvRuntimeSection(aModule, true)
{
    // Report-builder sections own their items.
    SetUp("strReportSectionTitle", "strReportSectionDescription", "XHTML_PAGE_REPORT", htReportSectionDescription);
    for (TKvRuntimeProperty* property :
         {&propDescription(), &fPropRankItemsByValue, &fPropCompetitiveItems, &fPropEnableUserInput, &fPropEnableItemEdit})
        AddToEditorList(*property);
}

TKvRuntimeReportBuilderSection::TKvRuntimeReportBuilderSection(TKvRuntimeModule* aModule, DBossNode* aGoal, int n)
    : TKvRuntimeReportBuilderSection(aModule)
{
    MakeGoalItems("strReport", aGoal, n);
}

TKvRuntimeReportBuilderSection::TKvRuntimeReportBuilderSection(TKvRuntimeModule* aModule, DGoalGroupNode* aGroup)
    : TKvRuntimeReportBuilderSection(aModule)
{
    MakeGroupItems(aGroup);
}

std::unique_ptr<TKvRuntimeItem> TKvRuntimeReportBuilderSection::NewItem()
{
    return std::make_unique<TKvRuntimeReportItem>(this, nullptr);
}

QString TKvRuntimeReportBuilderSection::BuildContent()
{
    const bool competitive = fPropCompetitiveItems.AsBoolean();
    const bool editing = fPropEnableItemEdit.AsBoolean();
    // Every row shares the name "snippet", so with radio buttons the browser lets only one be
    // picked; the value is the row's name.
    const auto button = [competitive](const QString& aName) {
        return QStringLiteral("<INPUT TYPE=\"") + (competitive ? QStringLiteral("radio") : QStringLiteral("checkbox")) +
               QStringLiteral("\" NAME=\"snippet\" VALUE=\"") + aName + QStringLiteral("\">");
    };
    const auto textArea = [editing](const QString& aName, const QString& aText) {
        // Without editing, snippets are plain text, but the "user" row is always a text area.
        if (!editing && aName != u"user")
            return aText;
        return QStringLiteral("<TEXTAREA NAME=\"") + aName + QStringLiteral("\" ROWS=6 COLS=0>") + aText +
               QStringLiteral("</TEXTAREA>");
    };
    QStringList lines{QStringLiteral("<table>")};
    const auto addRow = [&](const QString& aName, const QString& aText) {
        lines << QStringLiteral("<tr><td>") << button(aName) << QStringLiteral("</td><td>") << textArea(aName, aText)
              << QStringLiteral("</td></tr>");
    };
    TKvRuntimeModule* module = itsModule();
    // The row name is the item's place in fItems, counting items not shown: with item 1 hidden,
    // the snippets are "0" and "2".
    for (int i = 0; i < fItems.Count(); ++i) {
        auto* item = static_cast<TKvRuntimeReportItem*>(fItems[i]);
        if (item->MeetsCriteria())
            addRow(QString::number(i), module->ProcessPageTag(item->propContent().Value()));
        else if (!item->propAntiContent().Value().isEmpty())
            addRow(QString::number(i), module->ProcessPageTag(item->propAntiContent().Value()));
    }
    // The user's row comes last and starts empty.
    if (fPropEnableUserInput.AsBoolean())
        addRow(QStringLiteral("user"), QString());
    lines << QStringLiteral("</table>");
    return TKvRuntimePageFragments::JoinLines(lines);
}

void TKvRuntimeReportBuilderSection::SaveToStream(TStream& aStream)
{
    TKvRuntimeSection::SaveToStream(aStream);
    // The four booleans in a fixed order that LoadFromStream reads back the same way.
    for (TKvRuntimeProperty* property : {&fPropRankItemsByValue, &fPropCompetitiveItems, &fPropEnableUserInput, &fPropEnableItemEdit})
        property->SaveToStream(aStream);
    fRBSecSpares.SaveToStream(aStream);
    aStream.WriteInt(0);
    SaveItems(aStream);
}

void TKvRuntimeReportBuilderSection::LoadFromStream(TStream& aStream)
{
    TKvRuntimeSection::LoadFromStream(aStream);
    for (TKvRuntimeProperty* property : {&fPropRankItemsByValue, &fPropCompetitiveItems, &fPropEnableUserInput, &fPropEnableItemEdit})
        property->LoadFromStream(aStream);
    fRBSecSpares.LoadFromStream(aStream);
    aStream.ReadVersion(0, QStringLiteral("TKvRuntimeReportBuilderSection.LoadFromStream"));
    // The items come last, after the version word, as SaveToStream wrote them.
    LoadItems(aStream);
}
