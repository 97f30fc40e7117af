// The demo's knowledge base as the program loads it: from the kbs table
// through the compressed-stream reader, in every language of the content, and
// answered the way the question page answers: the typed or picked text is
// matched against the topic's choices, else it becomes a value of its own.

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvStream.h"
#include "tests/demo/DemoContent.h"
#include "tests/support/Oracle.h"

#include <QRegularExpression>

#include <gtest/gtest.h>
#include <map>

namespace {

using TAnswers = std::map<QString, QString>;

// A home built and run with care: every answer points to efficiency.
const TAnswers kCarefulHome{
    {"Floor area", "120"},           {"Year built", "2015"},           {"Home type", "terraced house"},
    {"Heating system", "heat pump"}, {"Heating system age", "3"},      {"Thermostat setting", "20"},
    {"Heating hours", "10"},         {"Thermostatic valves", "yes"},   {"Wall insulation", "fully insulated"},
    {"Roof insulation", "30"},       {"Window glazing", "triple glazing"}, {"Draughts", "no"},
    {"Curtains at night", "yes"},    {"Heating energy", "5000"},       {"Electricity use", "2500"},
    {"Occupants", "3"},              {"Shower minutes", "5"},          {"Hot water from heating", "yes"},
    {"Hot water tank insulated", "yes"}, {"LED lighting", "100"},      {"Appliance age", "3"},
    {"Standby devices", "0"},        {"Tumble dryer loads", "0"},      {"Solar panels", "yes"},
    {"Airing habit", "short bursts"}};

// An old, draughty home heated around the clock; 100 m² is no listed choice.
const TAnswers kWastefulHome{
    {"Floor area", "100"},           {"Year built", "1955"},           {"Home type", "free-standing house"},
    {"Heating system", "oil boiler"}, {"Heating system age", "25"},    {"Thermostat setting", "23"},
    {"Heating hours", "24"},         {"Thermostatic valves", "no"},    {"Wall insulation", "no insulation"},
    {"Roof insulation", "0"},        {"Window glazing", "single glazing"}, {"Draughts", "yes"},
    {"Curtains at night", "no"},     {"Heating energy", "30000"},      {"Electricity use", "7000"},
    {"Occupants", "1"},              {"Shower minutes", "20"},         {"Hot water from heating", "no"},
    {"Hot water tank insulated", "no"}, {"LED lighting", "0"},         {"Appliance age", "18"},
    {"Standby devices", "10"},       {"Tumble dryer loads", "7"},      {"Solar panels", "no"},
    {"Airing habit", "window tilted all day"}};

const QStringList kAreas{"Building keeps the heat", "Heating runs efficiently", "Electricity use is modest",
                         "Hot water use is sparing"};

QByteArray KnowledgeBaseBlob()
{
    TSqliteDatabase db = OpenDemoContent();
    TSqliteStatement select = db.Prepare(QStringLiteral("SELECT kb FROM kbs;"));
    return select.Step() ? select.ColumnBlob(0) : QByteArray();
}

class TDemoKnowledgeBaseTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        DSession::Init();
        // As the program does: the language is set before the knowledge base is read.
        DSession::SetCurrentLangCode(QString::fromLatin1(GetParam()));
        kb = DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(KnowledgeBaseBlob()));
        ASSERT_TRUE(kb);
    }
    void TearDown() override
    {
        kb.reset();
        DSession::Finish();
    }

    DBossNode* Topic(const QString& aName) const
    {
        DBossNode* topic = kb->GetNamedObject(aName);
        EXPECT_NE(topic, nullptr) << aName.toStdString();
        return topic;
    }

    // The answer as a user of the current language picks it: a choice's text
    // in that language, or the text itself.
    void Answer(const QString& aName, const QString& anOriginalText)
    {
        auto* topic = static_cast<DSimpleVarNode*>(Topic(aName));
        QString text = anOriginalText;
        for (int i = 0; i < topic->ChoicesCount(); ++i) {
            if (topic->GetChoice(i)->Choice().Original() == anOriginalText)
                text = topic->GetChoice(i)->AsString();
        }
        const DChoiceItem typed(text, QString(), QString(), false, KV_ArgumentOperators::EQ, false);
        for (int i = 0; i < topic->ChoicesCount(); ++i) {
            if (topic->GetChoice(i)->Compare(typed)) {
                topic->SetPersistentValue(topic->GetChoice(i));
                return;
            }
        }
        topic->SetValue(&typed);
    }

    void AnswerAll(const TAnswers& someAnswers)
    {
        for (const auto& [name, text] : someAnswers)
            Answer(name, text);
    }

    double Value(const QString& aName) const { return Topic(aName)->Evaluate(); }

    std::unique_ptr<DKnowledgeBase> kb;
};

