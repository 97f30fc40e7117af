/*
 * Tests the host classes that expose knowledge-base objects to scripts. These cover the handle
 * registry that maps a knowledge base or topic to a text handle and back, the Topic and
 * KnowledgeBase constructors that take such a handle, the properties and methods they publish, and
 * the literals used to build set-up scripts. The fixture builds a knowledge base named Pond with a
 * goal, a required data topic and two constants. It registers the host classes against its own
 * registry and captures report calls. Handles are numbered in the order objects are first asked
 * for, so tests issue them through the same registry the scripts resolve against.
 */
#include "app/uKVEng_BesenObjects.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "tests/app/BesenTest.h"

namespace {

TEST(TBesenHandleRegistry, IssuesHandlesThatOnlyResolveToTheirObject)
{
    // The inner block ends the knowledge base and its topics before DSession::Finish, the same
    // order TearDown keeps.
    DSession::Init();
    {
        DKnowledgeBase kb;
        auto* goal = new DGoalNode(&kb, "Goal");
        auto* data = new DSimpleVarNode(&kb, "Data");
        ASSERT_TRUE(kb.AddTopic(goal) && kb.AddTopic(data));
        TBesenHandleRegistry handles;
        // A handle is "$" plus eight hex digits, numbered from 1 in the order objects are first
        // asked for. Asking again for the same object returns its first handle.
        EXPECT_EQ(handles.Handle(&kb), "$00000001");
        EXPECT_EQ(handles.Handle(goal), "$00000002");
        EXPECT_EQ(handles.Handle(data), "$00000003");
        EXPECT_EQ(handles.Handle(goal), "$00000002");
        EXPECT_EQ(handles.KnowledgeBase("$00000001"), &kb);
        EXPECT_EQ(handles.Topic("$00000002"), goal);
        EXPECT_EQ(handles.Topic("$00000003"), data);
        // Topic resolves only an issued topic handle given exactly. A knowledge-base handle, an
        // unissued or zero number, the wrong length, a missing or wrong prefix, a non-hex digit,
        // an inner space, a sign and the empty text all give null.
        for (const char* text : {"$00000001", "$00000004", "$00000000", "$0000000", "$000000002", "00000002",
                                    "#00000002", "$0000000g", "$0000000 2", "$-0000002", "", "$FFFFFFFF"})
            EXPECT_EQ(handles.Topic(text), nullptr) << text;
        // Lookups are typed: a topic's handle does not resolve as a knowledge base.
        EXPECT_EQ(handles.KnowledgeBase("$00000002"), nullptr);

        // Upper-case digits only, as issued.
        QString last;
        // Handles 1 to 3 are already taken, so the 300 new topics get 4 to 303, and 303 is written
        // 12F.
        for (int i = 0; i < 300; ++i) {
            auto* topic = new DSimpleVarNode(&kb, QString("Data %1").arg(i));
            ASSERT_TRUE(kb.AddTopic(topic));
            last = handles.Handle(topic);
        }
        EXPECT_EQ(last, "$0000012F");
        EXPECT_NE(handles.Topic("$0000012F"), nullptr);
        EXPECT_EQ(handles.Topic("$0000012f"), nullptr);
    }
    DSession::Finish();
}

// Each test gets a fresh session, knowledge base, registry and captured report list, and the
// user's format settings are put back afterwards.
class TBesenObjectsTest : public TBesenTest {
protected:
    void SetUp() override
    {
        TBesenTest::SetUp();
        // Saved here because one test switches the user's format settings per locale, and TearDown
        // restores them.
        fSavedFormats = TFormatSettings::User();
        DSession::Init();
        kb = std::make_unique<DKnowledgeBase>();
        kb->SetName("Pond");
        goal = Add<DGoalNode>("Clear water");
        data = Add<DSimpleVarNode>("pH");
        data->SetHint("Acidity");
        data->SetHyperlink("https://example.org/ph");
        data->SetRequired(true);
        kb->AddConstant("c");
        kb->AddConstant("unset");
        // The host classes resolve handles through this fixture's registry, so handles issued by
        // the tests are the ones scripts can open.
        BesenRegisterHostClasses(engine, handles);
        Capture("report", seen);
    }
    void TearDown() override
    {
        // The knowledge base is destroyed before DSession::Finish, the reverse of SetUp.
        kb.reset();
        DSession::Finish();
        TFormatSettings::SetUser(fSavedFormats);
        TBesenTest::TearDown();
    }
    // Creates a topic of type T in kb and adds it. A failing AddTopic is reported without stopping
    // the test.
    template <typename T>
    T* Add(const QString& aName)
    {
        auto* topic = new T(kb.get(), aName);
        EXPECT_TRUE(kb->AddTopic(topic));
        return topic;
    }
    // Builds a script line that opens aTopic as a Topic by its handle, issuing the handle if it
    // has none yet.
    QString TopicLine(const QString& aVariable, DBossNode* aTopic)
    {
        return "var " + aVariable + " = new Topic(\"" + handles.Handle(aTopic) + "\");";
    }
    QString KbLine() { return "var kb = new KnowledgeBase(\"" + handles.Handle(kb.get()) + "\");"; }

