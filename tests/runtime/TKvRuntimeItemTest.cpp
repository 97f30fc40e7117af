/*
 * Checks the runtime items of the sample module one behaviour at a time. It covers how a data
 * item's TryValue checks answers by data type and bounds, how skipping, accepting and clearing
 * interact, and how a summary item's ranges judge a goal's value and data satisfaction. It also
 * checks which topics an item needs and how session data survives a round trip through an INI file
 * that an external Python script reads back. ItemOf looks up the data item the module made for a
 * topic; SummaryItem appends a new summary section with one item on each call.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvIniFiles.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

namespace {

class RuntimeItem : public TSampleModuleTest {
protected:
    TKvRuntimeDataItem* ItemOf(const DBossNode* aTopic) const { return module->TopicToDataItem(aTopic); }
    static QString ValueText(const DSimpleVarNode* aVariable)
    {
        return aVariable->GetValue() ? aVariable->GetValue()->AsString() : QStringLiteral("(none)");
    }
    // A summary section of the module holding one item on aTopic.
    TKvRuntimeSummaryItem* SummaryItem(DBossNode* aTopic)
    {
        auto* section = new TKvRuntimeSummarySection(module.get());
        module->SetSection(module->SectionCount(), section);
        auto* item = new TKvRuntimeSummaryItem(section, aTopic);
        section->SetItem(0, item);
        return item;
    }
};

TEST_F(RuntimeItem, TryValueChecksNumbersAgainstTheBoundsTheTextsSet)
{
    TKvRuntimeDataItem* item = ItemOf(sample.score);
    item->propDataType().SetAsInteger(3);
    item->propMinValue().SetValue(QStringLiteral("0"));
    // The minimum 0 is excluded, and the maximum 10, left at its default, is included, as the
    // cases show.
    item->propMinIncludeValue().SetAsBoolean(false);
    item->propMaxValue().SetValue(QStringLiteral("10"));
    const struct {
        const char* typed;
        bool accepted;
        const char* message;
    } cases[] = {{"0", false, "warning: above 0"},
                 {"-3", false, "warning: above 0"},
                 {"10", true, ""},
                 {"0.5", true, ""},
                 {"10.5", false, "warning: at most 10"},
                 {"ten", false, "error: score takes a number"},
                 {"", false, "error: score takes a number"}};
    for (const auto& c : cases) {
        messages.clear();
        // Cleared each round, so a refused answer leaves "(none)" and an accepted one shows as
        // typed.
        sample.score->ClearValue();
        EXPECT_EQ(item->TryValue(QString::fromLatin1(c.typed)), c.accepted) << c.typed;
        // Bounds give warnings from the base texts, such as "above 0"; an answer that is no number
        // gives an error.
        EXPECT_EQ(messages.join(u'|'), QString::fromLatin1(c.message)) << c.typed;
        EXPECT_EQ(ValueText(sample.score), c.accepted ? QString::fromLatin1(c.typed) : QStringLiteral("(none)"))
            << c.typed;
    }

    item->propMaxIncludeValue().SetAsBoolean(false);
    // With the maximum now excluded too, 10 itself is refused.
    EXPECT_FALSE(item->TryValue(QStringLiteral("10")));
    EXPECT_EQ(messages.last(), QStringLiteral("warning: below 10"));
    item->propMaxValue().SetValue(QString());
    // The empty text reads as 0, yet it sets no bound, as 1e6 passing shows.
    ASSERT_EQ(item->propMaxValue().AsFloat(), 0);
    EXPECT_TRUE(item->TryValue(QStringLiteral("1e6"))) << "an empty maximum text sets no bound";
}

TEST_F(RuntimeItem, TryValueTakesBooleanWordsAndWholeNumbersAsTheDataTypeSays)
{
    TKvRuntimeDataItem* smoker = ItemOf(sample.smoker);
    // Data type 1 takes yes/no words in any case and keeps the typed text, while AsBoolean gives
    // its truth.
    smoker->propDataType().SetAsInteger(1);
    EXPECT_TRUE(smoker->TryValue(QStringLiteral("YES")));
    ASSERT_NE(sample.smoker->GetValue(), nullptr);
    EXPECT_TRUE(sample.smoker->GetValue()->AsBoolean());
    EXPECT_EQ(sample.smoker->GetValue()->AsString(), QStringLiteral("YES"));
    EXPECT_TRUE(smoker->TryValue(QStringLiteral("f")));
    EXPECT_FALSE(sample.smoker->GetValue()->AsBoolean());
    EXPECT_FALSE(smoker->TryValue(QStringLiteral("maybe")));
    EXPECT_EQ(messages, QStringList({"error: smoker takes yes or no"}));
    EXPECT_EQ(sample.smoker->GetValue()->AsString(), QStringLiteral("f")) << "a refused answer changes nothing";

    TKvRuntimeDataItem* name = ItemOf(sample.name);
    // Data type 2 takes whole numbers only; data type 0, set further on, keeps any text, markup
    // included.
    name->propDataType().SetAsInteger(2);
    EXPECT_FALSE(name->TryValue(QStringLiteral("7.5")));
    EXPECT_EQ(messages.last(), QStringLiteral("error: name takes a whole number"));
    EXPECT_TRUE(name->TryValue(QStringLiteral("8")));
    EXPECT_EQ(sample.name->GetValue()->AsFloat(), 8);
    name->propDataType().SetAsInteger(0);
    EXPECT_TRUE(name->TryValue(QStringLiteral("Ann <b>")));
    EXPECT_EQ(sample.name->GetValue()->AsString(), QStringLiteral("Ann <b>"));
}

TEST_F(RuntimeItem, AnAnswerIsAcceptedWhileItsTopicHasData)
{
    TKvRuntimeDataItem* item = ItemOf(sample.score);
    // Skipping counts as a change of score's data in the session.
    item->Skip();
    EXPECT_TRUE(item->Skipped());
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_data, sample.score));
    EXPECT_TRUE(item->TryValue(QStringLiteral("40")));
    EXPECT_FALSE(item->Skipped()) << "an answer ends the skip";
    EXPECT_TRUE(item->Accepted());
    // Accepted follows whether the topic has a value, whether the item or Answer set it.
    sample.score->ClearValue();
    EXPECT_FALSE(item->Accepted());
    Answer(sample.score, 20);
    EXPECT_TRUE(item->Accepted());
    item->Skip();
    // Clearing through the item also ends the skip.
    item->ClearValue();
    EXPECT_FALSE(item->Skipped());
    EXPECT_EQ(sample.score->GetValue(), nullptr);
    item->propHidden().SetAsBoolean(true);
    EXPECT_FALSE(item->MeetsCriteria());
}

TEST_F(RuntimeItem, WithTheDefaultRangesEveryGoalValueMeetsTheCriteria)
{
    TKvRuntimeSummaryItem* item = SummaryItem(sample.outcome);
    // Scores 0 to 100 span the outcome's whole scale, so the default ranges take each of them.
    for (double score : {0.0, 12.5, 50.0, 99.0, 100.0}) {
        Answer(sample.score, score);
        EXPECT_TRUE(item->MeetsCriteria()) << score;
    }
    item->SetExcluded(true);
    EXPECT_FALSE(item->MeetsCriteria());
    item->SetExcluded(false);
    item->propTopic()->SetTopic(nullptr);
    EXPECT_FALSE(item->MeetsCriteria()) << "no topic";
}

TEST_F(RuntimeItem, TheRangesApplyToTheValueAndToTheDataSatisfaction)
{
    TKvRuntimeSummaryItem* item = SummaryItem(sample.outcome);
    // Minimum 0.5, excluded: with 0..100 mapped onto -1..1, score 75 gives exactly 0.5 and fails,
    // 75.5 passes, and 50 gives 0.
    item->propMinValue().SetAsFloat(0.5);
    item->propMinIncludeValue().SetAsBoolean(false);
    const struct {
        double score;
        bool meets;
    } values[] = {{75, false}, {75.5, true}, {100, true}, {50, false}};
    for (const auto& c : values) {
        Answer(sample.score, c.score);
        EXPECT_EQ(item->MeetsCriteria(), c.meets) << c.score;
    }
    // Data satisfaction: answered, it is 1, which a maximum of 1 not included refuses.
    Answer(sample.score, 100);
    item->propMaxIncludeData().SetAsBoolean(false);
    EXPECT_FALSE(item->MeetsCriteria());

    // A group meets the criteria as soon as one member does.
    TKvRuntimeSummaryItem* group = SummaryItem(sample.goals);
    group->propMinValue().SetAsFloat(0.5);
    group->propMinIncludeValue().SetAsBoolean(false);
    // Score 90 gives outcome 0.8, which is enough on its own.
    Answer(sample.score, 90);
    Answer(sample.smoker, QStringLiteral("no"));
    EXPECT_TRUE(group->MeetsCriteria());
    // Score 10 gives -0.8, and with smoker "no" no member passes.
    Answer(sample.score, 10);
    EXPECT_FALSE(group->MeetsCriteria());
    Answer(sample.smoker, QStringLiteral("yes"));
    EXPECT_TRUE(group->MeetsCriteria());
}

TEST_F(RuntimeItem, AMessageItemShowsWhileItsContentTagIsNamed)
{
    // Section and items live on the stack and are destroyed in reverse order, the items before the
    // section.
    TKvRuntimeMsgSection section(module.get());
    TKvRuntimeMessageItem item(&section);
    EXPECT_TRUE(item.MeetsCriteria());
    // An empty content tag hides the item, while a new item's default one shows it.
    item.propContent().SetValue(QString());
    EXPECT_FALSE(item.MeetsCriteria());
    EXPECT_TRUE(item.IsPage());
    TKvRuntimeSummaryItem row(&section, nullptr);
    // A summary row is no page of its own.
    EXPECT_FALSE(row.IsPage());
}

TEST_F(RuntimeItem, DataNeedsAreTheSimpleVariablesBelowTheTopic)
{
    const auto needs = [](const TKvRuntimeItem& anItem) {
        TKvRuntimeDataNeeds collected;
        anItem.CollectDataNeeds(collected);
        QStringList names;
        for (const DBossNode* topic : collected.Topics())
            names << topic->GetName();
        return names;
    };
    // A goal yields the variable its network holds, the group the variables of both goals in
    // member order, a data item its own variable, and no topic nothing.
    EXPECT_EQ(needs(*SummaryItem(sample.outcome)), QStringList({"score"}));
    EXPECT_EQ(needs(*SummaryItem(sample.goals)), QStringList({"score", "smoker"}));
    EXPECT_EQ(needs(*ItemOf(sample.name)), QStringList({"name"}));
    EXPECT_EQ(needs(*SummaryItem(nullptr)), QStringList());
}

TEST_F(RuntimeItem, SessionDataReadsBackForEveryDataTypeAndParsesWithConfigparser)
{
    TTempDir dir;
    const QString file = dir.File(QStringLiteral("session"));
    TZorvMemIniFile ini(file, TZorvIniEncoding::Utf8);
    const struct {
        DSimpleVarNode* topic;
        qint32 dataType;
        const char* typed;
    } answers[] = {{sample.name, 0, "Ann Smith"}, {sample.smoker, 1, "Yes"}, {sample.name, 2, "42"}, {sample.score, 3, "12.5"}};
    for (const auto& c : answers) {
        TKvRuntimeDataItem* item = ItemOf(c.topic);
        item->propDataType().SetAsInteger(c.dataType);
        ASSERT_TRUE(item->TryValue(QString::fromLatin1(c.typed))) << c.typed;
        // A copy of the answer taken before it is cleared, to compare with what reading restores.
        const DChoiceItem before(*c.topic->GetValue(), nullptr);
        // Skipped after TryValue, since an answer ends the skip, so the read-back shows a saved
        // skip.
        item->Skip();
        item->SaveSessionData(ini);
        item->ClearValue();
        // Value and acceptance are both dropped, so LoadSessionData must bring back each.
        item->SetAccepted(false);
        item->LoadSessionData(ini);
        ASSERT_NE(c.topic->GetValue(), nullptr) << c.typed;
        EXPECT_EQ(c.topic->GetValue()->AsString(), before.AsString()) << c.typed;
        EXPECT_EQ(c.topic->GetValue()->AsFloat(), before.AsFloat()) << c.typed;
        EXPECT_EQ(c.topic->GetValue()->AsBoolean(), before.AsBoolean()) << c.typed;
        EXPECT_TRUE(item->Skipped()) << c.typed;
        EXPECT_TRUE(item->Accepted()) << c.typed;
    }
    // A score answered as text is stored as a number: its topic holds only numbers.
    ItemOf(sample.score)->propDataType().SetAsInteger(0);
    // Saved as text, score still writes data type 3 and a number, as the expected section shows.
    ItemOf(sample.score)->SaveSessionData(ini);
    // Writes the INI to disk before the external script reads it.
    ini.UpdateFile();
    const TOracleResult read = RunOracle(QStringLiteral("ini_read.py"), {file});
    ASSERT_EQ(read.exitCode, 0) << read.errors.toStdString();
    const QStringList lines = read.output.split(u'\n', Qt::SkipEmptyParts);
    // Takes the six lines after a section's header; a missing header makes indexOf -1, and the
    // lambda then returns the first six lines instead.
    const auto section = [&lines](const QString& aName) { return lines.mid(lines.indexOf(u'[' + aName + u']') + 1, 6); };
    // The script first prints the file's encoding and line ending.
    EXPECT_EQ(lines.mid(0, 2), QStringList({"utf-8", "crlf"}));
    EXPECT_EQ(section(QStringLiteral("score")),
              QStringList({QStringLiteral("id=%1").arg(sample.score->GetID()), "skipped=1", "accepted=1", "datatype=3",
                           "value=12.5", "valueX=12.5"}));
    // Skips id, skipped and accepted; the boolean "Yes" is stored as text and as 1.
    EXPECT_EQ(section(QStringLiteral("smoker")).mid(3), QStringList({"datatype=1", "value=Yes", "valueX=1"}));

    // Without a value the topic's answer is cleared on reading.
    TKvRuntimeDataItem* smoker = ItemOf(sample.smoker);
    smoker->ClearValue();
    smoker->SaveSessionData(ini);
    Answer(sample.smoker, QStringLiteral("no"));
    // The saved entry has no value, so reading drops the "no" given after saving.
    smoker->LoadSessionData(ini);
    EXPECT_EQ(sample.smoker->GetValue(), nullptr);
}

}  // namespace
