// Submitted forms: the answer of the current question by the kind of
// submit, every answer of a data page, the session variables of a page
// without a question, and the commands a form may ask for, which run only
// when the page offered them.

#include "engine/core/DKnowledgeBase.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "tests/runtime/ScriptTest.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/TempDir.h"

namespace {

// Fixture over the script fixture that keeps the data items the module made for score and smoker.
class RuntimeFormPost : public TScriptTest {
protected:
    void SetUp() override
    {
        TScriptTest::SetUp();
        scoreItem = module->TopicToDataItem(sample.score);
        smokerItem = module->TopicToDataItem(sample.smoker);
        // Data type 3 makes score take numbers only, which gives the "takes a number" errors
        // below.
        scoreItem->propDataType().SetAsInteger(3);
    }
    // Data-page fields carry the topic's ID, as in "topic_choice_<ID>".
    QString Id(DBossNode* aTopic) const { return QString::number(aTopic->GetID()); }
    // Shows "-" when the variable has no value.
    QString Value(DSimpleVarNode* aTopic) const { return aTopic->GetValue() ? aTopic->GetValue()->AsString() : "-"; }
    // Replaces the page template, so a test decides which command fields a rendered page offers.
    void Tag(const QString& aName, const QString& aText) { module->textTags().SetDefaultTag(aName, aText, QString()); }

    TKvRuntimeDataItem* scoreItem = nullptr;
    TKvRuntimeDataItem* smokerItem = nullptr;
};

TEST_F(RuntimeFormPost, APageWithoutAQuestionTakesTheFieldsAsVariablesOnOkAndApply)
{
    // These texts make "weiter ä" and "later" count as ok and skip; the match ignores case, as
    // "APPLY" and "weiter ä" against "Weiter Ä" show.
    AddEnglishTexts({{"strOk", QString::fromUtf8("Weiter \u00c4")}, {"strSkip", "Later"}});
    const struct {
        const char* action;
        bool answer;
        bool stored;
    } kinds[] = {
        {"ok", true, true},         {"APPLY", true, true},   {"weiter \u00e4", true, true},
        {"skip", true, false},      {"later", true, false},  {"ignore", true, false},
        {"cancel", false, false},   {"clear", false, false}, {"", false, false},
        {"submit", false, false},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.action);
        // Cleared each round so that "a" reflects this post alone.
        module->ClearSessionVariables();
        const QString action = QString::fromUtf8(kind.action);
        // Only the first "=" splits a field, so b gets "x=y"; "empty=" and a bare name still make
        // variables.
        EXPECT_EQ(module->ProcessFormPost({"action=" + action, "a=1", "b=x=y", "empty=", "bare"}), kind.answer);
        EXPECT_EQ(module->GetSessionVariableExists("a"), kind.stored);
        if (!kind.stored)
            continue;
        EXPECT_EQ(Text("a"), "1");
        EXPECT_EQ(Text("b"), "x=y");
        EXPECT_EQ(Text("action"), action);
        EXPECT_TRUE(module->GetSessionVariableExists("empty") && module->GetSessionVariableExists("bare"));
    }
    // No post moves the page off "/".
    EXPECT_EQ(Page(), "/");
}