TEST_P(TDemoKnowledgeBaseTest, WithoutAnswersEveryResultIsUndeterminedAndWantsAllItsData)
{
    EXPECT_EQ(kb->VarCount(), 25);
    EXPECT_GE(kb->GoalCount(), 2);
    EXPECT_EQ(kb->GroupCount(), 1);
    for (const QString& area : kAreas + QStringList{"Home is energy efficient", "Home is comfortable"}) {
        EXPECT_DOUBLE_EQ(Value(area), 0) << area.toStdString();
        EXPECT_DOUBLE_EQ(Topic(area)->DataDissatisfaction(), 1) << area.toStdString();
    }
    EXPECT_EQ(Value("Yearly energy cost"), ERROR_FLAG);
}

TEST_P(TDemoKnowledgeBaseTest, ACarefulHomeScoresWellEverywhere)
{
    AnswerAll(kCarefulHome);
    for (const QString& area : kAreas)
        EXPECT_GT(Value(area), 0.6) << area.toStdString();
    EXPECT_GT(Value("Home is energy efficient"), 0.7);
    EXPECT_GT(Value("Home is comfortable"), 0.7);
    EXPECT_NEAR(Value("Heating energy per square metre"), 5000.0 / 120, 1e-9);
    EXPECT_NEAR(Value("Electricity per person"), 2500.0 / 3, 1e-9);
    // The heat pump's energy is electricity: (5000 + 2500) kWh at 0.35 €.
    EXPECT_NEAR(Value("Yearly energy cost"), 2625, 1e-9);
    EXPECT_NEAR(Value("Yearly CO2 emissions"), 7500 * 0.38, 1e-9);
    EXPECT_DOUBLE_EQ(Topic("Home is energy efficient")->DataDissatisfaction(), 0);
}

TEST_P(TDemoKnowledgeBaseTest, AWastefulHomeScoresBadlyEverywhere)
{
    AnswerAll(kWastefulHome);
    for (const QString& area : kAreas)
        EXPECT_LT(Value(area), -0.6) << area.toStdString();
    EXPECT_LT(Value("Home is energy efficient"), -0.7);
    // Heated to 23 °C day and night it is warm, but draughty, with a tilted window and cold walls.
    EXPECT_LT(Value("Home is comfortable"), 0);
    EXPECT_NEAR(Value("Heating energy per square metre"), 300, 1e-9);
    EXPECT_NEAR(Value("Yearly energy cost"), 30000 * 0.11 + 7000 * 0.35, 1e-9);
}

TEST_P(TDemoKnowledgeBaseTest, TheFirstStepIsTheWeakestArea)
{
    AnswerAll(kCarefulHome);
    // Only the electricity turns wasteful.
    for (const char* name : {"Electricity use", "LED lighting", "Appliance age", "Standby devices",
                                "Tumble dryer loads", "Solar panels", "Occupants"})
        Answer(name, kWastefulHome.at(name));
    EXPECT_LT(Value("Electricity use is modest"), -0.5);
    EXPECT_GT(Value("Priority electricity"), 0.5);
    // The group names the third of its members, in the order they were given.
    EXPECT_DOUBLE_EQ(Value("First step"), 3);
}

// Restored session data holds a text answer as its words, in the language it
// was given in; it counts the same in every other language.
TEST_P(TDemoKnowledgeBaseTest, AnAnswerKeptAsWordsCountsInEveryLanguage)
{
    Answer("Heating system", "heat pump");
    const double picked = Value("Heating runs efficiently");
    auto* system = static_cast<DSimpleVarNode*>(Topic("Heating system"));
    for (const char* words : {"heat pump", "Wärmepumpe", "משאבת חום"}) {
        const DChoiceItem restored(QString::fromUtf8(words), QString(), QString(), false, KV_ArgumentOperators::EQ, false);
        system->SetValue(&restored);
        EXPECT_DOUBLE_EQ(Value("Heating runs efficiently"), picked) << words;
    }
}

