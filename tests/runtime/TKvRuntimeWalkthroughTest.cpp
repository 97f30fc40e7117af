// A host's run through a whole session of a module read from its file: a
// test host that implements the host controller shows every page through
// html.parser, checks that every link and hidden command in it is one the
// module knows, follows links, submits the forms as a browser would (the
// fields the page holds, one submit button's action), answers one question
// and skips another, reaches the summary and report pages, saves the
// session, and another run of the module reloads it and posts it to a
// loopback HTTP server.

#include "engine/core/DDocuObject.h"
#include "engine/uKVEng_ActionController.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "runtime/TKvRuntimeModule.h"
#include "tests/runtime/RuntimeTest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonObject>
#include <utility>
#include <vector>

namespace {

// The host of one module: it shows the current page as html.parser reads
// it, runs the links it follows and posts the forms it submits, and records
// what the module asks of it as the host controller.
class TTestHost : public KVEng_ActionController {
public:
    explicit TTestHost(TKvRuntimeModule& aModule) : fModule(aModule) { fActiveController = this; }
    ~TTestHost() override { fActiveController = nullptr; }
    TTestHost(const TTestHost&) = delete;
    TTestHost& operator=(const TTestHost&) = delete;

    void OpenDbMonitor(DKnowledgeBase*, TDbTableInfo*) override { calls << QStringLiteral("OpenDbMonitor"); }
    void OpenTopic(DBossNode* aTopic, qint32 aView) override
    {
        calls << QStringLiteral("OpenTopic %1 %2").arg(aTopic->GetName()).arg(aView);
    }
    void OpenDocs(DDocuObject*, const QString& aDocName, qint32 aView, qint32 anOptions) override
    {
        calls << QStringLiteral("OpenDocs %1 %2 %3").arg(aDocName).arg(aView).arg(anOptions);
    }
    void OpenHyperLink(const QString& aLink) override { calls << QStringLiteral("OpenHyperLink ") + aLink; }
    void CloseKbWindows(DKnowledgeBase*) override {}
    void CloseDbTableMonitor(TDbTableInfo*) override {}
    QString GetDataExportFilename() override { return QString(); }

    // The current page as html.parser reads it: its links, images and the
    // fields a submit sends; each link and hidden "_cmd" field names a
    // command of the module.
    QStringList Show()
    {
        html = fModule.CurrentPage();
        const TOracleResult read = RunOracle(QStringLiteral("html_page.py"), {}, html.toUtf8());
        EXPECT_EQ(read.exitCode, 0) << read.errors.toStdString();
        shown = read.output.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : std::as_const(shown)) {
            QString command;
            if (line.startsWith(QStringLiteral("link: ")))
                command = line.mid(6).section(u'|', 0, 0);
            else if (line.startsWith(QStringLiteral("field: ")) && line.section(u'=', 0, 0).endsWith(QStringLiteral("_cmd")))
                command = line.section(u'=', 1);
            if (command.isEmpty())
                continue;
            const QString name = command.section(u'(', 0, 0).trimmed();
            EXPECT_GE(fModule.scriptCommands.IndexOf(name), 0) << line.toStdString();
        }
        return shown;
    }
    // Clicks the link of the page shown whose target is aTarget.
    void Follow(const QString& aTarget)
    {
        const QString line = QStringLiteral("link: ") + aTarget + u'|';
        const bool shownLink =
            std::any_of(shown.cbegin(), shown.cend(), [&line](const QString& aLine) { return aLine.startsWith(line); });
        ASSERT_TRUE(shownLink) << aTarget.toStdString();
        fModule.DoScriptAction(aTarget);
    }
    // Submits the form of the page shown with its submit button anAction:
    // every field the page holds, some typed over, and that one action.
    bool Submit(const QString& anAction, const std::vector<std::pair<QString, QString>>& someTyped = {})
    {
        EXPECT_TRUE(shown.contains(QStringLiteral("field: action=") + anAction)) << anAction.toStdString();
        QStringList fields;
        for (const QString& line : std::as_const(shown)) {
            if (!line.startsWith(QStringLiteral("field: ")) || line.startsWith(QStringLiteral("field: action=")))
                continue;
            QString field = line.mid(7);
            for (const auto& [name, value] : someTyped) {
                if (field.section(u'=', 0, 0) == name)
                    field = name + u'=' + value;
            }
            fields << field;
        }
        fields << QStringLiteral("action=") + anAction;
        return fModule.ProcessFormPost(fields);
    }
    QString Page() const { return fModule.PageToString(fModule.cSection(), fModule.cItem()); }