TEST_F(RuntimeFormPost, AFormRunsOnlyTheCommandThePageOfferedInThatField)
{
    // The page offers GotoTopic(smoker) only in ok_cmd and GoToNextPage only in skip_cmd.
    Tag("XHTML_PAGE_MESSAGE", "<form><input type=\"hidden\" name=\"ok_cmd\" value=\"GotoTopic(smoker)\">"
                              "<input type=\"hidden\" name=\"skip_cmd\" value=\"GoToNextPage\"></form>");
    const struct {
        QStringList fields;
        const char* page;
    } posts[] = {
        // Forged: a command the page never offered, or offered in another field.
        {{"action=ok", "ok_cmd=SaveSessionVariable(forged.ini)", "a=1"}, "Intro/first"},
        {{"action=ok", "ok_cmd=GoToNextPage", "a=1"}, "Intro/first"},
        {{"action=apply", "apply_cmd=GotoTopic(smoker)", "a=1"}, "Intro/first"},
        {{"action=skip", "skip_cmd=GoToNextPage", "a=1"}, "Intro/second"},
        {{"action=ok", "OK_CMD=GotoTopic(smoker)", "a=1"}, "strDataSectionTitle/smoker"},
    };
    for (const auto& post : posts) {
        SCOPED_TRACE(post.fields.join(' ').toStdString());
        // Each post starts on Intro/first, with the page rendered so that the commands it offers
        // are known.
        module->MakeCurrent(intro->GetItem(0));
        module->CurrentPage();
        // Every post answers false, also the two whose command ran, and none stores "a".
        EXPECT_FALSE(module->ProcessFormPost(post.fields));
        // A matching skip_cmd goes to "Intro/second"; OK_CMD matches ok_cmd despite its case and
        // opens smoker in the data section, whose title shows its untranslated text key.
        EXPECT_EQ(Page(), QString::fromLatin1(post.page));
        EXPECT_FALSE(module->GetSessionVariableExists("a")) << "nothing else happens";
    }

    // Without a page, nothing is offered.
    module->MakeCurrent(nullptr);
    module->SetCurrSection(nullptr);
    module->CurrentPage();
    // With no section or item, even the command the earlier page offered is refused.
    EXPECT_FALSE(module->ProcessFormPost({"action=ok", "ok_cmd=GotoTopic(smoker)"}));
    EXPECT_EQ(Page(), "/");
    // An empty command field counts as no command: the post is taken like a page without a
    // question and stores "a".
    EXPECT_TRUE(module->ProcessFormPost({"action=ok", "ok_cmd=", "a=1"})) << "an empty command field asks for nothing";
    EXPECT_EQ(Text("a"), "1");
}

TEST_F(RuntimeFormPost, TheRecordPickerStoresTheChoiceBeforeItMovesTheTable)
{
    TTempDir dir;
    const QString database = dir.File("people.sqlite");
    Sqlite3(database, "CREATE TABLE people (id INTEGER, name TEXT);"
                      "INSERT INTO people VALUES (1, 'Ann'), (2, 'Bo'), (3, 'Smith');");
    TDbTableInfo* people = sample.kb->AddDbTable(sample.kb->AddDb(database, true), "people");
    ASSERT_TRUE(people && people->IsValid());
    // The tag holds no hidden command field, yet the posts below move the table with only the
    // picker on the page.
    Tag("XHTML_PAGE_MESSAGE", "<form><$db_pickrecord table=people field=name /></form>");
    // $table_recordno_choice takes the posted choice, so "3_Smith" moves the table to record 3.
    const QString move = "MoveToDbRecord(people,$table_recordno_choice)";

    module->MakeCurrent(intro->GetItem(0));
    module->CurrentPage();
    EXPECT_FALSE(module->ProcessFormPost({"action=ok", "ok_cmd=" + move, "table_recordno_choice=3_Smith"}));
    EXPECT_EQ(people->RecNumber(), 3);
    // ok runs the command and then goes on to the next item.
    EXPECT_EQ(Page(), "Intro/second");
    module->MakeCurrent(intro->GetItem(0));
    module->CurrentPage();
    EXPECT_FALSE(module->ProcessFormPost({"action=apply", "apply_cmd=" + move, "table_recordno_choice=2_Bo"}));
    EXPECT_EQ(people->RecNumber(), 2);
    // apply also keeps the choice as a session variable.
    EXPECT_EQ(Text("table_recordno_choice"), "2_Bo");
}