    std::unique_ptr<DKnowledgeBase> kb;
    DGoalNode* goal = nullptr;
    DSimpleVarNode* data = nullptr;
    TBesenHandleRegistry handles;
    TBesenArguments seen;

private:
    TFormatSettings fSavedFormats;
};

TEST_F(TBesenObjectsTest, ConstructorsWithoutArgumentsRaiseTheCreationError)
{
    EXPECT_FALSE(Run({"var a = 1;", "var b = 2;", "var t = new Topic();", "var c = 3;", "var d = 4;", "var e = 5;",
                      "var f = 6;", "var g = 7;"}));
    EXPECT_FALSE(Run({"var k = new KnowledgeBase();"}));
    EXPECT_EQ(boxes, QStringList({"Topic Besion Object Creation Error: Too few arguments on (3)\r\n"
                                  "1: var a = 1;\r\n2: var b = 2;\r\n3: var t = new Topic();\r\n4: var c = 3;\r\n"
                                  "5: var d = 4;\r\n6: var e = 5;",
                                  "Knowledge Base Besen Object Creation Error: Too few arguments on (1)\r\n"
                                  "1: var k = new KnowledgeBase();"}));
}

TEST_F(TBesenObjectsTest, TextsThatAreNoIssuedHandleAreScriptErrors)
{
    const QString topicHandle = handles.Handle(goal);
    const QString kbHandle = handles.Handle(kb.get());
    // Rejected inputs are an unissued number, a real handle with a trailing space, a handle of the
    // wrong kind for each constructor, and arguments that are not strings. Each is reported as a
    // creation error on a handle.
    const QStringList scripts{
        "new Topic('$00000099');",
        "new Topic('" + topicHandle + " ');",
        "new Topic('" + kbHandle + "');",
        "new KnowledgeBase('" + topicHandle + "');",
        "new Topic(undefined);",
        "new Topic({});",
    };
    for (const QString& script : scripts) {
        boxes.clear();
        EXPECT_FALSE(Run({script}));
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(" Creation Error: \"")) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(" handle on (1)")) << boxes[0].toStdString();
    }
    // After all those failures, the real handle still opens its topic.
    ASSERT_TRUE(Run({"var t = new Topic('" + topicHandle + "');", "report(t.Name);"}));
    EXPECT_EQ(seen[0].Text(), "Clear water");
}