    QString html;
    QStringList shown;
    QStringList calls;

private:
    TKvRuntimeModule& fModule;
};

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
                           "<$XHTML_DIV_CONTENT /><form><input type=\"text\" name=\"user_name\" />"
                           "<input type=\"hidden\" name=\"apply_cmd\" value=\"GotoNextPage()\">"
                           "<input type=\"submit\" name=\"action\" value=\"ok\">"
                           "<input type=\"submit\" name=\"action\" value=\"apply\"></form>"
                           "<a href=\"GotoNextPage()\">Next</a></body></html>"));
        Tag(QStringLiteral("XHTML_DIV_CONTENT"), QStringLiteral("<p>Welcome to <$kb_name />, <$user_name />.</p>"));
        Tag(QStringLiteral("XHTML_PAGE_DATA"),
            QStringLiteral("<html><body><table><$list_data /></table><form><p><$current_topic_name />: "
                           "<$current_topic_hint /></p><$current_topic_input /><$current_topic_input_ignore />"
                           "<table><$current_topic_menu /></table><input type=\"submit\" name=\"action\" value=\"ok\">"
                           "<input type=\"submit\" name=\"action\" value=\"skip\"></form><table><$list_goals /></table>"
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

    TTempDir dir;
};

TEST_F(RuntimeWalkthrough, AHostRunsAWholeSessionThroughItsFormsAndPostsIt)
{
    const QString file = WriteModule();
    TKvRuntimeModule run(file);
    ASSERT_TRUE(run.ownsKB());
    run.CreateSession();
    TTestHost host(run);

    // The welcome page: a link to a document whose name holds a comma and
    // brackets, and a form whose typed name comes back as text only.
    ASSERT_TRUE(run.MoveHome());
    QStringList page = host.Show();
    EXPECT_TRUE(page.contains(QStringLiteral("link: GotoNextPage()|Next")));
    host.Follow(QStringLiteral("OpenKbDoc(About%2C %28c%29)"));
    EXPECT_EQ(host.calls, QStringList({"OpenDocs About, (c) 1 0"}));
    const QString typed = QStringLiteral("<$kb_name /> & <b>");
    EXPECT_TRUE(host.Submit(QStringLiteral("ok"), {{QStringLiteral("user_name"), typed}}));
    page = host.Show();
    EXPECT_TRUE(page.contains(QStringLiteral("field: user_name=") + typed));
    EXPECT_TRUE(host.html.contains(QStringLiteral("Welcome to , &lt;$kb_name /&gt; &amp; &lt;b&gt;.")));
    // The page's own command goes on; the post itself is not done with.
    EXPECT_FALSE(host.Submit(QStringLiteral("apply")));

    // The first question is answered, the second skipped, each through its
    // form; then the summary and the report follow.
    QStringList visited{QStringLiteral("0_0")};
    int questions = 0;
    while (auto* question = dynamic_cast<TKvRuntimeDataItem*>(run.cItem())) {
        visited << host.Page();
        page = host.Show();
        EXPECT_FALSE(run.CanMoveNext());
        if (questions++ == 0) {
            EXPECT_TRUE(page.contains(QStringLiteral("field: topic_choice=")));
            EXPECT_TRUE(host.Submit(QStringLiteral("ok"), {{QStringLiteral("topic_choice"), QStringLiteral("80")}}));
            EXPECT_TRUE(run.CanMoveNext());
        } else {
            EXPECT_TRUE(host.Submit(QStringLiteral("skip")));
            EXPECT_TRUE(question->Skipped());
        }
        // The post said the page is done with: the host moves on.
        ASSERT_TRUE(run.MoveNext());
    }
    EXPECT_EQ(questions, 2);
    visited << host.Page();
    page = host.Show();
    EXPECT_TRUE(host.html.contains(QStringLiteral("outcome 0.60")));
    host.Follow(QStringLiteral("OpenTopic(outcome)"));
    EXPECT_EQ(host.calls.last(), QStringLiteral("OpenTopic outcome 0"));
    ASSERT_TRUE(run.CanMoveNext());
    ASSERT_TRUE(run.MoveNext());
    visited << host.Page();
    page = host.Show();
    EXPECT_FALSE(run.CanMoveNext());
    EXPECT_EQ(visited, QStringList({"0_0", "1_0", "1_1", "2_", "3_"}));
    const QString session = dir.File(QStringLiteral("walk.session"));
    run.SaveSessionToFile(session);

    // Another run of the module takes the session up on the report page
    // and posts it.
    TKvRuntimeModule other(file);
    TTestHost otherHost(other);
    other.LoadSessionFromFile(session);
    EXPECT_EQ(otherHost.Page(), QStringLiteral("3_"));
    EXPECT_EQ(other.History().Count(), 5);
    ASSERT_TRUE(other.MovePrev());
    page = otherHost.Show();
    EXPECT_TRUE(page.contains(QStringLiteral("link: OpenTopic(outcome)|")));
    EXPECT_TRUE(otherHost.html.contains(QStringLiteral("outcome 0.60")));
    EXPECT_TRUE(other.MovePrev());
    EXPECT_TRUE(otherHost.Show().contains(QStringLiteral("link: GotoTopic(smoker)|smoker")));

    TLoopbackHttpServer server({QStringLiteral("200:success")});
    other.propPhoneHomeUrl().SetValue(server.Url(QStringLiteral("api")));
    EXPECT_TRUE(other.PhoneHome(true));
    const QJsonArray requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(request[u"path"].toString(), QStringLiteral("/api/{0B1E2C7A-3F4D-4E8B-9A21-5C0D7E9F1B36}/postsession"));
    const QString sent = QString::fromUtf8(FormPartData(request, QStringLiteral("SESSION")));
    EXPECT_TRUE(sent.startsWith(QStringLiteral("[.]"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("[score]\r\nid=%1\r\nvalue=80").arg(sample.score->GetID())))
        << sent.toStdString();
    EXPECT_FALSE(sent.contains(QStringLiteral("[smoker]"))) << "a skipped question has no value";
    EXPECT_TRUE(other.Session()->ReadBool(QStringLiteral("."), QStringLiteral("session_reported"), false));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
