// The command language: lines taken apart, comments, the result variable,
// the commands of pages, topics and values, the host controller's calls,
// failures and the bound on scripts run inside scripts.

#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Types.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvTime.h"
#include "runtime/TKvRuntimeScriptLine.h"
#include "tests/runtime/ScriptTest.h"

#include <QDateTime>
#include <QLocale>

namespace {

class RuntimeScript : public TScriptTest {
protected:
    // Stores script text under a tag name. RunScript(name) and the tag arguments of if refer to
    // it.
    void Tag(const QString& aName, const QString& aText) { module->coreTags().SetDefaultTag(aName, aText, QString()); }
};

TEST_F(RuntimeScript, LinesComeApartIntoResultNameAndParameters)
{
    const struct {
        const char* line;
        bool hasResult;
        const char* result;
        const char* name;
        const char* arguments;
        QStringList parameters;
    } cases[] = {
        {"$x = 5", true, "x", "5", "", {}},
        {"  total=math(+, 1, $n)  ", true, "total", "math", "+, 1, $n", {"+", "1", "$n"}},
        {"GotoPage(Intro, \"a, b\")", false, "", "GotoPage", "Intro, \"a, b\"", {"Intro", "a, b"}},
        // An "=" among the arguments makes no result variable.
        {"Message(a=b)", false, "", "Message", "a=b", {"a=b"}},
        {"$$x = Now", true, "$x", "Now", "", {}},
        {"= Today", true, "", "Today", "", {}},
        {"Message()", false, "", "Message", "", {}},
        {"Message( )", false, "", "Message", "", {}},
        // The arguments end at the first ")".
        {"Message(a) b)", false, "", "Message", "a", {"a"}},
        {"f(a", false, "", "f", "", {}},
        {"f)a(b", false, "", "f)a", "", {}},
        {"(x)", false, "", "(x)", "x", {"x"}},
        {"GoHome", false, "", "GoHome", "", {}},
        // A page's escapes come back after the line is cut, and no other
        // "%" text changes.
        {"OpenTopic(a%2Cb%29%22 5%25%2b1%28)", false, "", "OpenTopic", "a,b)\" 5%+1(", {"a,b)\" 5%+1("}},
        {"GotoPage(x%2C y, %2528)", false, "", "GotoPage", "x, y, %28", {"x, y", "%28"}},
        {"$s = Format(%.1f, 2.25)", true, "s", "Format", "%.1f, 2.25", {"%.1f", "2.25"}},
        {"Message(100%, %4A %2)", false, "", "Message", "100%, %4A %2", {"100%", "%4A %2"}},
    };
    // Each case only takes the line apart; nothing runs. "$x = 5" has the name "5" with no
    // parameters. "= Today" has a result with an empty name. "$$x" keeps one "$".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const TKvRuntimeScriptLine line(*module, QString::fromUtf8(c.line));
        EXPECT_EQ(line.HasResult(), c.hasResult);
        EXPECT_EQ(line.ResultVariable(), QString::fromUtf8(c.result));
        EXPECT_EQ(line.Name(), QString::fromUtf8(c.name));
        EXPECT_EQ(line.Arguments(), QString::fromUtf8(c.arguments));
        EXPECT_EQ(line.Parameters(), c.parameters);
    }
}

TEST_F(RuntimeScript, CommentsAreCutAndAFalseIfStopsTheScript)
{
    // Text from ";", "#" or "//" to the end of the line is cut, even inside a value, so "x#y"
    // becomes "x" and "semi;colon" becomes "semi". A line starting with "#" is dropped whole, and
    // a blank CR line is skipped.
    module->RunScript(QStringLiteral("$a = 1 ; a comment\n"
                                     "# $b = 2\n"
                                     "$c = 3 // another\n"
                                     "$d = x#y\n"
                                     "   \r\n"
                                     "$e = semi;colon"));
    EXPECT_EQ(Text("a"), "1");
    EXPECT_FALSE(module->GetSessionVariableExists("b"));
    EXPECT_EQ(Text("c"), "3");
    EXPECT_EQ(Text("d"), "x");
    EXPECT_EQ(Text("e"), "semi");

    // if with the value 0 keeps the remaining lines from running; with 1 they run.
    for (const char* done : {"0", "1"}) {
        module->SetSessionVariableAsString("done", QString::fromLatin1(done));
        module->SetSessionVariableAsString("after", "no");
        module->RunScript(QStringLiteral("if($done)\n$after = yes"));
        EXPECT_EQ(Text("after"), done == QLatin1StringView("1") ? "yes" : "no") << done;
    }
    // Only the bare false if returns false. With a tag argument, even a false condition returns
    // true.
    EXPECT_FALSE(module->DoScriptAction("if(0)"));
    EXPECT_TRUE(module->DoScriptAction("if(0, SOME_TAG)"));
    EXPECT_TRUE(module->DoScriptAction("GoHome"));
}

