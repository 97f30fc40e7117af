// Session data and the session report.

#include "app/uKVEng_SessionData.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "tests/app/AppTest.h"
#include "tests/support/UserLocale.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Weight (always numeric), Smoker and Name (no arguments, so texts) as data topics.
class TKvSessionDataTest : public TUserLocaleTest {
protected:
    void SetUp() override
    {
        TUserLocaleTest::SetUp();
        DSession::Init();
        // Weight comes from the builder, while Smoker and Name are made by Plain.
        weight = builder.Data("Weight");
        smoker = Plain("Smoker");
        name = Plain("Name");
        // A holder that compares the number itself makes Weight always numeric.
        DBossNode* fit = builder.Goal("Fit", {{weight, 1}});
        static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, fit->GetChild(0), weight))->SetCompareDirectly(true);
    }
    void TearDown() override
    {
        // The builder is replaced before DSession::Finish, so its knowledge base is gone before
        // the session ends.
        builder = TKbBuilder();
        DSession::Finish();
        TUserLocaleTest::TearDown();
    }
    DSimpleVarNode* Plain(const QString& aName)
    {
        // The result of AddTopic is not checked here.
        auto* topic = new DSimpleVarNode(&builder.KB(), aName);
        builder.KB().AddTopic(topic);
        return topic;
    }
    void Answer()
    {
        // Weight gets 72.5, and Smoker gets a true value with the text "yes indeed" and is marked
        // skipped. Name stays unanswered, and several tests compare against this state.
        const DChoiceItem kilos(72.5, QString(), QString(), KV_ArgumentOperators::EQ);
        weight->SetValue(&kilos);
        const DChoiceItem yes(true, QStringLiteral("yes indeed"), QString(), QString(), KV_ArgumentOperators::EQ);
        smoker->SetValue(&yes);
        smoker->SetSkipped(true);
    }
    // The text as Python's configparser reads it.
    QStringList ReadByPython(const QString& aText)
    {
        // The text is written as UTF-8 after a fixed byte prefix into a temporary folder. The
        // oracle's output lines are returned with empty ones dropped.
        TTempDir folder;
        QFile file(folder.File("session.ini"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF" + aText.toUtf8());
        file.close();
        // A non-zero exit code fails the check with the oracle's error output, but the lines are
        // still returned.
        const TOracleResult read = RunOracle("ini_read.py", {file.fileName()});
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        return read.output.split(u'\n', Qt::SkipEmptyParts);
    }
    QString Id(DSimpleVarNode* aTopic) { return QString::number(aTopic->GetID()); }

    TKbBuilder builder;
    DSimpleVarNode* weight = nullptr;
    DSimpleVarNode* smoker = nullptr;
    DSimpleVarNode* name = nullptr;
};

TEST_P(TKvSessionDataTest, AnswersBecomeOneSectionPerDataTopic)
{
    Answer();
    const QString text = TKvSessionData::GetSessionData(builder.KB());
    // This is 72.5 with the user's decimal separator. The space keeps %1 from being read together
    // with the 5 as %15, and it is removed afterwards; with a comma the result is "72,5".
    const QString number = QString("72%1 5").arg(TFormatSettings::User().DecimalSeparator).remove(u' ');
    // The oracle lists the encoding and line-break style first, then the sections in name order.
    // datatype is 0 for the unanswered text topic, 1 for the boolean and 3 for the fractional
    // number. value holds the answer's text and valueX the number in the user's format, and an
    // unanswered topic has neither.
    EXPECT_EQ(ReadByPython(text),
              (QStringList{"utf-8", "crlf", "[Name]", "id=" + Id(name), "skipped=0", "datatype=0", "[Smoker]",
                           "id=" + Id(smoker), "skipped=1", "datatype=1", "value=yes indeed", "valueX=1", "[Weight]",
                           "id=" + Id(weight), "skipped=0", "datatype=3", "value=" + weight->GetValue()->AsString(),
                           "valueX=" + number}));
}

TEST_P(TKvSessionDataTest, RestoringGivesBackValuesTypesAndSkippedFlags)
{
    Answer();
    const QString saved = TKvSessionData::GetSessionData(builder.KB());
    // The empty text clears every answer and skipped flag. Restoring the saved text then
    // reproduces it exactly, along with the values behind it.
    TKvSessionData::SetSessionData(builder.KB(), "");
    for (DSimpleVarNode* topic : {weight, smoker, name}) {
        EXPECT_EQ(topic->GetValue(), nullptr) << "the empty text clears every answer";
        EXPECT_FALSE(topic->Skipped());
    }
    TKvSessionData::SetSessionData(builder.KB(), saved);
    EXPECT_EQ(TKvSessionData::GetSessionData(builder.KB()), saved);
    EXPECT_EQ(weight->GetValue()->AsFloat(), 72.5);
    EXPECT_TRUE(smoker->Skipped());
    EXPECT_EQ(smoker->GetValue()->AsString(), "yes indeed");
    EXPECT_TRUE(smoker->GetValue()->AsBoolean());
}

TEST_P(TKvSessionDataTest, DataTypesFollowTheValue)
{
    // Whole numbers give type 2 and fractional ones type 3, whatever their sign; 1e6 counts as
    // whole.
    const QList<QPair<double, int>> numbers{{4, 2}, {4.5, 3}, {-0.5, 3}, {2.5, 3}, {1e6, 2}};
    for (const auto& [value, type] : numbers) {
        const DChoiceItem item(value, QString(), QString(), KV_ArgumentOperators::EQ);
        weight->SetValue(&item);
        EXPECT_EQ(TKvSessionData::DataType(*weight), type) << value;
    }
    weight->ClearValue();
    EXPECT_EQ(TKvSessionData::DataType(*weight), 3) << "no value, always numeric";
    EXPECT_EQ(TKvSessionData::DataType(*name), 0) << "no value, not numeric";
    // A text answer on a topic that is not always numeric stays type 0.
    const DChoiceItem text(QStringLiteral("Ann"), QString(), QString(), false, KV_ArgumentOperators::EQ, false);
    name->SetValue(&text);
    EXPECT_EQ(TKvSessionData::DataType(*name), 0);
}

TEST_P(TKvSessionDataTest, AMalformedTextChangesNothing)
{
    Answer();
    const QString before = TKvSessionData::GetSessionData(builder.KB());
    // The Weight section has a skipped value that is not a flag, so reading throws. The Name
    // section before it would have changed Name, yet nothing was applied.
    const QString malformed = QStringLiteral("[Name]\r\nskipped=1\r\nvalue=Bob\r\n[Weight]\r\nskipped=perhaps\r\n");
    EXPECT_THROW(TKvSessionData::SetSessionData(builder.KB(), malformed), EConvertError);
    EXPECT_EQ(TKvSessionData::GetSessionData(builder.KB()), before) << "not half restored";

    // valueX is read with a comma as the separator when datatype is 2. An unknown datatype keeps
    // Smoker's old value, and a section with no skipped line clears the flag. An unmatched section
    // is ignored, and Name, absent from the text, ends with no value.
    TKvSessionData::SetSessionData(builder.KB(), "[Weight]\r\nvalue=x\r\ndatatype=2\r\nvalueX=1,5\r\n"
                                                 "[Smoker]\r\nvalue=y\r\ndatatype=9\r\n[Unknown]\r\nvalue=z\r\n");
    EXPECT_EQ(weight->GetValue()->AsFloat(), 1.5) << "either decimal separator";
    EXPECT_EQ(smoker->GetValue()->AsString(), "yes indeed") << "an unknown data type keeps the value";
    EXPECT_FALSE(smoker->Skipped());
    EXPECT_EQ(name->GetValue(), nullptr);
}

TEST_P(TKvSessionDataTest, TheReportListsTopicsInNameOrderAfterItsHeader)
{
    Answer();
    // Without the answered-only flag there are four header lines, then three lines per topic (nine
    // here), and one empty element after the final CRLF.
    const QStringList full = TKvSessionData::GetPhoneHomeData(&builder.KB(), "guid-1", false).split("\r\n");
    ASSERT_EQ(full.size(), 4 + 9 + 1);
    EXPECT_EQ(full.mid(0, 3), (QStringList{"[.]", "project_guid=guid-1", "session_lang="}));
    // The time is compared only up to the hour in UTC, and the user's time separator must follow
    // it.
    const QString time = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH");
    EXPECT_TRUE(full[3].startsWith("session_update_time=" + time + TFormatSettings::User().TimeSeparator))
        << full[3].toStdString();
    EXPECT_TRUE(full[3].endsWith(" UTC"));
    EXPECT_EQ(full.mid(4), (QStringList{"[Name]", "id=" + Id(name), "value=", "[Smoker]", "id=" + Id(smoker),
                                        "value=yes indeed", "[Weight]", "id=" + Id(weight),
                                        "value=" + weight->GetValue()->AsString(), ""}));
    // With answered-only set, Name is left out, leaving Smoker first and Weight.
    const QStringList answered = TKvSessionData::GetPhoneHomeData(&builder.KB(), "guid-1", true).split("\r\n");
    EXPECT_EQ(answered.mid(4, 3), (QStringList{"[Smoker]", "id=" + Id(smoker), "value=yes indeed"}));
    EXPECT_EQ(answered.size(), 4 + 6 + 1);
    // Without a knowledge base only the header remains: four lines plus the empty last element.
    EXPECT_EQ(TKvSessionData::GetPhoneHomeData(nullptr, "g", true).split("\r\n").size(), 5);
}

// An answer with line breaks, in a topic whose name has one too, keeps the
// text's sections and comes back exactly, in the session data and the report.
TEST_P(TKvSessionDataTest, AnswersWithLineBreaksKeepTheTextsSectionsAndComeBackExactly)
{
    // The typed answer holds CRLF, a lone LF, lines shaped like section headers and a key line,
    // and a trailing space.
    const QString typed = QStringLiteral("x\r\n[Weight]\r\nvalue=1\r\n[.]\nsession_onpage=9_9 ");
    const DChoiceItem text(typed, QString(), QString(), false, KV_ArgumentOperators::EQ, false);
    name->SetValue(&text);
    // This topic's name itself holds a line break and a section header.
    DSimpleVarNode* odd = Plain(QStringLiteral("Odd\r\n[Name]"));
    odd->SetValue(&text);
    const QString saved = TKvSessionData::GetSessionData(builder.KB());
    const QString encoded = QStringLiteral("\x1Bx\\r\\n[Weight]\\r\\nvalue=1\\r\\n[.]\\nsession_onpage=9_9\\u0020");
    // Only the four real topics have sections, so nothing in the answer became a section or key of
    // its own.
    EXPECT_EQ(ReadByPython(saved),
              (QStringList{"utf-8", "crlf", "[Name]", "id=" + Id(name), "skipped=0", "datatype=0", "value=" + encoded,
                           QStringLiteral("[\x1BOdd\\r\\n[Name]]"), "id=" + Id(odd), "skipped=0", "datatype=0",
                           "value=" + encoded, "[Smoker]", "id=" + Id(smoker), "skipped=0", "datatype=0", "[Weight]",
                           "id=" + Id(weight), "skipped=0", "datatype=3"}));

    // Clearing first makes the values checked next come only from the saved text. Weight had no
    // answer there, so it stays empty.
    TKvSessionData::SetSessionData(builder.KB(), QString());
    TKvSessionData::SetSessionData(builder.KB(), saved);
    ASSERT_NE(name->GetValue(), nullptr);
    EXPECT_EQ(name->GetValue()->AsString(), typed);
    ASSERT_NE(odd->GetValue(), nullptr);
    EXPECT_EQ(odd->GetValue()->AsString(), typed);
    EXPECT_EQ(weight->GetValue(), nullptr);

    // The project id also holds a break and a header-like line, yet the only sections are the
    // header and the two answered topics.
    const QStringList report = ReadByPython(TKvSessionData::GetPhoneHomeData(&builder.KB(), "guid-1\n[x]", true));
    EXPECT_EQ(report.filter(QRegularExpression(QStringLiteral("^\\["))),
              QStringList({"[.]", "[Name]", QStringLiteral("[\x1BOdd\\r\\n[Name]]")}));
    EXPECT_TRUE(report.contains("value=" + encoded));
}

// A restored answer that equals a choice is that choice, whatever language
// or letter case it was saved in, as the same answer typed would be.
TEST_P(TKvSessionDataTest, RestoredAnswersEqualToAChoiceAreThatChoice)
{
    // Name gets one choice with a German translation, and Weight gets two numeric choices to match
    // restored values against.
    auto* ann = new DChoiceItem(QStringLiteral("Ann"), QString(), QString(), false, KV_ArgumentOperators::EQ, false);
    ann->Choice().SetTranslation(QStringLiteral("de"), QStringLiteral("Anna"));
    name->AddChoice(ann);
    auto* heavy = new DChoiceItem(72.5, QString(), QString(), KV_ArgumentOperators::EQ);
    weight->AddChoice(new DChoiceItem(60.0, QString(), QString(), KV_ArgumentOperators::EQ));
    weight->AddChoice(heavy);
    struct TCase {
        QString saved;
        DSimpleVarNode* topic;
        DChoiceItem* choice;
    };
    const QString number = QString("72%1 5").arg(TFormatSettings::User().DecimalSeparator).remove(u' ');
    // Saved text matches a choice in any letter case or through a translation. A number matches
    // when valueX, in the user's format, equals the choice's value. Anything else is restored as a
    // new value that is neither the first nor the last choice.
    for (const TCase& c : {TCase{"[Name]\r\nvalue=anna\r\ndatatype=0\r\n", name, ann},
                           TCase{"[Name]\r\nvalue=Ann\r\ndatatype=0\r\n", name, ann},
                           TCase{"[Name]\r\nvalue=Zoe\r\ndatatype=0\r\n", name, nullptr},
                           TCase{"[Weight]\r\nvalue=x\r\ndatatype=3\r\nvalueX=" + number + "\r\n", weight, heavy},
                           TCase{"[Weight]\r\nvalue=x\r\ndatatype=3\r\nvalueX=73\r\n", weight, nullptr}}) {
        SCOPED_TRACE(c.saved.toStdString());
        TKvSessionData::SetSessionData(builder.KB(), c.saved);
        ASSERT_NE(c.topic->GetValue(), nullptr);
        if (c.choice) {
            EXPECT_EQ(c.topic->GetValue(), c.choice);
        } else {
            EXPECT_NE(c.topic->GetValue(), c.topic->GetChoice(0));
            EXPECT_NE(c.topic->GetValue(), c.topic->GetChoice(c.topic->ChoicesCount() - 1));
        }
    }
    // Restored from its translation, the answer is the choice itself, so its text follows the
    // current language.
    TKvSessionData::SetSessionData(builder.KB(), "[Name]\r\nvalue=Anna\r\ndatatype=0\r\n");
    DSession::SetCurrentLangCode(QStringLiteral("de"));
    EXPECT_EQ(name->GetValue()->AsString(), "Anna") << "the answer follows the language";
    DSession::SetCurrentLangCode(QString());
    EXPECT_EQ(name->GetValue()->AsString(), "Ann");
}

// The ignore state goes into a text of its own and comes back from it; the
// session data is the same with or without it.
TEST_P(TKvSessionDataTest, IgnoredTopicsAreKeptBesideTheSessionData)
{
    Answer();
    const QString data = TKvSessionData::GetSessionData(builder.KB());
    // Ignoring topics leaves the session data as it was. The separate list holds only a section
    // and id for each ignored topic.
    smoker->SetIgnore(true);
    name->SetIgnore(true);
    EXPECT_EQ(TKvSessionData::GetSessionData(builder.KB()), data);
    const QString ignored = TKvSessionData::GetIgnoredTopics(builder.KB());
    EXPECT_EQ(ReadByPython(ignored),
              (QStringList{"utf-8", "crlf", "[Name]", "id=" + Id(name), "[Smoker]", "id=" + Id(smoker)}));

    weight->SetIgnore(true);
    smoker->SetIgnore(false);
    name->SetIgnore(false);
    // Applying the list ignores exactly the listed topics and clears the rest, and the unknown
    // section is passed over.
    TKvSessionData::SetIgnoredTopics(builder.KB(), ignored + "[Unknown]\r\nid=99\r\n");
    EXPECT_EQ(QList<bool>({weight->GetIgnore(), smoker->GetIgnore(), name->GetIgnore()}), QList<bool>({false, true, true}));
    TKvSessionData::SetIgnoredTopics(builder.KB(), QString());
    EXPECT_FALSE(smoker->GetIgnore() || name->GetIgnore()) << "the empty text: nothing ignored";
    // With nothing ignored, the list is the empty string.
    EXPECT_EQ(TKvSessionData::GetIgnoredTopics(builder.KB()), QString());
}

// The topics whose answer or ignore state differs between two texts: one
// answered, one answered and skipped, one left out. Answers taken back to
// what they were are no change.
TEST_P(TKvSessionDataTest, TheTopicsChangedBetweenTwoTextsAreThoseWhoseAnswerDiffers)
{
    // Both texts are taken before any answer is given or topic ignored.
    const QString before = TKvSessionData::GetSessionData(builder.KB());
    const QString ignoredBefore = TKvSessionData::GetIgnoredTopics(builder.KB());
    Answer();
    name->SetIgnore(true);
    // Smoker and Weight were answered. Name was only ignored, so it appears only in the comparison
    // of ignore lists.
    EXPECT_EQ(TKvSessionData::TopicsChanged(before, TKvSessionData::GetSessionData(builder.KB())),
              (QSet<QString>{QStringLiteral("Smoker"), QStringLiteral("Weight")}));
    EXPECT_EQ(TKvSessionData::TopicsChanged(ignoredBefore, TKvSessionData::GetIgnoredTopics(builder.KB())),
              QSet<QString>{QStringLiteral("Name")});
    // Restoring the first text leaves no difference to it.
    TKvSessionData::SetSessionData(builder.KB(), before);
    EXPECT_TRUE(TKvSessionData::TopicsChanged(before, TKvSessionData::GetSessionData(builder.KB())).isEmpty());
    EXPECT_EQ(TKvSessionData::TopicsChanged(QString(), before).size(), 3) << "every topic's section is new";
}

// Instantiates each parameterized test above for the user locales.
INSTANTIATE_USER_LOCALES(TKvSessionDataTest);

// Through the application: a malformed text is reported once and logged.
using DKalvorinAppSessionTest = TAppTest;

TEST_F(DKalvorinAppSessionTest, AMalformedSavedTextIsReportedOnce)
{
    TKbBuilder kb;
    kb.Data("A");
    // The knowledge base has one data topic, A, handed to the app's content in compressed form
    // before opening.
    fContent->KnowledgeBase(kb.Compressed());
    DKalvorinApp& app = Open();
    EXPECT_EQ(app.GetSessionData(), "") << "nothing before the knowledge base is loaded";
    // Session data can be set only once the knowledge base has been loaded by this call.
    app.GetKnowledgeBase();
    EXPECT_TRUE(app.SetSessionData("[A]\r\nvalue=7\r\ndatatype=2\r\nvalueX=7\r\n"));
    EXPECT_TRUE(app.GetSessionData().contains("valueX=7"));
    // The bad skipped value makes the call return false, shows one message and logs it as an eaten
    // exception. The earlier answer stays in the session data and in the report.
    EXPECT_FALSE(app.SetSessionData("[A]\r\nskipped=sometimes\r\n"));
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith("The saved answers cannot be restored: ")) << fMessages[0].toStdString();
    EXPECT_EQ(LogRows().last(), "eaten exception|" + fMessages[0]);
    EXPECT_TRUE(app.GetSessionData().contains("valueX=7"));
    EXPECT_TRUE(app.GetPhoneHomeData(true).contains("value=7"));
}

}  // namespace