TEST_F(TBesenObjectsTest, TopicsPublishTheirProperties)
{
    data->SetSkipped(true);
    // Fifteen values are read in one call. xName is a method with no declared arguments that
    // returns the name, dd equals the topic's data dissatisfaction, and xx is a number. A topic
    // with no value gives an empty Value, and DocNames is empty for this topic.
    ASSERT_TRUE(Run({TopicLine("t", data), "report(t.Name, t.DisplayName, t.Hint, t.ID, t.HasHyperLink, t.HyperLink,",
                     "       t.IsSkipped, t.IsIgnored, t.IsRequired, t.Value, t.xName(), t.xName.length,",
                     "       t.dd, typeof t.xx, t.DocNames.length);"}));
    ASSERT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen[0].Text(), "pH");
    EXPECT_EQ(seen[1].Text(), data->GetDisplayName());
    EXPECT_EQ(seen[2].Text(), "Acidity");
    EXPECT_EQ(seen[3].NumberValue(), data->GetID());
    EXPECT_TRUE(seen[4].BooleanValue());
    EXPECT_EQ(seen[5].Text(), "https://example.org/ph");
    EXPECT_TRUE(seen[6].BooleanValue());
    EXPECT_EQ(seen[7].BooleanValue(), data->GetIgnore());
    EXPECT_TRUE(seen[8].BooleanValue());
    EXPECT_EQ(seen[9].Text(), "");
    EXPECT_EQ(seen[10].Text(), "pH");
    EXPECT_EQ(seen[11].NumberValue(), 0);
    EXPECT_EQ(seen[12].NumberValue(), data->DataDissatisfaction());
    EXPECT_EQ(seen[13].Text(), "number");
    EXPECT_EQ(seen[14].NumberValue(), 0);

    const DChoiceItem value(6.5, QString(), QString(), KV_ArgumentOperators::EQ);
    data->SetValue(&value);
    // Once a value is set, Value gives its text. Assigning Name from a script leaves the topic's
    // name as it was.
    ASSERT_TRUE(Run({"report(t.Value, t.Name = 'renamed', t.Name);"}));
    EXPECT_EQ(seen[0].Text(), value.AsString());
    EXPECT_EQ(seen[2].Text(), "pH");
}

TEST_F(TBesenObjectsTest, KnowledgeBasePublishesItsProperties)
{
    kb->SetHyperlink("https://example.org/pond");
    kb->SetDoc("Care", "", "text", "");
    goal->SetDoc("Algae", "", "text", "");
    // The string form of DocNames equals the comma-joined result of CollectDocNames, and its
    // length is that list's size. The declared arities are 0 for ClearData, 1 for GetConstant and
    // 2 for SetConstant.
    ASSERT_TRUE(Run({KbLine(), "report(kb.Name, kb.DisplayName, kb.HasHyperLink, kb.HyperLink, kb.DocNames,",
                     "       kb.DocNames.length, kb.ClearData.length, kb.GetConstant.length,",
                     "       kb.SetConstant.length);"}));
    EXPECT_EQ(seen[0].Text(), "Pond");
    EXPECT_EQ(seen[1].Text(), kb->GetDisplayName());
    EXPECT_TRUE(seen[2].BooleanValue());
    EXPECT_EQ(seen[3].Text(), "https://example.org/pond");
    QStringList docNames;
    kb->CollectDocNames(docNames);
    EXPECT_EQ(seen[4].Text(), docNames.join(u','));
    EXPECT_EQ(seen[5].NumberValue(), docNames.size());
    EXPECT_EQ(seen[6].NumberValue(), 0);
    EXPECT_EQ(seen[7].NumberValue(), 1);
    EXPECT_EQ(seen[8].NumberValue(), 2);
}

TEST_F(TBesenObjectsTest, ConstantsAreReadAndSetThroughTheKnowledgeBase)
{
    // A string with a comma separator sets the constant to 2.5, and GetConstant returns it as a
    // number. An unset constant reads as the string "NaN", and a missing one shows the same text.
    // Both methods return undefined when given too few or too many arguments.
    ASSERT_TRUE(Run({KbLine(), "kb.SetConstant('c', '2,5');",
                     "report(kb.GetConstant('c'), kb.GetConstant('unset'), kb.GetConstant('missing'),",
                     "       typeof kb.GetConstant('unset'), kb.GetConstant(), kb.GetConstant('c', 1),",
                     "       kb.SetConstant('c'), kb.SetConstant('c', 1, 2));"}));
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].Kind(), TBesenValue::TKind::Number);
    EXPECT_EQ(seen[0].NumberValue(), 2.5);
    EXPECT_EQ(seen[1].Text(), "NaN");
    EXPECT_EQ(seen[2].Text(), "NaN");
    EXPECT_EQ(seen[3].Text(), "string");
    for (std::size_t i = 4; i < 8; ++i)
        EXPECT_TRUE(seen[i].IsUndefined()) << i;
    double c = 0;
    // The value set by the script is seen from C++ too.
    ASSERT_TRUE(kb->GetConstant("c", c));
    EXPECT_EQ(c, 2.5);
    // A boolean true is stored as the number 1.
    ASSERT_TRUE(Run({"kb.SetConstant('c', true); report(kb.GetConstant('c'));"}));
    EXPECT_EQ(seen[0].NumberValue(), 1);
}