TEST_F(RuntimeScript, CommandsPutTheirValuesIntoTheResultVariable)
{
    Answer(sample.smoker, QStringLiteral("yes"));
    Answer(sample.score, 42);
    // The expected outcome comes from evaluating the topic directly. ERROR_FLAG would mean that
    // evaluation failed.
    const double outcome = sample.outcome->Evaluate();
    ASSERT_NE(outcome, ERROR_FLAG);
    // The user's format settings are saved, and restored at 582, so the locale change does not
    // leak into other tests.
    const TFormatSettings saved = TFormatSettings::User();
    for (const char* locale : {"en_US", "de_DE"}) {
        SCOPED_TRACE(locale);
        TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QString::fromLatin1(locale))));
        const QString point = TFormatSettings::User().DecimalSeparator;
        const QString thousands = TFormatSettings::User().ThousandSeparator;
        module->SetSessionVariableAsFloat("n", 2);
        const struct {
            QString line;
            double number;
            QString text;
        } cases[] = {
            // Numbers in argument lists take the point: a comma parts them.
            {"$r = math(+, 1, 2, 3.5)", 6.5, {}},
            {"$r = math(*)", 1, {}},
            {"$r = math(*, 2, $n, 4)", 16, {}},
            {"$r = math(/, 1, 4)", 0.25, {}},
            {"$r = math(-, 10, 4, 99)", 6, {}},
            {"$r = math(mod, 7, 2)", 0, {}},
            {"$r = math(+, 1, many)", 1, {}},
            {"$r = 5", 5, {}},
            {"$r = 2" + point + "5", 2.5, {}},
            {"$r = Smith", 0, "Smith"},
            {"r = no command(1)", 0, "no command(1)"},
            {"$r = ReplaceDbRow(people)", 0, "ReplaceDbRow(people)"},
            {"$r = Format(%.1f, 2.25)", 0, "2" + point + "2"},
            {"$r = Format(%.3f, $n)", 0, "2" + point + "000"},
            {"$r = Format(about %.0f%%, 99.5)", 0, "about 100%"},
            {"$r = Format(\"%.1f, more\", 1.25)", 0, "1" + point + "2, more"},
            {"$r = Format(%.3e, 1234.5)", 0, "1" + point + "23E+003"},
            {"$r = Format(%g, 0.5)", 0, "0" + point + "5"},
            {"$r = Format(%.0n, 1234567)", 0, "1" + thousands + "234" + thousands + "567"},
            {"$r = Format(%m, 2)", 0, QLocale(QString::fromLatin1(locale)).toCurrencyString(2.0)},
            {"$r = TopicValue(smoker)", 0, "yes"},
            {"$r = TopicValueX(score)", 42, {}},
            {"$r = TopicValue(outcome)", outcome, {}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.line.toStdString());
            // r is preset to "before", so each case proves the command wrote it.
            module->SetSessionVariableAsString("r", "before");
            EXPECT_TRUE(module->DoScriptAction(c.line));
            if (c.text.isEmpty())
                EXPECT_DOUBLE_EQ(module->GetSessionVariableAsFloat("r"), c.number);
            else
                EXPECT_EQ(Text("r"), c.text);
        }
    }
    TFormatSettings::SetUser(saved);

    module->SetSessionVariableAsString("r", "before");
    // r still holds "before" afterwards, so a topic with no value leaves the result variable
    // alone.
    module->DoScriptAction("$r = TopicValue(name)");
    EXPECT_EQ(Text("r"), "before") << "a topic without a value gives nothing";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// An argument that names a variable the session does not hold reads the
