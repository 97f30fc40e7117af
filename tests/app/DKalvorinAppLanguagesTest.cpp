// Installed languages, switching the current language and what it rebuilds,
// and the two generated language menus.

#include "app/uKVEng_Analysis.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvLocalization.h"
#include "tests/app/AppTest.h"

namespace {

// Each test starts with three translations that give "caption" a different word, and an
// app.languages list of three code=name lines; the region part of each tag is dropped, so they
// install as "en", "de" and "he".
class DKalvorinAppLanguagesTest : public TAppTest {
protected:
    void SetUp() override
    {
        TAppTest::SetUp();
        fContent->Translation("en-US", "caption=Home\n")
            .Translation("de-DE", "caption=Start\n")
            .Translation("he-IL", "caption=בית\n")
            .AppSetting("app.languages", "en=English\r\nde=Deutsch\r\nhe=עברית");
    }
    void TearDown() override
    {
        TAppTest::TearDown();
        t::Reset();
    }

    // Two data topics under one goal, and one analysis of it.
    void AddAnalysis()
    {
        TKbBuilder kb;
        kb.Goal("Goal", {{kb.Data("A"), 1}, {kb.Data("B"), 2}});
        fContent->KnowledgeBase(kb.Compressed()).AppSetting("analysis.one", "[meta]\ntitle=One");
    }
};

TEST_F(DKalvorinAppLanguagesTest, EveryReadableTranslationInstallsOneLanguage)
{
    // en-GB is a second "en" and is ignored with a log row, and the stream with an id installs
    // under "1031". The stream with no [language] section fails and is logged as translation 6:
    // the three from SetUp come first, then en-GB and the 1031 stream.
    fContent->Translation("en-GB", "caption=Colour\n")
        .TranslationStream("\xEF\xBB\xBF[language]\r\nid=1031\r\n[texts]\r\ncaption=Anfang")
        .TranslationStream("[texts]\ncaption=nobody");
    DKalvorinApp& app = Open();
    // Six translations give four codes, because en-US and en-GB share "en" and the failing stream
    // adds none.
    EXPECT_EQ(app.LangsInstalled().keys(), (QStringList{"1031", "de", "en", "he"}));
    EXPECT_TRUE(app.LangsInstalled().value("he").IsRightToLeft());
    EXPECT_FALSE(app.LangsInstalled().value("de").IsRightToLeft());
    const QStringList log = LogRows();
    EXPECT_TRUE(log.contains("languages|second translation of \"en\" ignored")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("eaten exception|translation 6 of dklangs: The translation names no language"))
        << log.join('\n').toStdString();

    app.SetLangCode("en");
    EXPECT_EQ(t::GetTranslation("caption"), "Home") << "the first translation of a language stays";
    app.SetLangCode("de");
    EXPECT_EQ(t::GetTranslation("caption"), "Start");
    EXPECT_EQ(DSession::GetCurrentLangCode(), "de");
}

TEST_F(DKalvorinAppLanguagesTest, TheSameOrAnUninstalledCodeChangesNothing)
{
    AddAnalysis();
    DKalvorinApp& app = Open();
    // There is neither a stored "lang" setting nor a dklang.default, so no language is current and
    // no analysis is built.
    EXPECT_EQ(app.LangCode(), "") << "neither a stored language nor a default";
    EXPECT_TRUE(app.Analyses().empty());
    app.SetLangCode("de");
    EXPECT_EQ(app.GetUserSetting("lang"), "de");
    const DKalvorinAnalysis* before = app.Analyses().at("analysis.one").get();

    // The stored code is overwritten by hand, so any later write by SetLangCode would show.
    app.SetUserSetting("lang", "marker");
    // The same code, an uninstalled one, the current one in other case, and the empty code: none
    // of them writes the setting or rebuilds the analyses, as the unchanged pointer shows.
    for (const char* code : {"de", "fr", "DE", ""}) {
        app.SetLangCode(code);
        EXPECT_EQ(app.LangCode(), "de") << code;
        EXPECT_EQ(app.GetUserSetting("lang"), "marker") << code;
        EXPECT_EQ(app.Analyses().at("analysis.one").get(), before) << code;
    }
}

TEST_F(DKalvorinAppLanguagesTest, ASwitchRebuildsWhatDependsOnTheLanguage)
{
    AddAnalysis();
    // Lookup ignores case and keeps the first line, so "RISK" gives "a", not "b". The German row
    // defines only "Gefahr".
    fContent->AppSetting("dklang.default", "en")
        .Text("app.glossary", "Risk=a\r\nrisk=b\r\nfactor=c")
        .Text("app.glossary", "Gefahr=d", "de");
    DKalvorinApp& app = Open();
    ASSERT_EQ(app.LangCode(), "en");
    EXPECT_EQ(app.GetDefinition("RISK"), "a") << "the first definition of a term wins";

    DKalvorinAnalysis* analysis = app.RunAnalysis("analysis.one");
    // Index 1, not the first topic, so a rebuild that fell back to the first topic would fail the
    // check below.
    DSimpleVarNode* current = analysis->DataTopics()[1];
    analysis->SetCurrentDataTopic(current);
    const QList<QPair<QString, bool>> switches{{"he", true}, {"de", false}, {"en", false}};
    for (const auto& [code, rightToLeft] : switches) {
        app.SetLangCode(code);
        EXPECT_EQ(app.UsingRtlLanguage(), rightToLeft) << code.toStdString();
        ASSERT_NE(app.CurrentAnalysis(), nullptr) << code.toStdString();
        EXPECT_EQ(app.CurrentAnalysis()->ID(), "analysis.one");
        EXPECT_EQ(app.CurrentAnalysis()->CurrentDataTopic(), current) << code.toStdString();
        EXPECT_EQ(DSession::GetCurrentLangCode(), code);
        EXPECT_EQ(t::Language(), code);
    }
    app.SetLangCode("de");
    // With German current, only the German glossary is read, and the neutral "risk" is gone.
    EXPECT_EQ(app.GetDefinition("gefahr"), "d");
    EXPECT_EQ(app.GetDefinition("risk"), "");

    Close();
    EXPECT_EQ(Open().LangCode(), "de") << "the stored language comes back at the next start";
}

TEST_F(DKalvorinAppLanguagesTest, TheLanguageMenusListEveryLineAndMarkTheCurrentLanguage)
{
    // The list gets a line without '=', which is skipped, and a second "en" line, which is listed
    // again. Only the current "de" entry is wrapped in <b>.
    fContent->AppSetting("dklang.default", "de")
        .Execute("UPDATE appsettings SET appsetting = 'en=English\r\nde=Deutsch\r\nno line\r\nen=again' "
                 "WHERE id = 'app.languages';");
    DKalvorinApp& app = Open();
    const QString horizontal = app.GetAppSetting("html_language_menu_horizontal");
    EXPECT_EQ(horizontal, "| <a id=\"SetLanguage('en')\">English</a> | <b><a id=\"SetLanguage('de')\">Deutsch</a></b> | "
                          "<a id=\"SetLanguage('en')\">English</a> | ");
    const QString vertical = app.GetAppSetting("html_language_menu_vertical");
    EXPECT_EQ(vertical, "<ul>\r\n<li><a id=\"SetLanguage('en')\">English</a></li>\r\n"
                        "<li><b><a id=\"SetLanguage('de')\">Deutsch</a></b></li>\r\n"
                        "<li><a id=\"SetLanguage('en')\">English</a></li>\r\n</ul>\r\n");
    // The script prints an "li" line for each list item and target|text|plain-or-bold for each
    // link, vertical menu first because the two are joined in that order.
    const TOracleResult parsed = RunOracle("html_links.py", {}, (vertical + horizontal).toUtf8());
    EXPECT_EQ(parsed.output, "li\nSetLanguage('en')|English|plain\nli\nSetLanguage('de')|Deutsch|bold\n"
                             "li\nSetLanguage('en')|English|plain\n"
                             "SetLanguage('en')|English|plain\nSetLanguage('de')|Deutsch|bold\n"
                             "SetLanguage('en')|English|plain\n")
        << parsed.errors.toStdString();

    // With no app.languages row, the horizontal menu is empty and the vertical one is an empty
    // list.
    Sqlite3(ContentFile(), "DELETE FROM appsettings WHERE id = 'app.languages';");
    Close();
    EXPECT_EQ(Open().GetAppSetting("html_language_menu_horizontal"), "");
    EXPECT_EQ(fApp->GetAppSetting("html_language_menu_vertical"), "<ul>\r\n</ul>\r\n");
}

}  // namespace