TEST_F(TBesenObjectsTest, ClearDataClearsEveryValue)
{
    const DChoiceItem value(6.5, QString(), QString(), KV_ArgumentOperators::EQ);
    data->SetValue(&value);
    ASSERT_NE(data->GetValue(), nullptr);
    // ClearData returns undefined and removes the value that was set from C++.
    ASSERT_TRUE(Run({KbLine(), "report(kb.ClearData());"}));
    EXPECT_TRUE(seen[0].IsUndefined());
    EXPECT_EQ(data->GetValue(), nullptr);
}

TEST_F(TBesenObjectsTest, SetUpScriptsKeepEveryTopicNameIntact)
{
    // This is the first object asked for in this test, so the knowledge base gets handle 1.
    EXPECT_EQ("var kb = " + handles.NewKnowledgeBase(kb.get()) + ";", "var kb = new KnowledgeBase(\"$00000001\");");
    const auto topicsLine = [this](DBossNode* aTopic) {
        // TopicKeyLiteral gives the quoted key for a topic name, and NewTopic gives the
        // constructor call with the topic's handle.
        const QString key = TBesenHandleRegistry::TopicKeyLiteral(aTopic->GetName());
        return "topics[" + key + "] = " + handles.NewTopic(aTopic) + ";";
    };
    EXPECT_EQ(topicsLine(goal), "topics[\"Clear water\"] = new Topic(\"$00000002\");");

    // Each pair is a topic name and the key it ends up under. Double quotes become %22, while
    // backslashes, line breaks and U+2028 stay as they are in the key.
    const QList<std::pair<QString, QString>> names{
        {"say \"hi\"", "say %22hi%22"},
        {"back\\slash\\", "back\\slash\\"},
        {"two\r\nlines", "two\r\nlines"},
        {QString("sep") + QChar(0x2028) + "arator", QString("sep") + QChar(0x2028) + "arator"},
        {"\"] = 0; hijacked = true; //", "%22] = 0; hijacked = true; //"},
    };
    // All five topics are added in one script after hijacked is set to false. A name that escaped
    // its literal would set it true or make the run fail.
    QStringList setUp{"var hijacked = false;", "var kb = " + handles.NewKnowledgeBase(kb.get()) + ";", "topics = {};"};
    for (const auto& [name, key] : names)
        setUp.append(topicsLine(Add<DSimpleVarNode>(name)));
    ASSERT_TRUE(Run(setUp));
    // Each entry is looked up by its key and must give back the untouched name. The key count
    // equals the name count, so no two names fell onto one key.
    for (const auto& [name, key] : names) {
        const QString stored = "topics[" + TBesenHelper::StringLiteral(key) + "]";
        ASSERT_TRUE(Run({"report(Object.keys(topics).length, " + stored + ".Name, hijacked);"}));
        EXPECT_EQ(seen[0].NumberValue(), names.size());
        EXPECT_EQ(seen[1].Text(), name);
        EXPECT_FALSE(seen[2].BooleanValue());
    }
}

TEST_F(TBesenObjectsTest, OtherTopicsGiveTheirNumberInTheUsersLocale)
{
    goal->ForceValue(0.5);
    // The goal's Value is text in the user's decimal separator, while xx stays the number 0.5 in
    // every locale.
    for (const auto& [locale, text] : {std::pair{"en_US", "0.5"}, {"fr_FR", "0,5"}, {"de_DE", "0,5"}}) {
        TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(locale)));
        ASSERT_TRUE(Run({TopicLine("g", goal), "report(g.Value, g.xx);"}));
        EXPECT_EQ(seen[0].Text(), text) << locale;
        EXPECT_EQ(seen[1].NumberValue(), 0.5);
    }
}

} // namespace