// environment variable of that name, for the runtime's own prefix only.
TEST_F(RuntimeScript, AnArgumentOfTheRuntimesPrefixFallsBackToTheEnvironment)
{
    // Both variables are set, but only the KVRT_ one is read. 1 + 3 gives 4, while the other name
    // counts for nothing, giving 1.
    qputenv("KVRT_SCRIPT_LEVEL", "3");
    qputenv("RUNTIME_SCRIPT_LEVEL", "4");
    const struct {
        const char* line;
        const char* text;
    } cases[] = {
        {"$r = math(+, 1, $KVRT_SCRIPT_LEVEL)", "4"},
        {"$r = math(+, 1, $RUNTIME_SCRIPT_LEVEL)", "1"},
        // No command, so no argument: the text as it stands.
        {"$r = $KVRT_SCRIPT_LEVEL", "$KVRT_SCRIPT_LEVEL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(module->DoScriptAction(QString::fromLatin1(c.line)));
        EXPECT_EQ(Text("r"), QString::fromLatin1(c.text));
    }
    // The session variable wins over the environment: 1 + 10 = 11.
    module->SetSessionVariableAsString("KVRT_SCRIPT_LEVEL", "10");
    EXPECT_TRUE(module->DoScriptAction("$r = math(+, 1, $KVRT_SCRIPT_LEVEL)"));
    EXPECT_EQ(Text("r"), "11") << "the session's variable comes first";
    // Both variables are unset so that later tests do not inherit them.
    qunsetenv("KVRT_SCRIPT_LEVEL");
    qunsetenv("RUNTIME_SCRIPT_LEVEL");
}

TEST_F(RuntimeScript, WithoutAResultVariableOnlyTheTopicAndFieldValuesAreKeptUnnamed)
{
    Answer(sample.smoker, QStringLiteral("no"));
    Answer(sample.score, 3);
    for (const char* line : {"math(+, 1, 2)", "Format(%.1f, 2)", "Today", "Now"})
        module->DoScriptAction(QString::fromLatin1(line));
    // These commands produce values but store none without a result variable. The session holds no
    // variables afterwards.
    EXPECT_EQ(module->SessionVariableCount(), 0);
    // TopicValue and TopicValueX are the exceptions: their value goes into the unnamed variable.
    module->DoScriptAction("TopicValue(smoker)");
    EXPECT_EQ(Text(""), "no");
    module->DoScriptAction("TopicValueX(score)");
    EXPECT_EQ(module->GetSessionVariableAsFloat(""), 3);
    EXPECT_EQ(messages, QStringList());

    // Unknown commands post an "error: what is …?" message. ReplaceDbRow is among them, even
    // though with a result variable it was kept as plain text.
    module->DoScriptAction("Frobnicate(1, 2)");
    module->DoScriptAction("ReplaceDbRow(people)");
    EXPECT_EQ(messages, QStringList({"error: what is Frobnicate?", "error: what is ReplaceDbRow?"}));
}

TEST_F(RuntimeScript, TodayAndNowAreInTheUsersFormat)
{
    // Times are taken before and after the run, since the day or the second may roll over in
    // between; either one must match.
    const QDateTime before = QDateTime::currentDateTime();
    module->RunScript("$d = Today\n$t = Now");
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(Text("d") == TZorvTime::LocalizedDate(before.date()) ||
                Text("d") == TZorvTime::LocalizedDate(after.date()))
        << Text("d").toStdString();
    EXPECT_TRUE(Text("t") == TZorvTime::LocalizedDateTime(before) || Text("t") == TZorvTime::LocalizedDateTime(after))
        << Text("t").toStdString();
    // The date-time text begins with the date text.
    EXPECT_TRUE(Text("t").startsWith(Text("d")));
}

TEST_F(RuntimeScript, FailingCommandsRaiseAndStopTheScript)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"Message()", "Message has 0 parameters, not 1"},
        {"math(-, 1)", "math has 2 parameters, not 3"},
        {"$r = math(/, 1, 0)", "division by zero"},
        {"$r = math(*, 1e308, 10)", "number out of range"},
        {"TopicValue(nobody)", "no topic nobody"},
        {"$r = TopicValueX($who)", "no topic "},
        {"if()", ""},
        {"GotoPage()", ""},
    };
    // An empty expected message means the line raised nothing. That covers the parameterless if
    // and GotoPage. 1e308 * 10 exceeds a double's range. An unset $who leaves the topic name
    // empty.
    for (const auto& c : cases)
        EXPECT_EQ(Raised(QString::fromLatin1(c.line)), QString::fromLatin1(c.message)) << c.line;

    module->SetSessionVariableAsString("after", "no");
    // Running a tag that does not exist raises nothing.
    EXPECT_EQ(Raised("RunScript(BROKEN)"), QString());
    Tag("BROKEN", "Message()\n$after = yes");
    // A failure inside the tag's script reaches the caller and stops that script, so its second
    // line never sets after.
    EXPECT_EQ(Raised("RunScript(BROKEN)"), "Message has 0 parameters, not 1");
    EXPECT_EQ(Text("after"), "no");
    // Only the number's kinds suit Format.
    EXPECT_THROW(module->DoScriptAction("$r = Format(%d, 2)"), EConvertError);
    EXPECT_THROW(module->DoScriptAction("$r = Format(%s, 2)"), EConvertError);
}

