// Typed answers: which questions ask for a number, what a typed text becomes
// under a point and a comma locale, and the texts a question refuses.

#include "app/KvAnswer.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "tests/app/AppTest.h"
#include "tests/support/UserLocale.h"

namespace {

// Floor area offers numbers; Weight has no choices and is compared as a
// number; Smoker offers yes and no; Heating offers words; Name offers
// nothing and is compared with nothing.
class TKvAnswerTest : public TUserLocaleTest {
protected:
    // The session is started before any node is built. TearDown replaces the builder before
    // DSession::Finish, the reverse of this order.
    void SetUp() override
    {
        TUserLocaleTest::SetUp();
        DSession::Init();
        floorArea = Plain("Floor area");
        // 80 is one of the choices; the typed-answer cases use it as their earlier answer.
        for (const double area : {50.0, 80.0, 120.0})
            floorArea->AddChoice(new DChoiceItem(area, QString(), QString(), KV_ArgumentOperators::EQ));
        weight = builder.Data("Weight");
        DBossNode* fit = builder.Goal("Fit", {{weight, 1}});
        // Weight has no choices, so this proxy under Fit, set to compare directly, is what makes
        // it a number.
        static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, fit->GetChild(0), weight))->SetCompareDirectly(true);
        smoker = Plain("Smoker");
        for (const bool yes : {true, false})
            smoker->AddChoice(new DChoiceItem(yes, yes ? QStringLiteral("yes") : QStringLiteral("no"), QString(),
                                              QString(), KV_ArgumentOperators::EQ));
        heating = Plain("Heating");
        for (const char* fuel : {"gas", "oil"})
            heating->AddChoice(new DChoiceItem(QString::fromLatin1(fuel), QString(), QString(), false,
                                               KV_ArgumentOperators::EQ, false));
        name = Plain("Name");
    }
    void TearDown() override
    {
        builder = TKbBuilder();
        DSession::Finish();
        TUserLocaleTest::TearDown();
    }
    // The topic is created with the builder's knowledge base and added to it.
    DSimpleVarNode* Plain(const QString& aName)
    {
        auto* topic = new DSimpleVarNode(&builder.KB(), aName);
        builder.KB().AddTopic(topic);
        return topic;
    }
    // Looks up a topic by its exact name and returns null for any name it lacks.
    DSimpleVarNode* Topic(const char* aName) const
    {
        for (DSimpleVarNode* topic : {floorArea, weight, smoker, heating, name}) {
            if (topic->GetName() == QLatin1String(aName))
                return topic;
        }
        return nullptr;
    }

    TKbBuilder builder;
    DSimpleVarNode* floorArea = nullptr;
    DSimpleVarNode* weight = nullptr;
    DSimpleVarNode* smoker = nullptr;
    DSimpleVarNode* heating = nullptr;
    DSimpleVarNode* name = nullptr;
};

TEST_P(TKvAnswerTest, NumbersOrNumberChoicesMakeAQuestionAskForANumber)
{
    EXPECT_TRUE(TKvAnswer::AsksForNumber(*floorArea)) << "every choice is a number";
    EXPECT_TRUE(TKvAnswer::AsksForNumber(*weight)) << "always used as a number";
    EXPECT_FALSE(TKvAnswer::AsksForNumber(*smoker)) << "yes and no are words";
    EXPECT_FALSE(TKvAnswer::AsksForNumber(*heating));
    EXPECT_FALSE(TKvAnswer::AsksForNumber(*name));
    // gtest builds a fresh fixture for each test, so this extra choice does not reach other tests.
    floorArea->AddChoice(new DChoiceItem(QStringLiteral("don't know"), QString(), QString(), false,
                                         KV_ArgumentOperators::EQ, false));
    EXPECT_FALSE(TKvAnswer::AsksForNumber(*floorArea)) << "a word among the choices";
}

// Each case starts from an earlier answer of 80, or of "x" for the words.
TEST_P(TKvAnswerTest, ATypedTextIsTakenAsReadOrRefused)
{
    struct TCase {
        const char* topic;
        const char* typed;
        TKvTypedAnswer result;
        // The value's text afterwards, "{d}" standing for the user's decimal
        // separator; empty for no value.
        const char* value;
        // The value is the topic's choice of that text.
        bool choice;
    };
    // Both "12.500" and "12,500" give 12.5 under every locale, while mixing the two separators is
    // refused. Surrounding spaces are dropped and an exponent is read. A number equal to a choice
    // becomes that choice. "YES" becomes Smoker's "yes". Topics without number choices keep the
    // typed text as it stands.
    const TCase cases[] = {
        {"Floor area", "12.500", TKvTypedAnswer::Changed, "12{d}5", false},
        {"Floor area", "12,500", TKvTypedAnswer::Changed, "12{d}5", false},
        {"Floor area", " 2.5e2 ", TKvTypedAnswer::Changed, "250", false},
        {"Floor area", "120", TKvTypedAnswer::Changed, "120", true},
        {"Floor area", "80", TKvTypedAnswer::Unchanged, "80", true},
        {"Floor area", "abc", TKvTypedAnswer::NotANumber, "", false},
        {"Floor area", "1,234.5", TKvTypedAnswer::NotANumber, "", false},
        {"Weight", "nuclear", TKvTypedAnswer::NotANumber, "", false},
        {"Weight", "72,25", TKvTypedAnswer::Changed, "72{d}25", false},
        {"Smoker", "YES", TKvTypedAnswer::Changed, "yes", true},
        {"Smoker", "nuclear", TKvTypedAnswer::Changed, "nuclear", false},
        {"Heating", "12.500", TKvTypedAnswer::Changed, "12.500", false},
        {"Name", "abc", TKvTypedAnswer::Changed, "abc", false},
    };
    // The expected values are written with the user's separator. INSTANTIATE_USER_LOCALES runs
    // this test once for each locale it supplies.
    const QString decimal(TFormatSettings::User().DecimalSeparator);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.topic) + " " + c.typed);
        DSimpleVarNode* topic = Topic(c.topic);
        ASSERT_NE(topic, nullptr);
        // Only Floor area has a choice "80"; every other topic gets the free value "x" through
        // TKvAnswer::Set.
        if (DChoiceItem* earlier = topic->GetChoice(QStringLiteral("80")))
            topic->SetPersistentValue(earlier);
        else
            TKvAnswer::Set(*topic, DChoiceItem(QStringLiteral("x"), QString(), QString(), false, KV_ArgumentOperators::EQ, false));
        // An earlier value must be present, because Unchanged is judged against it.
        ASSERT_TRUE(topic->GetValue());

        EXPECT_EQ(TKvAnswer::SetTyped(*topic, QString::fromLatin1(c.typed)), c.result);
        const QString expected = QString::fromLatin1(c.value).replace(QStringLiteral("{d}"), decimal);
        const DChoiceItem* value = topic->GetValue();
        EXPECT_EQ(value ? value->AsString() : QString(), expected);
        // Refused cases expect no value, so a refused text also removes the earlier answer, and
        // HasData must then be false.
        EXPECT_EQ(topic->HasData(), !expected.isEmpty());
        if (value) {
            // The comparison is by pointer, so the value must be the topic's own choice item, not
            // an equal copy.
            EXPECT_EQ(topic->GetChoice(expected) == value, c.choice);
        }
        // Each case starts from a cleared value before its earlier answer is set.
        topic->ClearValue();
    }
}

INSTANTIATE_USER_LOCALES(TKvAnswerTest);

}  // namespace
