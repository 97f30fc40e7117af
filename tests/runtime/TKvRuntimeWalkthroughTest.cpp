// A host's run through a module read from its file: every page it shows is
// read by html.parser, every link and hidden command in it is one the
// module knows, questions are answered or skipped, and the session saved
// to a file continues in another module read from the same file.

#include "foundation/ZorvRuntimeDatabase.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

namespace {

class RuntimeWalkthrough : public TSampleModuleTest {
protected:
    void Tag(const QString& aName, const QString& aText) { module->textTags().SetDefaultTag(aName, aText, QString()); }

    // Writes a module over the sample: a welcome page, the questions, a
    // summary of the goals and a report on the group, with page templates
    // that use the page functions.
    QString WriteModule()
    {
        module->propProjectGuid().SetValue(QStringLiteral("{0B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}"));
        auto* welcome = new TKvRuntimeMsgSection(module.get());
        module->SetSection(0, welcome);
        welcome->SetItem(0, new TKvRuntimeMessageItem(welcome));
        module->SetSection(1, new TKvRuntimeSummarySection(module.get(), sample.goals));
        module->SetSection(3, new TKvRuntimeReportBuilderSection(module.get(), sample.outcome, 3));
        sample.kb->SetDoc(QStringLiteral("About, (c)"), QString(), QString(), QString());
        sample.score->SetHint(QStringLiteral("From 0 to 100 <inclusive>"));
        sample.kb->SetHyperlink(QStringLiteral("https://example.org"));
        Tag(QStringLiteral("XHTML_PAGE_MESSAGE"),
            QStringLiteral("<html><head><style><$css_dynamic /></style></head><body><table><$kb_menu /></table>"
                           "<$XHTML_DIV_CONTENT /><a href=\"GotoNextPage()\">Next</a></body></html>"));
        Tag(QStringLiteral("XHTML_DIV_CONTENT"), QStringLiteral("<p>Welcome to <$kb_name />, <$user_name />.</p>"));
        Tag(QStringLiteral("XHTML_PAGE_DATA"),
            QStringLiteral("<html><body><table><$list_data /></table><form><p><$current_topic_name />: "
                           "<$current_topic_hint /></p><$current_topic_input /><$current_topic_input_ignore />"
                           "<table><$current_topic_menu /></table><input type=\"hidden\" name=\"skip_cmd\" "
                           "value=\"GotoNextPage()\"></form><table><$list_goals /></table>"
                           "<a href=\"GotoPrevPage()\">Back</a></body></html>"));
        Tag(QStringLiteral("XHTML_PAGE_SUMMARY"),
            QStringLiteral("<html><body><$section_content /><table><$list_intermediates /></table>"
                           "<a href=\"GoHome()\">Home</a></body></html>"));
        Tag(QStringLiteral("XHTML_PAGE_REPORT"), QStringLiteral("<html><body><form><$section_content /></form></body></html>"));
        Tag(QStringLiteral("XHTML_DIV_CONTENT_ROW"),
            QStringLiteral("<$current_topic_name /> <$current_topic_value format=%.2f /><$current_topic_bar />"));
        for (const char* status : {"IGNORED", "HASDATA", "SKIPPED", "NODATA"})
            Tag(QStringLiteral("CSS_INLINE_STATUS_") + QString::fromLatin1(status),
                QStringLiteral("class=\"") + QString::fromLatin1(status).toLower() + u'"');
        for (int s = 2; s < 4; ++s) {
            TKvRuntimeSection* section = module->GetSection(s);
            for (int i = 0; i < section->ItemCount(); ++i)
                static_cast<TKvRuntimeRangeItem*>(section->GetItem(i))->propContent().SetValue(QStringLiteral("XHTML_DIV_CONTENT_ROW"));
        }
        const QString file = dir.File(QStringLiteral("walk.kvr"));
        module->SaveToFile(file);
        return file;
    }

    // The page shown: links and commands the module knows, in what
    // html.parser reads of it.
    QStringList Show(TKvRuntimeModule& aModule)
    {
        const QString page = aModule.CurrentPage();
        const TOracleResult read = RunOracle(QStringLiteral("html_page.py"), {}, page.toUtf8());
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        const QStringList lines = read.output.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            QString command;
            if (line.startsWith(QStringLiteral("link: ")))
                command = line.mid(6).section(u'|', 0, 0);
            else if (line.startsWith(QStringLiteral("field: ")) && line.section(u'=', 0, 0).endsWith(QStringLiteral("_cmd")))
                command = line.section(u'=', 1);
            if (command.isEmpty())
                continue;
            const QString name = command.section(u'(', 0, 0).trimmed();
            EXPECT_GE(aModule.scriptCommands.IndexOf(name), 0) << line.toStdString();
        }
        return lines;
    }

    TTempDir dir;
};

TEST_F(RuntimeWalkthrough, AHostWalksFromTheWelcomeToTheReportAndContinuesElsewhere)
{
    const QString file = WriteModule();
    TKvRuntimeModule host(file);
    ASSERT_TRUE(host.ownsKB());
    host.CreateSession();
    host.SetSessionVariableAsString(QStringLiteral("user_name"), QStringLiteral("<Ann>"));

    ASSERT_TRUE(host.MoveHome());
    QStringList page = Show(host);
    EXPECT_TRUE(page.contains(QStringLiteral("link: OpenKbDoc(About%2C %28c%29)|About, (c)")));
    EXPECT_TRUE(page.contains(QStringLiteral("link: GotoNextPage()|Next")));
    EXPECT_TRUE(host.CurrentPage().contains(QStringLiteral("Welcome to , &lt;Ann&gt;.")));

    // The first question is answered, the second skipped; other pages go
    // on while there is a next one.
    QStringList visited;
    int questions = 0;
    while (true) {
        visited << host.PageToString(host.cSection(), host.cItem());
        page = Show(host);
        if (auto* question = dynamic_cast<TKvRuntimeDataItem*>(host.cItem())) {
            EXPECT_TRUE(host.PageOffersCommand(QStringLiteral("skip_cmd"), QStringLiteral("GotoNextPage()")));
            EXPECT_FALSE(host.CanMoveNext());
            if (questions++ == 0) {
                EXPECT_TRUE(page.contains(QStringLiteral("field: topic_choice=")));
                ASSERT_TRUE(question->TryValue(QStringLiteral("80")));
                EXPECT_TRUE(host.CanMoveNext());
            } else {
                question->Skip();
            }
        } else if (!host.CanMoveNext()) {
            break;
        }
        ASSERT_TRUE(host.MoveNext());
    }
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(visited, QStringList({"0_0", "1_0", "1_1", "2_", "3_"}));
    const QString session = dir.File(QStringLiteral("walk.session"));
    host.SaveSessionToFile(session);

    // Another run of the module takes the session up on the report page.
    TKvRuntimeModule other(file);
    other.LoadSessionFromFile(session);
    EXPECT_EQ(other.PageToString(other.cSection(), other.cItem()), QStringLiteral("3_"));
    EXPECT_EQ(other.History().Count(), 5);
    ASSERT_TRUE(other.MovePrev());
    page = Show(other);
    EXPECT_TRUE(page.contains(QStringLiteral("link: OpenTopic(outcome)|")));
    EXPECT_TRUE(other.CurrentPage().contains(QStringLiteral("outcome 0.60")));
    EXPECT_TRUE(other.MovePrev());
    EXPECT_TRUE(Show(other).contains(QStringLiteral("link: GotoTopic(smoker)|smoker")));
}

}  // namespace