TEST_F(RuntimeScript, PageCommandsMoveThroughTheSectionsAndNameTheirTargetsWithoutCase)
{
    const struct {
        const char* line;
        const char* page;
    } steps[] = {
        {"gotonextpage", "Intro/first"},
        {"GoToNextPage()", "Intro/second"},
        {"GotoPage(results)", "Results/second"},
        {"GotoPage(intro, FIRST)", "Intro/first"},
        {"GotoPage(Intro, nothing)", "Intro/first"},
        {"GotoPage(Nowhere, first)", "Intro/first"},
        {"GotoTopic(smoker)", "strDataSectionTitle/smoker"},
        {"GotoTopic(nobody)", "strDataSectionTitle/smoker"},
        {"GotoPrevPage", "Intro/first"},
        {"GoHome", "Intro/first"},
        {"GotoPrevPage", "Intro/first"},
    };
    // Each step starts from the page the one before left. Unknown page, section or topic names
    // leave the page as it was, and GotoPrevPage on the first page stays there.
    for (const auto& step : steps) {
        module->DoScriptAction(QString::fromLatin1(step.line));
        EXPECT_EQ(Page(), QString::fromLatin1(step.page)) << step.line;
    }

    const struct {
        const char* line;
        bool navigation;
    } kinds[] = {
        {"GoHome", true},         {" gotonextpage ", true}, {"GotoPrevPage()", true},
        {"GotoPage(Intro)", true}, {"GOTOTOPIC(x)", true},  {"OpenTopic(x)", false},
        {"$x = GoHome", false},   {"Message(GoHome)", false}, {"", false},
    };
    // The check reads the text alone. A bare page command is navigation in any case, with blanks
    // or "()", even for an unknown topic. A result variable or a page command used as an argument
    // is not.
    for (const auto& kind : kinds)
        EXPECT_EQ(module->IsScriptActionNavigationAction(QString::fromLatin1(kind.line)), kind.navigation) << kind.line;
}

