/*
 * Exercises the runtime module's sections: message, data, summary and report-builder sections,
 * built on the sample module that TSampleModuleTest supplies. The helpers add answered variables,
 * add items whose content is a text tag rendering as the tag's lower-case name, pull the cell
 * texts out of generated table HTML, and pass generated forms to the html_form.py oracle, which
 * lists what the form would submit. The tests cover when a section is enabled, the per-item status
 * of data sections, the order and filtering of summary rows, value classes made from a goal, form
 * and report HTML, and how items are placed, moved and removed. Several tests set the module's
 * current section and item, and these change what a build produces.
 */
#include "engine/core/DChoiceItem.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/Oracle.h"

namespace {

class RuntimeSection : public TSampleModuleTest {
protected:
    // A simple variable answered with aValue.
    DSimpleVarNode* Variable(const QString& aName, double aValue)
    {
        // The variable is added to the sample's knowledge base and then answered, so every summary
        // item on it has a value to compare against its range.
        auto* variable = new DSimpleVarNode(sample.kb.get(), aName);
        EXPECT_TRUE(sample.kb->AddTopic(variable));
        Answer(variable, aValue);
        return variable;
    }
    // A summary or report item on aTopic whose content tag is aTag, a module
    // text tag whose text is the tag's name in lower case.
    template <typename TItem>
    TItem* AddItem(TKvRuntimeSection* aSection, DBossNode* aTopic, const QString& aTag)
    {
        auto* item = new TItem(aSection, aTopic);
        // Index ItemCount() appends a new item after those already there. For an item already in
        // the section, only an existing index is accepted, as the last test in this file shows.
        aSection->SetItem(aSection->ItemCount(), item);
        item->propContent().SetValue(aTag);
        // The default text for tag "High1" is "high1", so Rows() returns the lower-case name of
        // each item that was built.
        module->textTags().SetDefaultTag(aTag, aTag.toLower(), QString());
        return item;
    }
    // The texts of the table's cells (the lines after each "<tr><td>").
    static QStringList Rows(const QString& aContent)
    {
        // The generated HTML separates its lines with CRLF, so splitting on "\r\n" gives one
        // element per emitted line.
        const QStringList lines = aContent.split(QStringLiteral("\r\n"));
        QStringList rows;
        // Stopping one short of the end means the line after a marker always exists. A "<tr><td>"
        // on the last line adds no row.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] == u"<tr><td>")
                rows << lines[i + 1];
        }
        return rows;
    }
    static QStringList Submitted(const QString& aHtml)
    {
        // The HTML goes to the script on standard input. Each output line is either a submitted
        // field as name=value or a "text:" line, as the expectations below show.
        const TOracleResult read = RunOracle(QStringLiteral("html_form.py"), {}, aHtml.toUtf8());
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        return read.output.split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(RuntimeSection, EnabledFollowsItsVariableOrTheVariableNamingIt)
{
    auto* section = AddSection<TKvRuntimeMsgSection>();
    EXPECT_TRUE(section->Enabled()) << "no enable variable";
    section->propEnableVariable().SetValue(QStringLiteral("extra"));
    // The section is enabled when the named variable ("extra", looked up case-insensitively as
    // "EXTRA") holds Yes, ON or 1 in any case. It is also enabled when section_enable_variable
    // names it. A trailing space ("true ") or a near-miss name ("extras") does not count.
    const struct {
        const char* extra;
        const char* naming;
        bool enabled;
    } cases[] = {{"Yes", "", true},  {"ON", "other", true}, {"1", "", true},     {"no", "EXTRA", true},
                 {"no", "", false},  {"", "", false},       {"true ", "", false}, {"0", "extras", false}};
    for (const auto& c : cases) {
        // Cleared first, so a variable set in one case cannot leak into the next.
        module->ClearSessionVariables();
        module->SetSessionVariableAsString(QStringLiteral("EXTRA"), QString::fromLatin1(c.extra));
        module->SetSessionVariableAsString(QStringLiteral("section_enable_variable"), QString::fromLatin1(c.naming));
        EXPECT_EQ(section->Enabled(), c.enabled) << c.extra << " / " << c.naming;
    }

    // The environment answers only for the runtime's own prefix.
    module->ClearSessionVariables();
    // Both names are set, so the result shows that only the KVRT_ prefixed one falls through to
    // the environment.
    qputenv("KVRT_SECTION_FLAG", "on");
    qputenv("RUNTIME_SECTION_FLAG", "on");
    section->propEnableVariable().SetValue(QStringLiteral("KVRT_SECTION_FLAG"));
    EXPECT_TRUE(section->Enabled());
    section->propEnableVariable().SetValue(QStringLiteral("RUNTIME_SECTION_FLAG"));
    EXPECT_FALSE(section->Enabled());
    qunsetenv("KVRT_SECTION_FLAG");
    qunsetenv("RUNTIME_SECTION_FLAG");
}

TEST_F(RuntimeSection, ADataSectionReportsEachQuestionsState)
{
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    summary->SetItem(0, new TKvRuntimeSummaryItem(summary, sample.goals));
    // UpdateDataSections inserts a data section at index 0 holding one item for each of the two
    // questions under the goals, score and smoker.
    module->UpdateDataSections();
    auto* data = static_cast<TKvRuntimeDataSection*>(module->GetSection(0));
    ASSERT_EQ(data->ItemCount(), 2);
    TKvRuntimeDataItem* score = module->TopicToDataItem(sample.score);
    TKvRuntimeDataItem* smoker = module->TopicToDataItem(sample.smoker);
    // Skipping score while it is current gives it the selected and skipped-data flags together.
    // Smoker, unanswered, has no data.
    score->Skip();
    module->SetCurrSection(data);
    module->SetCurrItem(score);
    // UpdateStatus returns the number of entries it wrote into status, which is one per item.
    EXPECT_EQ(data->UpdateStatus(), 2);
    EXPECT_EQ(data->status, ZorvIntegerArray({stSelected + stSkippedData, stNoData}));
    Answer(sample.smoker, QStringLiteral("no"));
    module->SetCurrItem(smoker);
    // The module-level call gives the same per-item list here: score keeps its skip but is no
    // longer selected, and smoker is now current and answered.
    EXPECT_EQ(module->UpdateStatus(), 2);
    EXPECT_EQ(module->status, ZorvIntegerArray({stSkippedData, stSelected + stHasData}));
    sample.score->SetIgnore(true);
    data->UpdateStatus();
    EXPECT_EQ(data->status.front(), stHasData) << "a topic the user ignores counts as having data";
}

TEST_F(RuntimeSection, SummaryRowsFollowTheSortOrder)
{
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    // The values 0.2, 0.9 and 0.9 give one low item and a tie, so the orders below show how ties
    // are broken.
    DSimpleVarNode* low = Variable(QStringLiteral("low"), 0.2);
    AddItem<TKvRuntimeSummaryItem>(summary, low, QStringLiteral("Low"));
    AddItem<TKvRuntimeSummaryItem>(summary, Variable(QStringLiteral("high1"), 0.9), QStringLiteral("High1"));
    AddItem<TKvRuntimeSummaryItem>(summary, Variable(QStringLiteral("high2"), 0.9), QStringLiteral("High2"));
    // Order 0 keeps item order, 1 sorts by value from high to low, and 2 from low to high. In both
    // sorts tied items keep their relative order. Order 7 is none of these and builds no sorted
    // rows.
    const struct {
        qint32 order;
        QStringList rows;
    } orders[] = {{0, {"low", "high1", "high2"}},
                  {1, {"high1", "high2", "low"}},
                  {2, {"low", "high1", "high2"}},
                  {7, {}}};
    for (const auto& c : orders) {
        summary->propSortOrder().SetAsInteger(c.order);
        EXPECT_EQ(Rows(summary->BuildContent()), c.rows) << c.order;
    }
    EXPECT_EQ(module->cItem(), nullptr) << "each row is current only while it is built";

    // One excluded from sorting and first stands first; another is passed
    // over by the scans and comes when it is first of those left.
    auto* unsorted = static_cast<TKvRuntimeSummaryItem*>(summary->GetItem(0));
    // Item 0 (low) is excluded from sorting. Under order 1 it still comes first, because it is
    // first of the items left when the scans pass over it.
    unsorted->propExcludeFromSort().SetAsBoolean(true);
    summary->propSortOrder().SetAsInteger(1);
    EXPECT_EQ(Rows(summary->BuildContent()), QStringList({"low", "high1", "high2"}));
    // Moving the excluded item to the end puts its row after the sorted ones.
    summary->SetItem(2, unsorted);
    EXPECT_EQ(Rows(summary->BuildContent()), QStringList({"high1", "high2", "low"}));
    summary->propSortOrder().SetAsInteger(7);
    EXPECT_EQ(Rows(summary->BuildContent()), QStringList({"low"})) << "only the unsorted ones for other orders";
}

TEST_F(RuntimeSection, RowsOutOfRangeShowTheirAntiContentAndDevelopmentModeOnlyTheCurrentRow)
{
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    AddItem<TKvRuntimeSummaryItem>(summary, sample.outcome, QStringLiteral("Shown"));
    auto* other = AddItem<TKvRuntimeSummaryItem>(summary, sample.outcome, QStringLiteral("Other"));
    // A maximum of 0 puts this item out of range for the answered outcome, so its anti-content tag
    // ("not so") is shown in place of its content.
    other->propMaxValue().SetAsFloat(0);
    other->propAntiContent().SetValue(QStringLiteral("Anti"));
    module->textTags().SetDefaultTag(QStringLiteral("Anti"), QStringLiteral("not so"), QString());
    // Also out of range, but with no anti-content, so it produces no row at all.
    auto* hidden = AddItem<TKvRuntimeSummaryItem>(summary, sample.outcome, QStringLiteral("Hidden"));
    hidden->propMaxValue().SetAsFloat(0);
    Answer(sample.score, 80);
    const QString content = summary->BuildContent();
    EXPECT_TRUE(content.startsWith(QStringLiteral("<table class=\"summary_section\">\r\n")));
    EXPECT_TRUE(content.endsWith(QStringLiteral("</table>\r\n")));
    EXPECT_EQ(Rows(content), QStringList({"shown", "not so"}));

    // With this section and one of its items current, the build emits only that item's row, and
    // the current item stays set afterwards.
    module->SetCurrSection(summary);
    module->SetCurrItem(hidden);
    EXPECT_EQ(Rows(summary->BuildContent()), QStringList({"hidden"})) << "whatever its criteria";
    EXPECT_EQ(module->cItem(), hidden);
}

TEST_F(RuntimeSection, AGoalGivesValueClassesWithExactBounds)
{
    // Built from a goal with a class count, the section gets one range item per class, titled
    // "<topic> - <class key>" from high to low.
    TKvRuntimeSummarySection three(module.get(), sample.outcome, 3);
    EXPECT_EQ(three.Title(), QStringLiteral("strSummary - outcome"));
    ASSERT_EQ(three.ItemCount(), 3);
    EXPECT_EQ(three.GetItem(0)->Title(), QStringLiteral("outcome - strClassHigh"));
    EXPECT_EQ(three.GetItem(2)->Title(), QStringLiteral("outcome - strClassLow"));
    // Collects the class part of each title whose item meets its criteria, after dropping the
    // "outcome - " prefix.
    const auto meeting = [&three] {
        QStringList names;
        for (int i = 0; i < three.ItemCount(); ++i) {
            if (three.GetItem(i)->MeetsCriteria())
                names << three.GetItem(i)->Title().mid(QStringLiteral("outcome - ").size());
        }
        return names;
    };
    const struct {
        double score;
        QStringList classes;
    } cases[] = {{75, {"strClassModerate"}}, {25, {"strClassModerate"}}, {75.5, {"strClassHigh"}},
                 {24, {"strClassLow"}},      {100, {"strClassHigh"}},     {0, {"strClassLow"}}};
    for (const auto& c : cases) {
        Answer(sample.score, c.score);
        EXPECT_EQ(meeting(), c.classes) << c.score;
    }

    TKvRuntimeReportBuilderSection five(module.get(), sample.outcome, 5);
    EXPECT_EQ(five.Title(), QStringLiteral("strReport - outcome"));
    ASSERT_EQ(five.ItemCount(), 5);
    auto* high = static_cast<TKvRuntimeRangeItem*>(five.GetItem(1));
    // With five classes the high band runs from 0.33 (excluded) up to 0.67 (included). Exact
    // equality checks show the bounds are stored as these rounded values.
    EXPECT_EQ(high->propMaxValue().AsFloat(), 0.67);
    EXPECT_TRUE(high->propMaxIncludeValue().AsBoolean());
    EXPECT_EQ(high->propMinValue().AsFloat(), 0.33);
    EXPECT_FALSE(high->propMinIncludeValue().AsBoolean());
    auto* veryLow = static_cast<TKvRuntimeRangeItem*>(five.GetItem(4));
    EXPECT_EQ(veryLow->Title(), QStringLiteral("outcome - strClassVeryLow"));
    EXPECT_EQ(veryLow->propMaxValue().AsFloat(), -0.67);
    EXPECT_FALSE(veryLow->propMaxIncludeValue().AsBoolean());

    // With two classes the second item carries the plain topic title and a lower bound of -1.
    TKvRuntimeSummarySection plain(module.get(), sample.outcome, 2);
    ASSERT_EQ(plain.ItemCount(), 2);
    EXPECT_EQ(plain.GetItem(1)->Title(), QStringLiteral("outcome"));
    EXPECT_EQ(static_cast<TKvRuntimeRangeItem*>(plain.GetItem(1))->propMinValue().AsFloat(), -1);

    // Built from a group with no class count, the section gets one item per child topic, outcome
    // and health, and the group's title.
    TKvRuntimeSummarySection group(module.get(), sample.goals);
    EXPECT_EQ(group.Title(), QStringLiteral("goals"));
    ASSERT_EQ(group.ItemCount(), 2);
    EXPECT_EQ(group.GetItem(0)->Topic(), sample.outcome);
    EXPECT_EQ(group.GetItem(1)->Title(), QStringLiteral("health"));
}

TEST_F(RuntimeSection, TheDataInputFormHasOneFieldPerQuestionAndItsIgnoreBox)
{
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    summary->SetItem(0, new TKvRuntimeSummaryItem(summary, sample.goals));
    module->UpdateDataSections();
    auto* data = static_cast<TKvRuntimeDataSection*>(module->GetSection(0));
    // A required question has no ignore checkbox in the form.
    sample.score->SetRequired(true);
    // The second choice "<no>" checks that choice values and labels are HTML-escaped in the option
    // list.
    sample.smoker->AddChoice(new DChoiceItem(QStringLiteral("yes"), QStringLiteral("smokes"), QString(), false,
                                             KV_ArgumentOperators::EQ, false));
    sample.smoker->AddChoice(new DChoiceItem(QStringLiteral("<no>"), QString(), QString(), false,
                                             KV_ArgumentOperators::EQ, false));
    Answer(sample.smoker, QStringLiteral("<no>"));
    // Ignoring smoker ticks its box, so the submitted form carries topic_ignore_<id>=1.
    sample.smoker->SetIgnore(true);
    Answer(sample.score, 5);

    // Form field names are built from each topic's numeric ID, so the expected names are derived
    // from GetID().
    const QString form = data->DataInputAsList();
    const QString score = QString::number(sample.score->GetID());
    const QString smoker = QString::number(sample.smoker->GetID());
    EXPECT_EQ(form.split(QStringLiteral("\r\n")).mid(0, 3),
              QStringList({"<div class=\"\">", "<input type=\"text\" name=\"topic_choice_" + score + "\" value=\"5\" />",
                           "</div>"}))
        << "a required question has no ignore box";
    EXPECT_TRUE(form.contains(QStringLiteral("<option SELECTED value=\"&lt;no&gt;\">&lt;no&gt;</option>\r\n"
                                             "<option></option>\r\n")));
    EXPECT_TRUE(form.endsWith(QStringLiteral("Ignore\r\n</div>\r\n")));
    EXPECT_EQ(Submitted(form), QStringList({"topic_choice_" + score + "=5", "topic_choice_" + smoker + "=<no>",
                                            "topic_ignore_" + smoker + "=1", "text: Ignore"}));
    sample.smoker->SetIgnore(false);
    EXPECT_EQ(Submitted(data->DataInputAsList()),
              QStringList({"topic_choice_" + score + "=5", "topic_choice_" + smoker + "=<no>", "text: Ignore"}))
        << "the box is unticked while the topic is not ignored, and submits 1 when ticked";
}

TEST_F(RuntimeSection, AReportOffersItsSnippetsAsCheckBoxesRadioButtonsOrTextAreas)
{
    auto* report = AddSection<TKvRuntimeReportBuilderSection>();
    AddItem<TKvRuntimeReportItem>(report, sample.outcome, QStringLiteral("Good"));
    auto* out = AddItem<TKvRuntimeReportItem>(report, sample.outcome, QStringLiteral("Never"));
    // A maximum of -2 leaves "Never" out of the report. The snippet values are still item indexes,
    // so the rows carry 0 and 2.
    out->propMaxValue().SetAsFloat(-2);
    AddItem<TKvRuntimeReportItem>(report, sample.outcome, QStringLiteral("Fine"));
    Answer(sample.score, 60);
    EXPECT_EQ(report->BuildContent(),
              QStringLiteral("<table>\r\n<tr><td>\r\n<INPUT TYPE=\"checkbox\" NAME=\"snippet\" VALUE=\"0\">\r\n"
                             "</td><td>\r\ngood\r\n</td></tr>\r\n<tr><td>\r\n"
                             "<INPUT TYPE=\"checkbox\" NAME=\"snippet\" VALUE=\"2\">\r\n</td><td>\r\nfine\r\n"
                             "</td></tr>\r\n</table>\r\n"));
    // Item editing turns each snippet text into a textarea named by its index, competitive items
    // switch the checkboxes to radio buttons, and user input adds a "user" row with an empty
    // textarea.
    report->propEnableItemEdit().SetAsBoolean(true);
    report->propCompetitiveItems().SetAsBoolean(true);
    report->propEnableUserInput().SetAsBoolean(true);
    const QString edited = report->BuildContent();
    EXPECT_TRUE(edited.contains(QStringLiteral("<INPUT TYPE=\"radio\" NAME=\"snippet\" VALUE=\"2\">\r\n</td><td>\r\n"
                                               "<TEXTAREA NAME=\"2\" ROWS=6 COLS=0>fine</TEXTAREA>\r\n")));
    EXPECT_TRUE(edited.contains(QStringLiteral("VALUE=\"user\">\r\n</td><td>\r\n"
                                               "<TEXTAREA NAME=\"user\" ROWS=6 COLS=0></TEXTAREA>\r\n")));
    // No radio is checked, so only the textareas submit their text, including the empty user one.
    EXPECT_EQ(Submitted(edited), QStringList({"0=good", "2=fine", "user=", "text:"}));
}

TEST_F(RuntimeSection, AMessageSectionShowsItsCurrentItem)
{
    auto* section = AddSection<TKvRuntimeMsgSection>();
    auto* item = new TKvRuntimeMessageItem(section);
    section->SetItem(0, item);
    // The section renders only through its current item, so both tags stay unused until the item
    // is made current.
    module->textTags().SetDefaultTag(QStringLiteral("XHTML_PAGE_MESSAGE"), QStringLiteral("<p>Page</p>"), QString());
    module->textTags().SetDefaultTag(QStringLiteral("XHTML_DIV_CONTENT"), QStringLiteral("<div>Hello</div>"), QString());
    EXPECT_EQ(section->CurrentPage(), QString());
    EXPECT_EQ(section->BuildContent(), QString());
    // MakeCurrent on an item also makes its owning section current.
    module->MakeCurrent(item);
    EXPECT_EQ(module->cSection(), section);
    EXPECT_EQ(section->CurrentPage(), QStringLiteral("<p>Page</p>"));
    EXPECT_EQ(section->BuildContent(), QStringLiteral("<div>Hello</div>"));
}

TEST_F(RuntimeSection, ItemsLeaveWithoutBeingFreedAndBadIndexesRaise)
{
    auto* section = AddSection<TKvRuntimeMsgSection>();
    auto* first = new TKvRuntimeMessageItem(section);
    auto* second = new TKvRuntimeMessageItem(section);
    section->SetItem(0, first);
    // Setting a new item at an occupied index inserts it there, which pushes first to index 1.
    section->SetItem(0, second);
    EXPECT_EQ(section->ItemIndex(first), 1);
    // Setting an item that is already in the section at a new index moves it, so first returns to
    // index 0.
    section->SetItem(1, second);
    EXPECT_EQ(section->ItemIndex(second), 1) << "moved";
    // With two items, index 2 is out of range both for moving an existing item and for reading.
    EXPECT_THROW(section->SetItem(2, first), EArgumentOutOfRangeException);
    EXPECT_THROW(section->GetItem(2), EArgumentOutOfRangeException);
    first->propTitle().SetValue(QStringLiteral("Intro"));
    // Lookup by title ignores case.
    EXPECT_EQ(section->GetItem(QStringLiteral("intro")), first);

    module->MakeCurrent(second);
    // DeleteItem hands the item back as a unique_ptr, so the caller now owns it. Because the item
    // was current, the module's current item becomes null.
    std::unique_ptr<TKvRuntimeItem> handedBack = section->DeleteItem(second);
    EXPECT_EQ(handedBack.get(), second);
    EXPECT_EQ(module->cItem(), nullptr);
    // Once removed, the item is no longer found and deleting it again throws.
    EXPECT_THROW(section->DeleteItem(second), EArgumentOutOfRangeException);
}

}  // namespace
