/*
 * Tests the page tags that the runtime module expands into HTML fragments: document menus, lists
 * of goals, intermediates and data, the current question's inputs, formatted values, value cases,
 * bars, repeated templates, inline functions and database lookups and pickers. The fixture pins
 * en-US format settings for each test and restores the user's afterwards. Names and values taken
 * from the knowledge base or its tables are checked both as exact text and, through an html.parser
 * oracle, as what a browser reads back. Lines joins expected lines the way the fragments do, and
 * Tag installs a default text tag for a page to use.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_DbSources.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimePageFragments.h"
#include "runtime/TKvRuntimeScriptLine.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QDate>
#include <QLocale>

namespace {

// The tags, attributes and texts below are the page author's; the names,
// documents and values that come from the knowledge base or its tables are
// made hostile where it matters.
class RuntimeFragments : public TSampleModuleTest {
protected:
    // The user's format settings are saved and set to en-US so number output does not depend on
    // the machine; TearDown puts them back so later tests are unaffected.
    void SetUp() override
    {
        TSampleModuleTest::SetUp();
        fSavedSettings = TFormatSettings::User();
        TFormatSettings::SetUser(TFormatSettings::EnUS());
    }
    void TearDown() override
    {
        TFormatSettings::SetUser(fSavedSettings);
        TSampleModuleTest::TearDown();
    }

    QString Page(const QString& aPage) { return module->ParsePage(aPage); }
    static QString Lines(const QStringList& someLines) { return TKvRuntimePageFragments::JoinLines(someLines); }
    void Tag(const QString& aName, const QString& aText) { module->textTags().SetDefaultTag(aName, aText, QString()); }

    // What html.parser finds in a fragment: links, images and fields.
    static QStringList Read(const QString& aHtml)
    {
        // The oracle prints one line per link, image or field, with entities decoded, so an
        // expectation states what a browser would submit or follow.
        const TOracleResult read = RunOracle(QStringLiteral("html_page.py"), {}, aHtml.toUtf8());
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        return QString::fromUtf8(read.output.toUtf8()).split(u'\n', Qt::SkipEmptyParts);
    }
    // The argument of a link command as the command's reader takes it.
    QString LinkArgument(const QString& aLink) { return TKvRuntimeScriptLine(*module, aLink).Arguments(); }

    // A summary section of items over someTopics, made current.
    TKvRuntimeSummarySection* ShowSummaryOf(std::initializer_list<DBossNode*> someTopics)
    {
        // Each topic becomes one item, in the given order, and the section is made current so
        // current_* tags refer to it.
        auto* summary = AddSection<TKvRuntimeSummarySection>();
        for (DBossNode* topic : someTopics)
            summary->SetItem(summary->ItemCount(), new TKvRuntimeSummaryItem(summary, topic));
        module->MakeCurrent(summary);
        return summary;
    }
    // A document whose title in the current language differs from its key.
    static void Doc(DDocuObject& anObject, const QString& aKey, const QString& aTitle, qint32 aFlags)
    {
        // The first call sets the document with its visibility flags and no language; the second
        // gives it an English title that differs from the key, so menus can be seen to show the
        // title and link by the key.
        anObject.SetDoc(aKey, QString(), QString(), QString())->SetFlags(aFlags);
        anObject.SetDoc(aKey, aTitle, QString(), QStringLiteral("en"));
    }
    // A goal over a union of holders of new variables on 0 to 100, the
    // first ones answered with 75.
    DGoalNode* GoalOver(const QString& aName, int aVariables, int anAnswered)
    {
        // All holders sit under one union node, and each reads its variable through a 0 to 100
        // scale, added directly rather than through argument 0.
        auto* goal = new DGoalNode(sample.kb.get(), aName);
        sample.kb->AddTopic(goal);
        DNode* both = TCreateNode::CreateNode(kvUNION, goal->itsNetwork());
        for (int i = 0; i < aVariables; ++i) {
            auto* variable = new DSimpleVarNode(sample.kb.get(), aName + QStringLiteral(" input %1").arg(i));
            sample.kb->AddTopic(variable);
            auto* scale = new DFuzzyArgNode(variable);
            scale->SetPoints({QStringLiteral("0"), QStringLiteral("100")}, {QStringLiteral("-1"), QStringLiteral("1")});
            auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, both, variable));
            holder->SetCompareDirectly(false);
            holder->AddArg(scale);
            if (i < anAnswered)
                Answer(variable, 75.0);
        }
        return goal;
    }

private:
    TFormatSettings fSavedSettings;
};

TEST_F(RuntimeFragments, MenusListTheDocumentsThatMayBeShownWithTheirKeysEscaped)
{
    DSession::SetCurrentLangCode(QStringLiteral("en"));
    DKnowledgeBase& kb = *sample.kb;
    // Public documents are always listed, development ones only with ShowDevelopmentDocs, private
    // ones only with ShowPrivateDocs. The hostile key holds a comma, a bracket, a quote, angle
    // brackets, a percent sign and a plus, and its title holds markup.
    Doc(kb, QStringLiteral("Guide"), QStringLiteral("The guide"), doc_visibility_public);
    Doc(kb, QStringLiteral("Notes"), QStringLiteral("Notes"), doc_visibility_development);
    Doc(kb, QStringLiteral("Secret"), QStringLiteral("Secret"), doc_visibility_private);
    const QString hostile = QStringLiteral("a,b)\"<x> 5%+1");
    Doc(kb, hostile, QStringLiteral("<b>bold</b>"), doc_visibility_public);
    kb.SetHyperlink(QStringLiteral("https://example.org"));

    const QString home = QStringLiteral("<tr><td><a href=\"GoHome()\">Home</a></td></tr>");
    const QString guide = QStringLiteral("<tr><td class=\"doc\"><a href=\"OpenKbDoc(Guide)\">The guide</a></td></tr>");
    const QString notes = QStringLiteral("<tr><td class=\"doc\"><a href=\"OpenKbDoc(Notes)\">Notes</a></td></tr>");
    const QString secret = QStringLiteral("<tr><td class=\"doc\"><a href=\"OpenKbDoc(Secret)\">Secret</a></td></tr>");
    // In the link the key's comma, bracket, quote, percent and plus are percent-encoded and its
    // angle brackets become entities, while its title is shown escaped.
    const QString escaped = QStringLiteral("<tr><td class=\"doc\"><a href=\"OpenKbDoc(a%2Cb%29%22&lt;x&gt; 5%25%2B1)\">"
                                           "&lt;b&gt;bold&lt;/b&gt;</a></td></tr>");
    const QString link =
        QStringLiteral("<tr><td class=\"hyperlink\"><a href=\"OpenKbHyperlink()\">External info...</a></td></tr>");
    const struct {
        bool development;
        bool personal;
        QStringList lines;
    } cases[] = {
        {false, false, {home, guide, escaped, link}},
        {true, false, {home, guide, notes, escaped, link}},
        {false, true, {home, guide, secret, escaped, link}},
        {true, true, {home, guide, notes, secret, escaped, link}},
    };
    // Every combination of the two flags is checked; home comes first, the documents follow in
    // order and the knowledge base's hyperlink comes last.
    for (const auto& c : cases) {
        module->propShowDevelopmentDocs().SetAsBoolean(c.development);
        module->propShowPrivateDocs().SetAsBoolean(c.personal);
        EXPECT_EQ(Page(QStringLiteral("<$kb_menu />")), Lines(c.lines)) << c.development << c.personal;
    }

    // What a browser makes of it: the key comes back whole from the command.
    const QStringList read = Read(QStringLiteral("<table>") + Page(QStringLiteral("<$kb_menu />")) + QStringLiteral("</table>"));
    // After the last case both flags are on, so six rows are read and the hostile document is the
    // fifth.
    ASSERT_EQ(read.size(), 6);
    EXPECT_EQ(read[4], QStringLiteral("link: OpenKbDoc(a%2Cb%29%22<x> 5%25%2B1)|<b>bold</b>"));
    // mid(6) drops the oracle's "link: " prefix and the part before "|" is the href; the command
    // reader undoes the percent-encoding and returns the original key.
    EXPECT_EQ(LinkArgument(read[4].mid(6).section(u'|', 0, 0)), hostile);

    // The topic's menu: its documents, its hyperlink, no home line.
    module->propShowPrivateDocs().SetAsBoolean(false);
    // The topic's menu lists only the public document, since private ones are now hidden, has no
    // home line, and gains a "More info..." row once the topic has a hyperlink.
    Doc(*sample.outcome, QStringLiteral("Why"), QStringLiteral("Why"), doc_visibility_public);
    Doc(*sample.outcome, QStringLiteral("Own"), QStringLiteral("Own"), doc_visibility_private);
    auto* summary = ShowSummaryOf({sample.outcome});
    module->MakeCurrent(summary->GetItem(0));
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_menu />")),
              Lines({"<tr><td class=\"doc\"><a href=\"OpenTopicDoc(Why)\">Why</a></td></tr>"}));
    sample.outcome->SetHyperlink(QStringLiteral("https://example.org/why"));
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_menu />")),
              Lines({"<tr><td class=\"doc\"><a href=\"OpenTopicDoc(Why)\">Why</a></td></tr>",
                     "<tr><td class=\"hyperlink\"><a href=\"OpenTopicHyperlink()\">More info...</a></td></tr>"}));
}

TEST_F(RuntimeFragments, TheGoalsListColoursEachGoalByItsMissingData)
{
    // full has all of its data and is black, half has one of two answers and is #999999, none has
    // no data and is #BBBBBB. The name "half <&>" is escaped both in the href and in the text.
    DGoalNode* full = GoalOver(QStringLiteral("full"), 1, 1);
    DGoalNode* half = GoalOver(QStringLiteral("half <&>"), 2, 1);
    DGoalNode* none = GoalOver(QStringLiteral("none"), 1, 0);
    ShowSummaryOf({full, half, none});
    EXPECT_EQ(Page(QStringLiteral("<$list_goals />")),
              Lines({"<tr><td><a href=\"OpenTopic(full)\" style=\"color:black;\" >full</a></td></tr>",
                     "<tr><td><a href=\"OpenTopic(half &lt;&amp;&gt;)\" style=\"color:#999999;\" >half &lt;&amp;&gt;</a></td></tr>",
                     "<tr><td><a href=\"OpenTopic(none)\" style=\"color:#BBBBBB;\" >none</a></td></tr>"}));

    // On a data page: the topics of the enabled pages up to the next data section.
    auto* later = AddSection<TKvRuntimeSummarySection>();
    // A later page shows the goals group, and a page that depends on the unset show_full is
    // switched off.
    later->SetItem(0, new TKvRuntimeSummaryItem(later, sample.goals));
    auto* hidden = AddSection<TKvRuntimeSummarySection>();
    hidden->SetItem(0, new TKvRuntimeSummaryItem(hidden, full));
    hidden->propEnableVariable().SetValue(QStringLiteral("show_full"));
    module->UpdateDataSections();
    module->MakeCurrent(module->GetSection(0));
    // From the data page the list runs over the topics of the enabled pages up to the next data
    // section: the three goals of the current summary, then the group's outcome and health.
    ASSERT_EQ(module->cSection()->StreamType(), rstData);
    const QStringList read = Read(Page(QStringLiteral("<$list_goals />")));
    EXPECT_EQ(read, QStringList({"link: OpenTopic(full)|full", "link: OpenTopic(half <&>)|half <&>",
                                 "link: OpenTopic(none)|none", "link: OpenTopic(outcome)|outcome",
                                 "link: OpenTopic(health)|health"}));
}

TEST_F(RuntimeFragments, TheIntermediatesListShowsTheTopicsBetweenThePageAndItsData)
{
    auto* top = new DGoalNode(sample.kb.get(), QStringLiteral("top"));
    sample.kb->AddTopic(top);
    // top is an AND over goal holders of outcome and health. With top and health both on the page,
    // only outcome lies between the page and its data.
    DNode* both = TCreateNode::CreateNode(kvAND, top->itsNetwork());
    TCreateNode::CreateNode(kvGOALH, both, sample.outcome);
    TCreateNode::CreateNode(kvGOALH, both, sample.health);
    ShowSummaryOf({top, sample.health});
    EXPECT_EQ(Page(QStringLiteral("<$list_intermediates />")),
              Lines({"<tr><td><a href=\"OpenTopic(outcome)\">outcome</a></td></tr>"}));
}

TEST_F(RuntimeFragments, TheDataListShowsEachQuestionsStateAndNoVariableInsideItsLinks)
{
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    summary->SetItem(0, new TKvRuntimeSummaryItem(summary, sample.goals));
    module->UpdateDataSections();
    auto* data = static_cast<TKvRuntimeDataSection*>(module->GetSection(0));
    ASSERT_EQ(data->ItemCount(), 2);
    // Each status tag gives a class attribute, so a row's class shows its question's state.
    for (const char* status : {"IGNORED", "HASDATA", "SKIPPED", "NODATA"})
        Tag(QStringLiteral("CSS_INLINE_STATUS_") + QString::fromLatin1(status),
            QStringLiteral("class=\"") + QString::fromLatin1(status).toLower() + u'"');
    TKvRuntimeDataItem* score = module->TopicToDataItem(sample.score);
    TKvRuntimeDataItem* smoker = module->TopicToDataItem(sample.smoker);
    module->MakeCurrent(score);
    // Neither question has data yet.
    EXPECT_EQ(Page(QStringLiteral("<$list_data />")),
              Lines({"<tr><td><a href=\"GotoTopic(score)\" class=\"nodata\">score</a></td></tr>",
                     "<tr><td><a href=\"GotoTopic(smoker)\" class=\"nodata\">smoker</a></td></tr>"}));
    score->Skip();
    Answer(sample.smoker, QStringLiteral("yes"));
    module->MakeCurrent(summary);
    // From the summary the list comes from the nearest data section before it: score is skipped
    // and smoker has data.
    EXPECT_EQ(Page(QStringLiteral("<$list_data />")),
              Lines({"<tr><td><a href=\"GotoTopic(score)\" class=\"skipped\">score</a></td></tr>",
                     "<tr><td><a href=\"GotoTopic(smoker)\" class=\"hasdata\">smoker</a></td></tr>"}))
        << "the nearest data section before the page";
    // An ignored topic shows as ignored, and a hidden item is left out of the list.
    sample.score->SetIgnore(true);
    smoker->propHidden().SetAsBoolean(true);
    EXPECT_EQ(Page(QStringLiteral("<$list_data />")),
              Lines({"<tr><td><a href=\"GotoTopic(score)\" class=\"ignored\">score</a></td></tr>"}));
    // A variable of a status tag's name would stand inside the element.
    module->SetSessionVariableAsString(QStringLiteral("CSS_INLINE_STATUS_IGNORED"), QStringLiteral("onclick=evil()"));
    // Once a session variable takes the status tag's name, the status attribute is left out
    // entirely and the row keeps no class.
    EXPECT_EQ(Page(QStringLiteral("<$list_data />")),
              Lines({"<tr><td><a href=\"GotoTopic(score)\" >score</a></td></tr>"}));
    // With the data section removed, no data section comes before the page and the list is empty.
    module->MakeCurrent(module->GetSection(0));
    module->SetSection(0, nullptr);
    EXPECT_EQ(Page(QStringLiteral("<$list_data />")), QString()) << "no data section before the page";
}

TEST_F(RuntimeFragments, TheQuestionsInputCarriesItsValueAndChoicesEncoded)
{
    auto* summary = AddSection<TKvRuntimeSummarySection>();
    summary->SetItem(0, new TKvRuntimeSummaryItem(summary, sample.goals));
    module->UpdateDataSections();
    module->MakeCurrent(module->TopicToDataItem(sample.score));
    // A question without choices gets a text input holding its value, empty before any answer.
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_input />")),
              Lines({"<input type=\"text\" name=\"topic_choice\" value=\"\" />"}));
    // The answer's quote and angle brackets are escaped inside the value attribute, and the units
    // follow in their own span, escaped too.
    Answer(sample.score, QStringLiteral("\"><script>"));
    sample.score->SetUnits(QStringLiteral("<kg>"));
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_input />")),
              Lines({"<input type=\"text\" name=\"topic_choice\" value=\"&quot;&gt;&lt;script&gt;\" />",
                     "<span class=\"units\">&lt;kg&gt;</span>"}));

    // Choices make a select list: the current answer first, marked SELECTED, then an empty option,
    // then each choice, with its title in brackets when it has one. Values are escaped.
    sample.smoker->AddChoice(new DChoiceItem(QStringLiteral("yes"), QStringLiteral("smokes"), QString(), false,
                                             KV_ArgumentOperators::EQ, false));
    sample.smoker->AddChoice(new DChoiceItem(QStringLiteral("n<o>"), QString(), QString(), false,
                                             KV_ArgumentOperators::EQ, false));
    Answer(sample.smoker, QStringLiteral("yes"));
    module->MakeCurrent(module->TopicToDataItem(sample.smoker));
    const QString input = Page(QStringLiteral("<$current_topic_input />"));
    EXPECT_EQ(input, Lines({"<select name=\"topic_choice\" size=\"1\">", "<option SELECTED value=\"yes\">yes</option>",
                            "<option></option>", "<option value=\"yes\">yes (smokes)</option>",
                            "<option value=\"n&lt;o&gt;\">n&lt;o&gt;</option>", "</select>"}));
    // A browser submits only the selected option.
    EXPECT_EQ(Read(input), QStringList({"field: topic_choice=yes"}));

    // The ignore box ticks while the topic is ignored and submits 1.
    const QString box = QStringLiteral("<input type=\"checkbox\" name=\"topic_ignore_%1\" value=\"1\"").arg(sample.smoker->GetID());
    // The ignore box is named with the topic's id, is CHECKED while the topic is ignored, and is
    // left out for a required topic.
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_input_ignore />")), Lines({box + QStringLiteral(" />"), "Ignore"}));
    sample.smoker->SetIgnore(true);
    const QString ignored = Page(QStringLiteral("<$current_topic_input_ignore />"));
    EXPECT_EQ(ignored, Lines({box + QStringLiteral(" CHECKED />"), "Ignore"}));
    EXPECT_EQ(Read(ignored), QStringList({QStringLiteral("field: topic_ignore_%1=1").arg(sample.smoker->GetID())}));
    sample.smoker->SetRequired(true);
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_input_ignore />")), QString()) << "a required topic";
    sample.smoker->SetRequired(false);
    // A summary item's topic is a goal, so neither input tag produces anything.
    module->MakeCurrent(summary->GetItem(0));
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_input /><$current_topic_input_ignore />")), QString())
        << "only variables take input";
}

TEST_F(RuntimeFragments, ValuesAreFactoredAndFormattedByTheSafeFormatter)
{
    // Score 72.8 makes outcome 0.456. Topic names match without case, factor multiplies the value,
    // a factor that is not a number is left out (0.456 at %5.1f gives "  0.5"), %e writes a
    // three-digit exponent, the precision of %.2e counts all mantissa digits, %n adds thousands
    // separators, and a value that is not a number shows "invalid".
    Answer(sample.score, 72.8);
    const struct {
        const char* tag;
        const char* line;
    } cases[] = {
        {"topic_value topic_name=outcome", "0.456"},
        {"topic_value topic_name=OUTCOME factor=100 format=%.0f", "46"},
        {"topic_value topic_name=outcome format=\"%.2f %%\"", "0.46 %"},
        {"topic_value topic_name=outcome factor=x format=%5.1f", "  0.5"},
        {"topic_value topic_name=outcome format=%e", "4.56000000000000E-001"},
        {"topic_value topic_name=outcome format=%.2e", "4.6E-001"},
        {"topic_value topic_name=outcome factor=100000 format=%g", "45600"},
        {"topic_value topic_name=outcome factor=100000 format=%.1n", "45,600.0"},
        {"topic_value topic_name=name", "invalid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Page(QStringLiteral("<$%1 />").arg(QString::fromLatin1(c.tag))), Lines({QString::fromLatin1(c.line)}))
            << c.tag;
    // A topic that does not exist gives no line at all.
    EXPECT_EQ(Page(QStringLiteral("<$topic_value topic_name=missing />")), QString());
    // A format that is not one number's raises, whatever else it asks for.
    for (const char* format : {"%d", "%s", "%.1f%.1f", "%x", "%p", "%u"})
        EXPECT_THROW(Page(QStringLiteral("<$topic_value topic_name=outcome format=%1 />").arg(QString::fromLatin1(format))),
                     EConvertError)
            << format;

    // Under de_DE the output uses a decimal comma, factor=0,5 is read as 0.5 (0.456 times 0.5
    // gives 0.228), %n groups thousands with dots, and %m adds a non-breaking space and the euro
    // sign.
    TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QStringLiteral("de_DE"))));
    EXPECT_EQ(Page(QStringLiteral("<$topic_value topic_name=outcome format=%.2f />")), Lines({"0,46"}));
    EXPECT_EQ(Page(QStringLiteral("<$topic_value topic_name=outcome factor=0,5 />")), Lines({"0,228"}));
    EXPECT_EQ(Page(QStringLiteral("<$topic_value topic_name=outcome format=%.3e />")), Lines({"4,56E-001"}));
    EXPECT_EQ(Page(QStringLiteral("<$topic_value topic_name=outcome factor=10000 format=%n />")), Lines({"4.560,00"}));
    EXPECT_EQ(Page(QStringLiteral("<$topic_value topic_name=outcome factor=-10000 format=%m />")),
              Lines({QStringLiteral("-4.560,00\u00A0€")}));
}

TEST_F(RuntimeFragments, ValueCasesPickTheFirstConditionThatHolds)
{
    // A ">" in an attribute would end the tag on a page, so these are
    // given as tags.
    Tag(QStringLiteral("hi"), QStringLiteral("<b>high</b>"));
    // The first case that holds picks its result, which may itself be a tag to expand; else
    // applies when no case holds. At score 75 outcome is at least 0.5, at 40 it is below 0, and at
    // 55 it is in between.
    const QString tag =
        QStringLiteral("topic_value_case topic_name=outcome case1=>=0.5 result1=<$hi/> case2=<0 result2=low else=mid");
    const struct {
        double score;
        const char* result;
    } cases[] = {{75, "<b>high</b>"}, {40, "low"}, {55, "mid"}, {100, "<b>high</b>"}};
    for (const auto& c : cases) {
        Answer(sample.score, c.score);
        EXPECT_EQ(module->ProcessPageTag(tag), Lines({QString::fromLatin1(c.result)})) << c.score;
    }

    // At score 75 outcome is exactly 0.5. A bare number tests equality, a space after the operator
    // is allowed, "=>" is not read as ">=", and a comparand that is not a number never holds.
    Answer(sample.score, 75);
    const struct {
        const char* condition;
        bool holds;
    } conditions[] = {
        {"0.5", true},   {"=0.5", true},  {"==0.5", true}, {"<=0.5", true},  {">=0.5", true}, {"<>0.5", false},
        {"!=0.4", true}, {"!0.5", false}, {"<0.6", true},  {">0.6", false},  {"> 0.4", true}, {">=abc", false},
        {"=>0.5", false},
    };
    for (const auto& c : conditions) {
        const QString tag = QStringLiteral("topic_value_case topic_name=outcome case1=\"%1\" result1=yes else=no")
                                .arg(QString::fromLatin1(c.condition));
        EXPECT_EQ(module->ProcessPageTag(tag), Lines({c.holds ? "yes" : "no"})) << c.condition;
    }
    // With no case and no else the result is one empty line; a topic that does not exist gives
    // nothing, even with an else.
    EXPECT_EQ(Page(QStringLiteral("<$topic_value_case topic_name=outcome />")), Lines({""})) << "no case, no else";
    EXPECT_EQ(Page(QStringLiteral("<$topic_value_case topic_name=missing else=x />")), QString());
}

TEST_F(RuntimeFragments, BarsNameTheirPicturesByValueAndMissingData)
{
    // Three of four variables answered with 75 give a value of 0.375 and a missing share of 0.25.
    // The picture name carries the bar kind, the style, the value and the missing share, and the
    // alt text shows the share of data, 1 - 0.25 = 75.000%.
    DGoalNode* partly = GoalOver(QStringLiteral("partly"), 4, 3);
    ASSERT_EQ(partly->Evaluate(), 0.375);
    ASSERT_EQ(partly->DataDissatisfaction(), 0.25);
    const QString open = QStringLiteral("<a href=\"OpenTopic(partly)\">");
    EXPECT_EQ(Page(QStringLiteral("<$topic_bar topic_name=partly />")),
              Lines({open, "<img src=\"goalbar|fuzzystoplight|0.375|0.25.kv\" alt=\"75.000% Data\"/>", "</a>"}));
    // outcome has no data, so its value is 0, its missing share 1 and the alt text 0%.
    EXPECT_EQ(Page(QStringLiteral("<$topic_bar topic_name=outcome style=plain />")),
              Lines({"<a href=\"OpenTopic(outcome)\">", "<img src=\"goalbar|plain|0|1.kv\" alt=\"0% Data\"/>", "</a>"}))
        << "no data";
    // The custom style draws spans instead of a picture; width 90 shows as two 45px spans with the
    // given border colour.
    EXPECT_EQ(Page(QStringLiteral("<$topic_bar topic_name=partly style=custom width=90 color_border=red />")),
              Lines({open,
                     "<span style=\"border: 1px solid red;width:45px; height: 16px; background: #FFFFFF;\"></span>",
                     "<span style=\"border: 1px solid red;width:45px; height: 16px; background: #FFFFFF;\"></span>",
                     "</a>"}));

    Answer(sample.score, 30);
    // A variable drawn in custom style gives only the link, with no spans.
    EXPECT_EQ(Page(QStringLiteral("<$topic_bar topic_name=score style=custom />")),
              Lines({"<a href=\"OpenTopic(score)\">", "</a>"}));
    // Under de_DE the decimal comma also appears inside the picture name.
    TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QStringLiteral("de_DE"))));
    EXPECT_EQ(Page(QStringLiteral("<$topic_bar topic_name=partly />")),
              Lines({open, "<img src=\"goalbar|fuzzystoplight|0,375|0,25.kv\" alt=\"75,000% Data\"/>", "</a>"}));
    auto* item = ShowSummaryOf({sample.score})->GetItem(0);
    module->MakeCurrent(item);
    // The current topic's bar is a calcbar whose name carries the value 30, a missing share of 0
    // and the bounds 0 and 100 from the tag.
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_bar value_min=0 value_max=100 />")),
              Lines({"<a href=\"OpenTopic(score)\">", "<img src=\"calcbar|fuzzystoplight|30|0|0|100.kv\" alt=\"100,000% Data\"/>",
                     "</a>"}));
}

TEST_F(RuntimeFragments, ATemplateRepeatsOverTheGoalsOfAGroupThatMeetTheCriteria)
{
    // These answers give outcome 0.5 and health 1. The template is expanded once per goal of the
    // group, each row ending in a CR LF.
    Answer(sample.score, 75);
    Answer(sample.smoker, QStringLiteral("yes"));
    auto* summary = ShowSummaryOf({sample.goals});
    module->MakeCurrent(summary->GetItem(0));
    Tag(QStringLiteral("row"), QStringLiteral("<$current_topic_name />=<$current_topic_value />"));
    const struct {
        const char* sort;
        QStringList rows;
    } sorts[] = {
        {"", {"outcome=0.5\r\n", "health=1\r\n"}},
        {"alpha", {"health=1\r\n", "outcome=0.5\r\n"}},
        {"alpha desc", {"outcome=0.5\r\n", "health=1\r\n"}},
        {"value", {"health=1\r\n", "outcome=0.5\r\n"}},
        {"value desc", {"outcome=0.5\r\n", "health=1\r\n"}},
    };
    // No sort keeps the group's order. Alpha sorts by name, with desc reversing it. "value" puts
    // health (1) first, and "value desc" puts outcome (0.5) first. After each expansion cTopic is
    // back to null.
    for (const auto& s : sorts) {
        const QString page =
            QStringLiteral("<$current_topic_foreach sort=\"%1\" template=row />").arg(QString::fromLatin1(s.sort));
        EXPECT_EQ(Page(page), Lines(s.rows)) << s.sort;
        EXPECT_EQ(module->cTopic, nullptr);
    }
    // Only the goals within the item's range.
    auto* item = static_cast<TKvRuntimeSummaryItem*>(summary->GetItem(0));
    // A maximum of 0.9 leaves out health at 1, and an item whose topic is not a group gives
    // nothing.
    item->propMaxValue().SetAsFloat(0.9);
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_foreach template=row />")), Lines({"outcome=0.5\r\n"}));
    item->propTopic()->SetTopic(sample.outcome);
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_foreach template=row />")), QString()) << "not a group";
}

TEST_F(RuntimeFragments, TheSectionInputListMakesEachItemCurrentInTurn)
{
    auto* summary = ShowSummaryOf({sample.outcome, sample.health});
    Tag(QStringLiteral("current_topic_input_list_item"), QStringLiteral("[<$current_topic_name />]"));
    // Each item is made current in turn while the list-item tag is expanded, so the current item
    // stays the last one.
    EXPECT_EQ(Page(QStringLiteral("<$current_section_input_list />")), Lines({"[outcome]", "[health]"}));
    EXPECT_EQ(module->cItem(), summary->GetItem(1)) << "the last item stays current";
}

TEST_F(RuntimeFragments, InlineFunctionsAnswerWithEncodedTexts)
{
    // Names, hints and hyperlinks from the knowledge base are escaped; kb_info is empty here,
    // today follows the locale's short date, and css_dynamic stays empty until navigation is
    // hidden.
    sample.kb->DisplayName().SetOriginal(QStringLiteral("Risk & <return>"));
    auto* summary = ShowSummaryOf({sample.outcome});
    module->MakeCurrent(summary->GetItem(0));
    sample.outcome->SetHint(QStringLiteral("<script>x</script>"));
    sample.outcome->SetHyperlink(QStringLiteral("https://example.org/?a=1&b=\"2\""));
    const struct {
        const char* tag;
        QString text;
    } cases[] = {
        {"kb_name", QStringLiteral("Risk &amp; &lt;return&gt;")},
        {"kb_info", QString()},
        {"current_topic_name", QStringLiteral("outcome")},
        {"current_topic_hint", QStringLiteral("&lt;script&gt;x&lt;/script&gt;")},
        {"current_topic_hyperlink", QStringLiteral("https://example.org/?a=1&amp;b=&quot;2&quot;")},
        {"today", QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)},
        {"css_dynamic", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Page(QStringLiteral("<$%1 />").arg(QString::fromLatin1(c.tag))), c.text) << c.tag;
    EXPECT_FALSE(Page(QStringLiteral("<$app_name />")).isEmpty());
    module->SetHideNavigation(true);
    EXPECT_EQ(Page(QStringLiteral("<$css_dynamic />")), Lines({".nav {display:none;width:0;}", "div#navlist{width:0;}"}));

    // Item functions answer only for an item with a topic: a message item
    // has none, and a repeated template's topic stands in for the item's.
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_name />")), QStringLiteral("outcome"));
    // A set cTopic is used instead of the item's topic. A message item has no topic, so item
    // functions give nothing there; cTopic is cleared at the end so it does not carry over.
    module->cTopic = sample.health;
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_name />")), QStringLiteral("health"));
    auto* messages = AddSection<TKvRuntimeMsgSection>();
    messages->SetItem(0, new TKvRuntimeMessageItem(messages));
    module->MakeCurrent(messages->GetItem(0));
    EXPECT_EQ(Page(QStringLiteral("<$current_topic_name />")), QString());
    module->cTopic = nullptr;
}

class RuntimeTableFragments : public RuntimeFragments {
protected:
    void SetUp() override
    {
        RuntimeFragments::SetUp();
        const QString path = dir.File(QStringLiteral("people.sqlite"));
        // The table's names hold markup and quotes, so lookups and pickers must escape what they
        // read.
        Sqlite3(path, QStringLiteral("CREATE TABLE people (id INTEGER, name TEXT);"
                                     "INSERT INTO people VALUES (1, 'Ann'), (2, '<b>Bo</b>'), (3, 'Cy \"C\"');"));
        TDbInfo* db = sample.kb->AddDb(path, true);
        ASSERT_NE(db, nullptr);
        table = sample.kb->AddDbTable(db, QStringLiteral("people"));
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(table->IsValid());
    }

    TTempDir dir;
    TDbTableInfo* table = nullptr;
};

TEST_F(RuntimeTableFragments, ALookupShowsTheCurrentRecordsFieldOrTheDefault)
{
    // Record numbers start at 1, and MoveTo(2) puts the table on the record with the markup name.
    table->MoveTo(2);
    const struct {
        // Table names match without case. An unknown field gives nothing, even with a default. An
        // unknown table gives the default as the author wrote it, unescaped, or else "No table"
        // followed by the escaped name.
        const char* tag;
        QString line;
    } cases[] = {
        {"db_lookup table=PEOPLE field=name", QStringLiteral("&lt;b&gt;Bo&lt;/b&gt;")},
        {"db_lookup table=people field=age default=x", QString()},
        {"db_lookup table=places field=name default=<i>none</i>", QStringLiteral("<i>none</i>")},
        {"db_lookup table=places field=name default=", QString()},
        {"db_lookup table=pl<a>ces field=name", QStringLiteral("No table pl&lt;a&gt;ces")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Page(QStringLiteral("<$%1 />").arg(QString::fromLatin1(c.tag))), Lines({c.line})) << c.tag;
    table->MoveTo(0);
    // With the table on no record, the lookup gives one empty line.
    EXPECT_EQ(Page(QStringLiteral("<$db_lookup table=people field=name />")), Lines({""})) << "on no record";
}

TEST_F(RuntimeTableFragments, ThePickerOffersEveryRecordAndItsCommandsWithoutMovingTheTable)
{
    table->MoveTo(2);
    int moves = 0;
    TDataSet* rows = table->dataset();
    // Every scroll is counted, so the test can show the picker reads all records without moving
    // the table, which stays on record 2.
    rows->AfterScroll = [&moves](TDataSet&) { ++moves; };
    const QString picker = Page(QStringLiteral("<$db_pickrecord table=people field=name />"));
    // Hidden inputs carry the commands for OK, Apply and Skip. The options start with an empty -1
    // entry, and each value is the record number, an underscore and the escaped name, with the
    // current record SELECTED.
    EXPECT_EQ(picker,
              Lines({"<input type=\"hidden\" name=\"ok_cmd\" value=\"MoveToDbRecord(people,$table_recordno_choice)\">",
                     "<input type=\"hidden\" name=\"apply_cmd\" value=\"MoveToDbRecord(people,$table_recordno_choice)\">",
                     "<input type=\"hidden\" name=\"skip_cmd\" value=\"GoToNextPage\">",
                     "<select name=\"table_recordno_choice\" size=\"1\">", "<option value=\"-1\"></option>",
                     "<option  value=\"1_Ann\">Ann</option>",
                     "<option SELECTED value=\"2_&lt;b&gt;Bo&lt;/b&gt;\">&lt;b&gt;Bo&lt;/b&gt;</option>",
                     "<option  value=\"3_Cy &quot;C&quot;\">Cy &quot;C&quot;</option>", "</select>"}));
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(table->RecNumber(), 2);
    EXPECT_EQ(Read(picker), QStringList({"field: ok_cmd=MoveToDbRecord(people,$table_recordno_choice)",
                                         "field: apply_cmd=MoveToDbRecord(people,$table_recordno_choice)",
                                         "field: skip_cmd=GoToNextPage", "field: table_recordno_choice=2_<b>Bo</b>"}));
    // An unknown field gives the same "No table" message as an unknown table.
    EXPECT_EQ(Page(QStringLiteral("<$db_pickrecord table=people field=age />")), Lines({"No table people"}));
    EXPECT_EQ(Page(QStringLiteral("<$db_pickrecord table=places field=name />")), Lines({"No table places"}));
}

}  // namespace
