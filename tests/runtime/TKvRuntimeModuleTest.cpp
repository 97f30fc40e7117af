/*
 * Tests of a runtime module in memory over the sample knowledge base. They cover its name tables
 * of script commands and functions, its settings' defaults and editor order, and the upkeep that
 * inserts and fills data sections ahead of summary and report sections. They also check finding,
 * moving and removing sections, dropping items whose topics are removed, finding topics and
 * objects, the font size bounds and page-change tracking. The fixture helpers turn sections and
 * tables into string lists so one comparison checks a whole order.
 */
#include "engine/uKVEng_Session.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"

#include <QRegularExpression>

namespace {

class RuntimeModule : public TSampleModuleTest {
protected:
    // The titles of a data section's items (their topics' names).
    static QStringList ItemTitles(const TKvRuntimeSection* aSection)
    {
        QStringList titles;
        for (int i = 0; i < aSection->ItemCount(); ++i)
            titles << aSection->GetItem(i)->Title();
        return titles;
    }
    static QStringList Names(const TKvRuntimeNameTable& aTable)
    {
        QStringList names;
        for (int i = 0; i < aTable.Count(); ++i)
            names << aTable.Name(i);
        return names;
    }
    QStringList SectionTypes() const
    {
        QStringList types;
        for (int i = 0; i < module->SectionCount(); ++i)
            types << QString::number(module->GetSection(i)->StreamType());
        return types;
    }
    template <typename T>
    T* AddSection(int anIndex = -1)
    {
        auto* section = new T(module.get());
        // A negative index appends; the module takes the raw pointer.
        module->SetSection(anIndex < 0 ? module->SectionCount() : anIndex, section);
        return section;
    }
};

TEST_F(RuntimeModule, TheNameTablesHoldTheirNamesInRegistrationOrder)
{
    EXPECT_EQ(Names(module->scriptCommands),
              QStringList({"GoHome", "GotoNextPage", "GotoPrevPage", "GotoPage", "GotoTopic", "OpenTopic",
                           "OpenTopicHyperlink", "OpenTopicDoc", "OpenKbDoc", "OpenKbHyperLink", "ExportCurrentKbData",
                           "RunScript", "MoveToDbRecord", "Message", "if", "math", "CopyDbTable", "EditDbTable",
                           "AppendDbRow", "ReplaceDbRow", "RefreshDbTable", "DbGetFieldValue", "DbSetFieldValue",
                           "SaveSessionVariable", "LoadSessionVariable", "ShellExecute", "TopicValue", "TopicValueX",
                           "SetDataLinkValue", "SetDataLinkValueX", "Format", "Today", "Now"}));
    EXPECT_EQ(Names(module->appFunctions),
              QStringList({"app_name", "kb_name", "kb_menu", "list_goals", "list_intermediates", "list_data",
                           "kb_info", "section_content", "db_pickrecord", "db_lookup", "topic_value", "topic_bar",
                           "css_dynamic", "today", "topic_value_case"}));
    EXPECT_EQ(Names(module->sectionFunctions), QStringList({"current_section_input_list"}));
    EXPECT_EQ(Names(module->itemFunctions),
              QStringList({"current_topic_name", "current_topic_hint", "current_topic_menu", "current_topic_input",
                           "current_topic_value", "current_topic_bar", "current_topic_foreach",
                           "current_topic_hyperlink", "current_topic_input_ignore"}));
    EXPECT_EQ(module->hrefFunctions.Count(), 0);

    // Each lookup pairs a name with its expected index and parameters; a miss expects -1.
    const struct {
        const char* name;
        int index;
        QStringList params;
    } lookups[] = {{"gotonextpage", 1, {""}},
                   {"GOTOPAGE", 3, {"sectionname", "itemname"}},
                   {"MATH", 15, {"function", "args..."}},
                   {"format", 30, {"number", "formatString"}},
                   {"gotonext", -1, {}}};
    for (const auto& c : lookups) {
        const int index = module->scriptCommands.IndexOf(QString::fromLatin1(c.name));
        EXPECT_EQ(index, c.index) << c.name;
        if (index >= 0) {
            EXPECT_EQ(module->scriptCommands.Params(index), c.params) << c.name;
        }
    }
    // Index 11 is topic_bar in the list above.
    EXPECT_EQ(module->appFunctions.Params(11), QStringList({"topic_name", "style", "format", "factor", "style"}));
}

TEST_F(RuntimeModule, OverAKnowledgeBaseItAsksEveryVariableAndHasNoSections)
{
    EXPECT_TRUE(module->DevMode());
    EXPECT_EQ(module->itsKB(), sample.kb.get());
    EXPECT_EQ(module->SectionCount(), 0);
    ASSERT_EQ(module->DataItemCount(), 3);
    QStringList asked;
    for (int i = 0; i < module->DataItemCount(); ++i)
        asked << module->GetDataItem(i)->Title();
    EXPECT_EQ(asked, QStringList({"name", "score", "smoker"})) << "the knowledge base's order";
    // An empty knowledge base gives no data items, so that module stays clean.
    EXPECT_TRUE(module->dirty()) << "each data item binds its topic";
    EXPECT_EQ(module->TopicToDataItem(sample.score), module->GetDataItem(1));

    DKnowledgeBase empty;
    const TKvRuntimeModule bare(&empty);
    EXPECT_FALSE(bare.dirty());
}

TEST_F(RuntimeModule, ItsSettingsStartWithTheirDefaultsAndListInEditorOrder)
{
    // The session's user name and organization become a new module's author and organization.
    DSession::fUserName = QStringLiteral("Ann");
    DSession::fUserOrganization = QStringLiteral("Clinic");
    DKnowledgeBase empty;
    TKvRuntimeModule fresh(&empty);
    EXPECT_EQ(fresh.Title(), QStringLiteral("strRuntimeModule"));
    EXPECT_EQ(fresh.propAuthor().Value(), QStringLiteral("Ann"));
    EXPECT_EQ(fresh.propOrganization().Value(), QStringLiteral("Clinic"));
    EXPECT_EQ(fresh.propCaption().Value(), QStringLiteral("strUntitled"));
    EXPECT_EQ(fresh.propCoreTags().GetValue(), QStringLiteral("{}"));
    // A brace-wrapped uppercase GUID, 36 characters between the braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F-]{36}\\}$"))
                    .match(fresh.propProjectGuid().Value())
                    .hasMatch());
    EXPECT_EQ(fresh.FontSizePercent(), 80);
    QStringList listed;
    for (int i = 0; i < fresh.PropCount(); ++i)
        listed << KvRuntimePropertyNames(fresh.GetProp(i)->PropertyName());
    EXPECT_EQ(listed, QStringList({"strCoreTags", "strTextTagDatabase", "strImageTagDatabase", "strDescription",
                                   "strAuthor", "strOrganization", "strCaption", "strSessionDataIsRestored",
                                   "strProjectGuid", "strSendSessionData", "strPhoneHomeUrl", "strSessionDataEmail",
                                   "strPhoneHomeDestination", "strRuntimePassword", "strShowDevelopmentDocs",
                                   "strShowPrivateDocs", "strIntermediatesDisplayLevel", "strDataSortMethod",
                                   "strOnOpenScript", "strOnCloseScript"}));
    // An index equal to the count is past the end and throws.
    EXPECT_THROW(fresh.GetProp(fresh.PropCount()), EArgumentOutOfRangeException);
}