TEST_F(RuntimeScript, TopicsDocumentsAndLinksOpenThroughTheHost)
{
    sample.kb->SetName("Health");
    sample.kb->SetHyperlink("https://example.org/kb");
    sample.smoker->SetHyperlink("https://example.org/smoking");
    module->MakeCurrent(module->TopicToDataItem(sample.smoker));
    // The line with an unknown topic and the line with no topic make no host call. A repeated line
    // is passed on again, giving the last call.
    module->RunScript("OpenTopic(score)\n"
                      "OpenTopic(nobody)\n"
                      "OpenTopic()\n"
                      "OpenKbDoc(User guide)\n"
                      "OpenKbHyperLink\n"
                      "OpenTopicDoc(Smoking facts)\n"
                      "OpenTopicHyperlink\n"
                      "OpenTopicDoc(Smoking facts)");
    EXPECT_EQ(host.calls, QStringList({"OpenTopic score 0", "OpenDocs Health User guide 1 0",
                                       "OpenHyperLink https://example.org/kb",
                                       // No template set a topic: the current item's.
                                       "OpenDocs smoker Smoking facts 1 0", "OpenHyperLink https://example.org/smoking",
                                       "OpenDocs smoker Smoking facts 1 0"}));
    // Opening through the host does not change the current topic.
    EXPECT_EQ(module->cTopic, sample.smoker);

    host.calls.clear();
    // An explicitly set cTopic is the one OpenTopicDoc uses.
    module->cTopic = sample.health;
    module->DoScriptAction("OpenTopicDoc(Advice)");
    module->MoveHome();
    module->cTopic = nullptr;
    // With no topic set and the home page current, the command raises rather than calling the
    // host.
    EXPECT_EQ(Raised("OpenTopicDoc(Advice)"), "no topic for Advice");
    EXPECT_EQ(host.calls, QStringList({"OpenDocs health Advice 1 0"}));
}

TEST_F(RuntimeScript, WithoutAHostTheOpeningCommandsDoNothing)
{
    // With no active controller, the opening commands and the export neither raise, call the host
    // nor post a message.
    KVEng_ActionController::fActiveController = nullptr;
    sample.kb->SetHyperlink("https://example.org/kb");
    for (const char* line : {"OpenTopic(score)", "OpenKbDoc(guide)", "OpenKbHyperLink", "OpenTopicDoc(guide)",
                             "OpenTopicHyperlink", "ExportCurrentKbData"})
        EXPECT_EQ(Raised(QString::fromLatin1(line)), QString()) << line;
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RuntimeScript, ScriptsInsideScriptsAreBoundedAndNeverComeFromVariables)
{
    const QString tooDeep = QStringLiteral("scripts deeper than %1").arg(TKvRuntimeModule::kMaxScriptDepth);
    // Each level adds one to rounds and then runs itself. rounds ends equal to kMaxScriptDepth, so
    // each permitted level ran its first line once before the limit raised.
    Tag("LOOP", "$rounds = math(+, $rounds, 1)\nRunScript(LOOP)");
    EXPECT_EQ(Raised("RunScript(LOOP)"), tooDeep);
    EXPECT_EQ(module->GetSessionVariableAsFloat("rounds"), TKvRuntimeModule::kMaxScriptDepth);
    Tag("PING", "if(1, PONG)");
    // if(0, PING, PING) still reaches PING, so the two tags recurse through if alone and meet the
    // same limit.
    Tag("PONG", "if(0, PING, PING)");
    EXPECT_EQ(Raised("RunScript(PING)"), tooDeep);
    // After the limit has raised, an ordinary command runs without error.
    EXPECT_EQ(Raised("GoHome"), QString()) << "the depth is counted back";

    Tag("PICKED", "$chosen = tag");
    module->SetSessionVariableAsString("which", "PICKED");
    // A $ tag argument names a variable that holds a tag's name, and that tag's script runs.
    module->RunScript("if(1, $which)");
    EXPECT_EQ(Text("chosen"), "tag");
    // A form or a login reply may set a variable of a script tag's name:
    // its value never runs.
    module->SetSessionVariableAsString("PICKED", "$chosen = variable");
    module->SetSessionVariableAsString("chosen", "none");
    // With a variable of the tag's name set, neither line changes chosen: neither the tag's script
    // nor the variable's text runs.
    module->RunScript("if(1, $which)\nRunScript(PICKED)");
    EXPECT_EQ(Text("chosen"), "none");
    // A page's on-open script that names the same tag behaves the same way when the page is made
    // current.
    intro->propOnOpenScript().SetValue("PICKED");
    module->MakeCurrent(intro);
    EXPECT_EQ(Text("chosen"), "none");
}

}  // namespace