TEST_F(RuntimeFormPost, TheCurrentQuestionTakesItsAnswerByTheKindOfSubmit)
{
    const struct {
        const char* action;
        const char* choice;
        bool required;
        bool answer;
        const char* value;
        bool skipped;
        bool ignored;
        const char* message;
    } cases[] = {
        {"ok", " 42 ", false, true, "42", false, false, nullptr},
        {"apply", "", false, true, "-", false, false, nullptr},
        {"ok", "many", false, false, "7", false, false, "error: score takes a number"},
        {"clear", "42", false, false, "-", false, false, nullptr},
        {"skip", "", false, true, "7", true, false, nullptr},
        {"skip", "", true, false, "7", false, false, "warning: score must be answered"},
        {"ignore", "", false, true, "7", false, true, nullptr},
        {"ignore", "", true, false, "7", false, false, "warning: score cannot be ignored"},
        {"cancel", "42", false, false, "7", false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.required ? " required" : ""));
        // Each case starts from the same state: home, score 7, neither ignored nor skipped,
        // required as the case says, and score current.
        module->MoveHome();
        Answer(sample.score, 7);
        sample.score->SetIgnore(false);
        scoreItem->UnSkip();
        scoreItem->propRequired().SetAsBoolean(c.required);
        module->MakeCurrent(scoreItem);
        messages.clear();
        // For example, " 42 " is trimmed to 42; "many" is refused and score keeps 7; clear drops
        // the value but answers false; a required question refuses skip and ignore with a warning.
        EXPECT_EQ(module->ProcessFormPost({QStringLiteral("action=") + c.action,
                                           QStringLiteral("topic_choice=") + c.choice}),
                  c.answer);
        EXPECT_EQ(Value(sample.score), QString::fromLatin1(c.value));
        EXPECT_EQ(scoreItem->Skipped(), c.skipped);
        EXPECT_EQ(sample.score->GetIgnore(), c.ignored);
        EXPECT_EQ(messages, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        // No kind of submit moves off the question.
        EXPECT_EQ(module->cItem(), scoreItem);
    }
}

TEST_F(RuntimeFormPost, ADataPageTakesEveryAnswerItsIgnoreAndSkipsTheRest)
{
    module->MakeCurrent(scoreItem);
    const QString score = Id(sample.score);
    const QString smoker = Id(sample.smoker);

    // Answers are trimmed, as " 55 " shows.
    EXPECT_TRUE(module->ProcessFormPost(
        {"action_all=ok", "topic_choice_" + score + "= 55 ", "topic_choice_" + smoker + "=yes"}));
    EXPECT_EQ(Value(sample.score), "55");
    EXPECT_EQ(Value(sample.smoker), "yes");

    // An empty answer clears; ticked, the box ignores; unticked, it skips.
    EXPECT_TRUE(module->ProcessFormPost({"action_all=apply", "topic_choice_" + score + "=",
                                         "topic_choice_" + smoker + "=", "topic_ignore_" + smoker + "=1"}));
    EXPECT_EQ(Value(sample.score), "-");
    EXPECT_TRUE(scoreItem->Skipped());
    EXPECT_TRUE(sample.smoker->GetIgnore());
    EXPECT_FALSE(smokerItem->Skipped());

    // The box left unticked clears the ignore again; a bad answer makes the
    // whole answer false but the others still count.
    EXPECT_FALSE(module->ProcessFormPost(
        {"action_all=OK", "topic_choice_" + score + "=lots", "topic_choice_" + smoker + "=no"}));
    EXPECT_FALSE(sample.smoker->GetIgnore());
    EXPECT_EQ(Value(sample.smoker), "no");
    // Only the refused answer gives a message, an error from score's data type.
    EXPECT_EQ(messages, QStringList({"error: score takes a number"}));

    // A question that must be answered is not skipped when left empty.
    messages.clear();
    scoreItem->UnSkip();
    scoreItem->propRequired().SetAsBoolean(true);
    EXPECT_FALSE(module->ProcessFormPost({"action_all=ok", "topic_choice_" + smoker + "=yes"}));
    EXPECT_FALSE(scoreItem->Skipped());
    EXPECT_EQ(messages, QStringList({"warning: score must be answered"}));

    // cancel answers true on a data page, unlike on a single question, and takes none of the
    // answers: smoker stays "yes".
    EXPECT_TRUE(module->ProcessFormPost({"action_all=cancel", "topic_choice_" + smoker + "=no"}));
    EXPECT_EQ(Value(sample.smoker), "yes");
}

}  // namespace