TEST_P(TDemoKnowledgeBaseTest, PartialAnswersGiveAPartialResult)
{
    Answer("Wall insulation", "fully insulated");
    Answer("Window glazing", "triple glazing");
    Answer("Draughts", "no");
    const double partial = Value("Building keeps the heat");
    EXPECT_GT(partial, 0.2);
    EXPECT_LT(partial, 0.8);
    const double dd = Topic("Building keeps the heat")->DataDissatisfaction();
    EXPECT_GT(dd, 0);
    EXPECT_LT(dd, 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, TDemoKnowledgeBaseTest, ::testing::Values("en", "de", "he"),
                         [](const auto& info) { return std::string(info.param); });

// An outside walker reads the stored knowledge base to its last byte.
TEST(DemoKnowledgeBaseStream, AnOutsideReaderWalksTheStoredStream)
{
    const TOracleResult walk = RunOracle("kb_stream.py", {"--zlib"}, KnowledgeBaseBlob());
    ASSERT_EQ(walk.exitCode, 0) << walk.errors.toStdString();
    EXPECT_TRUE(walk.output.contains(QStringLiteral("name Home energy check"))) << walk.output.toStdString();
    EXPECT_TRUE(walk.output.contains(QStringLiteral("counts 1 "))) << walk.output.toStdString();
}

// The topics that the analyses and their scripts name, and the pictures the
// choices and the analyses name, are all in the content.
TEST(DemoAnalyses, EveryTopicAndPictureTheContentNamesIsThere)
{
    DSession::Init();
    DSession::SetCurrentLangCode(QStringLiteral("en"));
    const std::unique_ptr<DKnowledgeBase> kb =
        DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(KnowledgeBaseBlob()));
    const auto hasImage = [](const QString& aPattern) {
        const QString like = QString(aPattern).replace(u'_', QStringLiteral("\\_")).replace(u'*', u'%');
        return SqliteCli("SELECT count(*) FROM images WHERE id LIKE '" + like + "' ESCAPE '\\';") != QStringList("0");
    };
    static const QRegularExpression topicName(QStringLiteral(R"re(topics\["([^"]+)"\])re"));
    QStringList analyses;
    for (const TContentRow& row : ContentRows(QStringLiteral("appsettings"))) {
        if (row.id != QStringLiteral("analysis") && !row.id.startsWith(QStringLiteral("analysis.")))
            continue;
        analyses << row.id;
        const QMap<QString, QStringList> sections = IniSections(row.value);
        for (const QString& section : {QStringLiteral("result topics"), QStringLiteral("custom data order")}) {
            for (const QString& line : sections.value(section)) {
                if (!line.trimmed().isEmpty()) {
                    EXPECT_NE(kb->GetNamedObject(line.trimmed()), nullptr)
                        << row.id.toStdString() << ": " << line.toStdString();
                }
            }
        }
        for (const QString& line : sections.value(QStringLiteral("no-link images"))) {
            if (!line.trimmed().isEmpty()) {
                EXPECT_TRUE(hasImage(line.trimmed())) << row.id.toStdString() << ": " << line.toStdString();
            }
        }
    }
    analyses.removeDuplicates();
    EXPECT_EQ(analyses, QStringList({"analysis", "analysis.comfort", "analysis.energy", "analysis.report"}));
    int named = 0;
    for (const TContentRow& row : ContentRows(QStringLiteral("texts")) + ContentRows(QStringLiteral("appsettings"))) {
        for (auto it = topicName.globalMatch(row.value); it.hasNext(); ++named) {
            const QString name = it.next().captured(1);
            EXPECT_NE(kb->GetNamedObject(name), nullptr) << row.id.toStdString() << ": " << name.toStdString();
        }
    }
    EXPECT_GT(named, 10);
    int pictures = 0;
    for (int i = 0; i < kb->VarCount(); ++i) {
        for (int c = 0; c < kb->GetVar(i)->ChoicesCount(); ++c) {
            const QString pattern = kb->GetVar(i)->GetChoice(c)->Reference().Original();
            if (pattern.isEmpty())
                continue;
            ++pictures;
            EXPECT_TRUE(hasImage(pattern)) << pattern.toStdString();
        }
    }
    EXPECT_EQ(pictures, 8);
    DSession::Finish();
}

}  // namespace