TEST_F(RuntimeModule, ASummaryOrReportBeforeAnyDataSectionGetsOneInFrontFilledWithItsNeeds)
{
    AddSection<TKvRuntimeMsgSection>();
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    summary->SetItem(0, new TKvRuntimeSummaryItem(summary, sample.outcome));
    auto* report = AddSection<TKvRuntimeReportBuilderSection>();
    report->SetItem(0, new TKvRuntimeReportItem(report, sample.health));
    // True because upkeep changed something: it inserted a data section at index 1 and filled it
    // with score and smoker, the inputs the outcome and health topics need.
    EXPECT_TRUE(module->UpdateDataSections());
    EXPECT_EQ(SectionTypes(), QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(ItemTitles(module->GetSection(1)), QStringList({"score", "smoker"}));
}

TEST_F(RuntimeModule, EachDataSectionAsksWhatTheSectionsUpToTheNextOneNeed)
{
    AddSection<TKvRuntimeDataSection>();
    auto* message = AddSection<TKvRuntimeMsgSection>();
    message->SetItem(0, new TKvRuntimeMessageItem(message));
    // With data sections at 0 and 2, each one asks for the sections after it, up to the next data
    // section.
    AddSection<TKvRuntimeDataSection>();
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    summary->SetItem(0, new TKvRuntimeSummaryItem(summary, sample.goals));
    module->UpdateDataSections();
    EXPECT_EQ(SectionTypes(), QStringList({"1", "0", "1", "2"}));
    // The message item needs no inputs, so the first data section stays empty.
    EXPECT_EQ(ItemTitles(module->GetSection(0)), QStringList());
    EXPECT_EQ(ItemTitles(module->GetSection(2)), QStringList({"score", "smoker"})) << "a group's members' needs";
}

TEST_F(RuntimeModule, WithoutSummaryOrReportNoDataSectionIsMade)
{
    // Nothing to do gives false, and a message section alone makes no data section.
    EXPECT_FALSE(module->UpdateDataSections());
    AddSection<TKvRuntimeMsgSection>();
    EXPECT_EQ(SectionTypes(), QStringList({"0"}));
}

TEST_F(RuntimeModule, SectionsAreFoundByTitleMovedAndHandedBack)
{
    auto* first = AddSection<TKvRuntimeMsgSection>();
    first->propTitle().SetValue(QStringLiteral("Welcome"));
    auto* second = AddSection<TKvRuntimeMsgSection>();
    second->propTitle().SetValue(QStringLiteral("Straße"));
    EXPECT_EQ(module->GetSection(QStringLiteral("WELCOME")), first);
    // Case is ignored only for a to z, so ß does not match SS.
    EXPECT_EQ(module->GetSection(QStringLiteral("STRASSE")), nullptr) << "only a-z compare without case";
    EXPECT_EQ(module->GetSection(QStringLiteral("straße")), second);

    module->SetSection(0, second);
    EXPECT_EQ(module->SectionIndex(second), 0);
    // With two sections, the valid indexes are 0 and 1, so 2 throws.
    EXPECT_THROW(module->SetSection(2, first), EArgumentOutOfRangeException);
    EXPECT_EQ(module->SectionIndex(first), 1) << "a refused move changes nothing";

    module->MakeCurrent(first);
    EXPECT_EQ(module->cSection(), first);
    // Passing nullptr removes the section and hands its ownership back.
    std::unique_ptr<TKvRuntimeSection> taken = module->SetSection(1, nullptr);
    EXPECT_EQ(taken.get(), first);
    EXPECT_EQ(module->SectionCount(), 1);
    EXPECT_EQ(module->cSection(), nullptr) << "a section that leaves is no longer current";
}

TEST_F(RuntimeModule, AStructuralChangeDropsTheItemsOfTopicsThatAreGone)
{
    auto* report = AddSection<TKvRuntimeReportBuilderSection>();
    report->SetItem(0, new TKvRuntimeReportItem(report, sample.health));
    report->SetItem(1, new TKvRuntimeReportItem(report, sample.outcome));
    module->MakeCurrent(report->GetItem(0));
    // Upkeep already put a data section in front of the report.
    ASSERT_EQ(SectionTypes(), QStringList({"1", "3"}));

    // With no structural change, handling returns false and keeps both items.
    EXPECT_FALSE(module->HandleKbChanges(false));
    EXPECT_EQ(report->ItemCount(), 2);
    ASSERT_TRUE(sample.kb->RemoveTopic(sample.health));
    // After the topic is removed, a structural pass drops its item and refills the data section.
    EXPECT_TRUE(module->HandleKbChanges(true));
    ASSERT_EQ(report->ItemCount(), 1);
    EXPECT_EQ(report->GetItem(0)->Topic(), sample.outcome);
    EXPECT_EQ(module->cItem(), nullptr) << "the dropped item was current";
    // Only score is still needed once health is gone.
    EXPECT_EQ(ItemTitles(module->GetSection(0)), QStringList({"score"}));
    EXPECT_TRUE(module->dirty());
}

TEST_F(RuntimeModule, FindTopicInDevelopmentModePrefersTheName)
{
    // In development mode a matching name wins over the id, case ignored; when the name fails the
    // id is used, and if both fail, null.
    EXPECT_EQ(module->FindTopic(sample.score->GetID(), QStringLiteral("SMOKER")), sample.smoker);
    EXPECT_EQ(module->FindTopic(sample.score->GetID(), QStringLiteral("gone")), sample.score);
    EXPECT_EQ(module->FindTopic(-5, QStringLiteral("gone")), nullptr);
}

TEST_F(RuntimeModule, ObjectsAreFoundByIdThroughSectionsAndItems)
{
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    auto* item = new TKvRuntimeSummaryItem(summary, sample.outcome);
    summary->SetItem(0, item);
    EXPECT_EQ(module->FindBossObjectByID(item->GetID()), item);
    EXPECT_EQ(module->FindBossObjectByID(summary->GetID()), summary);
    EXPECT_EQ(module->FindBossObjectByID(module->GetID()), module.get());
    EXPECT_EQ(module->FindBossObjectByID(QStringLiteral("{none}")), nullptr);
}

TEST_F(RuntimeModule, TheFontSizeMovesInStepsOfTenBetweenFiftyAndTwoHundred)
{
    // From 80 in steps of 10, eight steps reach 200; the other four and one more stay clamped
    // there.
    for (int i = 0; i < 12; ++i)
        module->IncFontSize();
    EXPECT_EQ(module->FontSizePercent(), 200);
    module->IncFontSize();
    EXPECT_EQ(module->FontSizePercent(), 200);
    // The size is also kept as a session variable.
    EXPECT_EQ(module->GetSessionVariableAsFloat(QStringLiteral("session_font_size_percent")), 200);
    DKnowledgeBase empty;
    TKvRuntimeModule other(&empty);
    for (int i = 0; i < 4; ++i)
        other.DecFontSize();
    EXPECT_EQ(other.FontSizePercent(), 50);
}

TEST_F(RuntimeModule, PageChangesAreNotedOnlyWhenThePageChanges)
{
    auto* section = AddSection<TKvRuntimeMsgSection>();
    EXPECT_FALSE(module->PageChanged());
    module->SetCurrSection(nullptr);
    // Setting null when nothing is current changes nothing, so no page change is noted.
    module->SetCurrItem(nullptr);
    EXPECT_FALSE(module->PageChanged());
    module->SetCurrSection(section);
    EXPECT_TRUE(module->PageChanged());
    // After the page change, the status update returns 0 and leaves the status empty.
    EXPECT_EQ(module->UpdateStatus(), 0);
    EXPECT_TRUE(module->status.empty());
}

}  // namespace
