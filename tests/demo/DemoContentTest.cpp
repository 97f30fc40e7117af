// The demo content database as the program reads it: its tables and columns,
// every setting and text the program asks for in every language, the
// template tags and scripts of its pages, its pictures, documents and the
// user-database schema it carries.

#include "foundation/ZorvIniFiles.h"
#include "tests/demo/DemoContent.h"
#include "tests/support/Oracle.h"
#include "tests/support/TempDir.h"

#include "app/ZorvBesenEngine.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// What the program looks up in every language; each language must have a
// row of its own, so nothing visible shows in another language.
const QStringList kTranslatedSettings{"app.title", "app.subtitle", "page.home", "page.help", "page.options",
                                      "page.analysis.menu"};
// Checked with ContentRow, so each id needs a row of exactly each language; a language-neutral row
// does not count.
const QStringList kTranslatedTexts{
    "vocab.gui.home", "vocab.gui.analysis", "vocab.gui.library", "vocab.gui.help", "vocab.gui.options",
    "vocab.gui.external", "vocab.gui.introduction", "vocab.gui.results", "vocab.gui.actions", "vocab.gui.skip",
    "vocab.gui.originaldocuments", "vocab.gui.done", "vocab.gui.confirm.default",
    "vocab.gui.confirm.ClearAnalysisData", "vocab.gui.confirm.ClearAllData", "vocab.gui.confirm.ClearUserDb",
    "vocab.gui.inform.UnSkipAnalysis", "vocab.gui.inform.UnSkipAll", "vocab.gui.inform.SaveAnalysisData",
    "vocab.gui.inform.LoadAnalysisData", "vocab.gui.inform.SendAnalysisData", "vocab.gui.inform.Login",
    "vocab.gui.login", "vocab.gui.connectingto", "vocab.gui.senddatatoserver", "vocab.gui.cancel",
    "vocab.gui.username", "vocab.gui.password", "vocab.gui.remember", "vocab.msg.loggingin",
    "vocab.msg.sendingdata", "vocab.msg.emailthisdocument", "vocab.msg.manuallypostdata",
    "vocab.msg.datanotsent_emailfile",
    "vocab.msg.dataserver_not_private", "hint.skip",
    "app.glossary",
    // Put together by the scripts.
    "vocab.results.level.good", "vocab.results.level.fair", "vocab.results.level.poor",
    "vocab.results.level.not_enough", "vocab.report.price_gas",
    "vocab.report.price_oil", "vocab.report.price_wood", "vocab.report.price_electricity"};
// What the program looks up and may find language-neutral.
const QStringList kSettings{
    "app.languages", "dklang.default", "schema.userdb", "schema.userdb.extra", "ui.defaults", "app.guid",
    "app.font_size_factor", "app.allow_topic_ignore", "app.external.url", "app.dataserver.url",
    "app.dataserver.name", "app.session_data_send_to_email_address", "app.phonehomereport",
    "meta.compiled_datetime", "css.typography_fontfamily", "css.typography", "css.layout", "css.borders",
    "css.colors", "css.align", "css.hint", "css.custom", "css.overrides", "css.excluded_pages", "analysis",
    "page.splash"};
// Checked with ContentValue, so a language-neutral row is enough for a language that has no row of
// its own.
const QStringList kTexts{"js.analysis", "js.analysis.local"};
// Made by the program at run time; a stored row would hide them.
const QStringList kGeneratedSettings{"html_language_menu_horizontal", "html_language_menu_vertical", "class.body",
                                     "meta.datestamp", "meta.datestamp.year", "meta.datestamp.month",
                                     "meta.datestamp.day"};

// Failure label, e.g. "app.title [de]"; an empty language gives "app.title []".
QString Name(const QString& anId, const QString& aLang)
{
    return anId + QStringLiteral(" [") + aLang + u']';
}

std::string Where(const QString& anId, const QString& aLang)
{
    return Name(anId, aLang).toStdString();
}

TEST(DemoContentTables, EveryTableHasItsColumns)
{
    // One line per table, sorted by table name, of the form "table:col,col", so an added, dropped
    // or renamed table or column changes the list.
    const QStringList columns = SqliteCli(QStringLiteral(
        "SELECT m.name || ':' || group_concat(p.name, ',') FROM sqlite_master m, pragma_table_info(m.name) p "
        "WHERE m.type = 'table' GROUP BY m.name ORDER BY m.name;"));
    // Each value column is named after its table minus the last letter, which ContentRow and
    // ContentRows depend on.
    EXPECT_EQ(columns, QStringList({"appsettings:id,lang,appsetting", "dklangs:id,dklang",
                                    "documents:id,lang,document", "icons:id,lang,icon", "images:id,lang,image",
                                    "kbs:id,lang,kb", "options:id,lang,option", "texts:id,lang,text",
                                    "thumbs:id,lang,thumb", "wwws:id,www"}));
}

TEST(DemoContentLanguages, EveryPlaceAgreesOnTheLanguages)
{
    const QStringList languages = DemoLanguages();
    // ASSERT stops the test here, so the checks below never run against a wrong language list.
    ASSERT_EQ(languages, QStringList({"en", "de", "he"}));
    EXPECT_EQ(ContentRow("appsettings", "dklang.default", QString()), QStringLiteral("en"));
    // Neutral rows are left out, so each table must hold rows of its own for exactly these three
    // languages.
    for (const QString& table : {QStringLiteral("appsettings"), QStringLiteral("texts"), QStringLiteral("documents")})
        EXPECT_EQ(SqliteCli("SELECT DISTINCT lang FROM " + table + " WHERE lang <> '' ORDER BY lang;"),
                  QStringList({"de", "en", "he"}))
            << table.toStdString();
    // Each caption translation names its culture in the form fixed for dklangs.
    TSqliteDatabase db = OpenDemoContent();
    TSqliteStatement select = db.Prepare(QStringLiteral("SELECT id, dklang FROM dklangs ORDER BY id;"));
    QStringList cultures;
    while (select.Step()) {
        TZorvMemIniFile ini;
        // The dklang column holds the ini text as a UTF-8 blob.
        ini.SetAsString(QString::fromUtf8(select.ColumnBlob(1)));
        // Builds "id=culture"; a missing culture gives e.g. "de=", which fails the comparison
        // below.
        cultures << select.ColumnText(0) + u'=' + ini.ReadString("language", "culture", QString());
        QStringList keys;
        ini.ReadSection("texts", keys);
        EXPECT_TRUE(keys.contains("TformMain.MenuItemQuit")) << select.ColumnText(0).toStdString();
    }
    EXPECT_EQ(cultures, QStringList({"de=de-DE", "en=en-US", "he=he-IL"}));
}

TEST(DemoContentIds, EveryIdTheProgramAsksForIsThereInEveryLanguage)
{
    for (const QString& lang : DemoLanguages()) {
        for (const QString& id : kTranslatedSettings)
            EXPECT_TRUE(ContentRow("appsettings", id, lang)) << Where(id, lang);
        for (const QString& id : kTranslatedTexts)
            EXPECT_TRUE(ContentRow("texts", id, lang)) << Where(id, lang);
        for (const QString& id : kSettings)
            EXPECT_TRUE(ContentValue("appsettings", id, lang)) << Where(id, lang);
        for (const QString& id : kTexts)
            EXPECT_TRUE(ContentValue("texts", id, lang)) << Where(id, lang);
    }
    // Counted through the sqlite3 program; the expected output is the single line "0".
    for (const QString& id : kGeneratedSettings)
        EXPECT_EQ(SqliteCli("SELECT count(*) FROM appsettings WHERE id = '" + id + "';"), QStringList("0"))
            << id.toStdString();
    // Compared as text with the date of the last extraction of the web files.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}\.\d\d\.\d\d \d\d\.\d\d\.\d\d$)")
                    .match(ContentRow("appsettings", "meta.compiled_datetime", QString()).value_or(QString()))
                    .hasMatch());
}

// An id without a language-neutral row to fall back on needs a row in every language.
TEST(DemoContentIds, WhatOneLanguageTranslatesEveryLanguageTranslates)
{
    for (const QString& table : {QStringLiteral("appsettings"), QStringLiteral("texts")}) {
        QMap<QString, QStringList> languagesById;
        for (const TContentRow& row : ContentRows(table))
            languagesById[row.id] << row.lang;
        for (auto it = languagesById.cbegin(); it != languagesById.cend(); ++it) {
            // An id that has a neutral row falls back on it, so missing languages are allowed for
            // it.
            if (it->contains(QString()))
                continue;
            for (const QString& lang : DemoLanguages())
                EXPECT_TRUE(it->contains(lang)) << Where(it.key(), lang);
        }
    }
}

// A tag names a user setting, an app setting (stored or made by the program),
// a computed value or a text; a tag that names nothing expands to nothing.
bool TagNamesAValue(QString aKey, const QString& aLang)
{
    // Suffixes are stripped only from "calc." keys. For example, "calc.date.aslocalizeddate"
    // becomes "date.aslocalizeddate", then "date", which returns true.
    static const QStringList suffixes{"aslocalized", "aslocalizeddate", "aslocalizeddatetime", "aspercent"};
    const bool computed = aKey.startsWith("calc.");
    if (computed) {
        aKey = aKey.mid(5);
        if (suffixes.contains(aKey.section(u'.', -1).toLower()))
            aKey = aKey.section(u'.', 0, -2);
        if (aKey == "font_size_percent" || aKey == "date" || aKey == "now")
            return true;
    }
    // User settings live in the user database, so any "user." key is accepted.
    if (aKey.startsWith("user."))
        return true;
    // The "app." prefix is removed first, so the tag "app.class.body" is found among the generated
    // settings as "class.body".
    if (aKey.startsWith("app.") &&
        (kGeneratedSettings.contains(aKey.mid(4)) || ContentValue("appsettings", aKey.mid(4), aLang)))
        return true;
    // A plain tag that finds no setting looks for the text of its whole key.
    return !computed && ContentValue("texts", aKey, aLang);
}

// Each tag and each T("id") call in each stored value, in each language the value is shown in,
// must resolve for that language.
TEST(DemoContentTemplates, EveryTagAndEveryScriptTextNamesAValue)
{
    // Lazy match: the key is the text between "<$" and the nearest "/>", trimmed.
    static const QRegularExpression tag(QStringLiteral(R"(<\$(.*?)/>)"));
    static const QRegularExpression scriptText(QStringLiteral(R"re(\bT\("([^"]+)"\))re"));
    int tags = 0;
    for (const QString& table : {QStringLiteral("appsettings"), QStringLiteral("texts")}) {
        for (const TContentRow& row : ContentRows(table)) {
            // A neutral row is shown in every language, so its tags must resolve in each of them.
            const QStringList langs = row.lang.isEmpty() ? DemoLanguages() : QStringList{row.lang};
            for (const QString& lang : langs) {
                // The counter runs once per tag per language, so a neutral row's tag counts three
                // times. The lower bound at the end catches a pattern that matches nothing.
                for (auto it = tag.globalMatch(row.value); it.hasNext(); ++tags) {
                    const QString key = it.next().captured(1).trimmed();
                    EXPECT_TRUE(TagNamesAValue(key, lang)) << Where(row.id, lang) << " names " << key.toStdString();
                }
                for (auto it = scriptText.globalMatch(row.value); it.hasNext();) {
                    const QString id = it.next().captured(1);
                    EXPECT_TRUE(ContentValue("texts", id, lang))
                        << Where(row.id, lang) << " names " << id.toStdString();
                }
            }
        }
    }
    EXPECT_GT(tags, 50);
}

// The scripts: every shared script text and every analysis section that
// starts with "// Script".
QList<QPair<QString, QString>> Scripts()
{
    QList<QPair<QString, QString>> scripts;
    for (const TContentRow& row : ContentRows("texts")) {
        // Every language's row of each "js." text is a separate script.
        if (row.id.startsWith("js."))
            scripts.append({Name(row.id, row.lang), row.value});
    }
    for (const TContentRow& row : ContentRows("appsettings")) {
        // Takes "analysis" and every id that begins with it, such as "analysis.energy".
        if (!row.id.startsWith("analysis"))
            continue;
        const QMap<QString, QStringList> sections = IniSections(row.value);
        for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
            // The section counts as a script only if its first line starts with "// Script". Its
            // lines are joined without the header, and the name reads e.g.
            // "analysis.energy/<section> [en]".
            if (!section->isEmpty() && section->first().startsWith("// Script"))
                scripts.append({Name(row.id + u'/' + section.key(), row.lang), section->join(u'\n')});
        }
    }
    return scripts;
}

TEST(DemoContentScripts, EveryScriptCompiles)
{
    const auto scripts = Scripts();
    // The lower bound keeps an empty selection from passing the loop below unnoticed.
    EXPECT_GE(scripts.size(), 7);
    TBesenEngine engine;
    for (const auto& [name, source] : scripts) {
        // Inside a function that is never called, the script is compiled and none of it runs.
        const std::optional<TBesenScriptError> error = engine.Execute("(function () {\n" + source + "\n});");
        // Googletest evaluates the streamed message only when the check fails, so error is
        // dereferenced only when it holds an error.
        EXPECT_FALSE(error) << name.toStdString() << ": " << error->Name.toStdString() << ": "
                            << error->Message.toStdString() << " on line " << error->Line - 1;
    }
}

TEST(DemoContentPictures, EveryIconImageAndThumbnailDecodes)
{
    // Each output line holds the table and the id as its first two space-separated fields; for
    // icons, the fields from the fourth on are the decoded sizes.
    const TOracleResult pictures = RunOracle("demo_pictures.py", {DemoContentPath()});
    ASSERT_EQ(pictures.exitCode, 0) << pictures.errors.toStdString();
    QMap<QString, QStringList> ids;
    for (const QString& line : pictures.output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ');
        ids[fields[0]] << fields[1];
        if (fields[0] == "icons") {
            // Each icon must decode at exactly these three sizes, in this order.
            EXPECT_EQ(fields.mid(3), QStringList({"32x32@1", "48x48@1.5", "64x64@2"})) << line.toStdString();
        }
    }
    const QStringList& icons = ids["icons"];
    // Every icon the windows ask for, the misspelt "igore" of the ignore button among them.
    EXPECT_EQ(QSet<QString>(icons.begin(), icons.end()),
              QSet<QString>({"home", "gears", "library", "help", "menu", "locust", "igore", "skip", "info", "bulb",
                             "document", "download", "upload", "documents", "circle_down_arrow", "pdf", "ignore",
                             "leftarrow", "rightarrow", "x", "trash", "language", "revert", "printer",
                             "circle_up_arrow"}));
    EXPECT_GE(ids["images"].size(), 10);
    EXPECT_GE(ids["thumbs"].size(), 1);
    // Each thumbnail's id must also be an image's id.
    for (const QString& thumb : ids["thumbs"])
        EXPECT_TRUE(ids["images"].contains(thumb)) << thumb.toStdString();
}

TEST(DemoContentUserSchema, RunsOnANewAndOnAnExistingDatabase)
{
    const TTempDir folder;
    const QString userDb = folder.File("user.db");
    // The base and extra schema run as one script.
    const QString schema = *ContentRow("appsettings", "schema.userdb", QString()) +
                           *ContentRow("appsettings", "schema.userdb.extra", QString());
    EXPECT_EQ(SqliteCli("PRAGMA encoding = 'UTF-16'; " + schema + " SELECT 1;", userDb), QStringList("1"));
    // An existing file: the schema runs again after a row is stored, and the output "he" shows the
    // script still succeeds and the row survives.
    const QString again = "INSERT INTO settings VALUES ('lang', 'he'); " + schema + " SELECT setting FROM settings;";
    EXPECT_EQ(SqliteCli(again, userDb), QStringList("he"));
    EXPECT_EQ(SqliteCli("SELECT group_concat(name) FROM pragma_table_info('settings');", userDb),
              QStringList("id,setting"));
    EXPECT_EQ(SqliteCli("SELECT group_concat(name) FROM pragma_table_info('eventlog');", userDb),
              QStringList("eventWhen,event,message"));
}

// The document titles a language lists: its own aliases, else the neutral ones.
QMap<QString, QString> Aliases(const QString& aLang)
{
    TSqliteDatabase db = OpenDemoContent();
    TSqliteStatement select = db.Prepare(
        "SELECT document FROM documents WHERE id = 'aliases.dict' AND lang IN (?, '') ORDER BY lang DESC;");
    select.Bind(1, aLang);
    QMap<QString, QString> titles;
    if (select.Step()) {
        for (const QString& line : QString::fromUtf8(select.ColumnBlob(0)).split(u'\n', Qt::SkipEmptyParts))
            titles.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return titles;
}

TEST(DemoContentDocuments, EveryDocumentHasATitleAndReadsAsItsKindSays)
{
    const TTempDir folder;
    TSqliteDatabase db = OpenDemoContent();
    TSqliteStatement select = db.Prepare("SELECT id, lang, document FROM documents WHERE id <> 'aliases.dict';");
    QMap<QString, QMap<QString, QString>> aliases;
    // The empty language is added so that neutral documents can look up their title at the RTF
    // step below.
    for (const QString& lang : DemoLanguages() + QStringList{QString()})
        aliases[lang] = Aliases(lang);
    QMap<QString, QString> rtfTitles;
    while (select.Step()) {
        const QString id = select.ColumnText(0);
        const QString lang = select.ColumnText(1);
        const QByteArray bytes = select.ColumnBlob(2);
        // The alias key is everything after the first '}' of the id; an id without '}' gives an
        // empty key.
        const QString key = id.section(u'}', 1);
        // Every language that lists the document has a title for it.
        for (const QString& listing : lang.isEmpty() ? DemoLanguages() : QStringList{lang})
            EXPECT_TRUE(aliases[listing].contains(key)) << Where(id, listing);
        if (id.endsWith(".html")) {
            // Names a page among the web files.
            EXPECT_EQ(SqliteCli("SELECT count(*) FROM wwws WHERE id = '" + QString::fromUtf8(bytes).trimmed() + "';"),
                      QStringList("1"))
                << Where(id, lang);
            continue;
        }
        EXPECT_TRUE(bytes.startsWith("{\\rtf1")) << Where(id, lang);
        // Rejects NUL bytes and, where char is signed, any byte above 127, so the RTF text is
        // plain 7-bit.
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0; })) << Where(id, lang);
        // Keyed by "id<tab>lang"; the expected heading is the listed title after its last '.',
        // e.g. "a.b" gives "b".
        rtfTitles.insert(id + u'\t' + lang, aliases[lang].value(key).section(u'.', -1));
    }
    // The number of RTF rows, counting each language row of a document separately.
    EXPECT_EQ(rtfTitles.size(), 9);
    // Read by an outside reader, each RTF document's heading is the title it
    // is listed by, in its own language.
    const TOracleResult texts = RunOracle("rtf_text.py", {DemoContentPath(), folder.Path()});
    ASSERT_EQ(texts.exitCode, 0) << texts.errors.toStdString();
    const QStringList lines = texts.output.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), rtfTitles.size());
    for (const QString& line : lines) {
        // Each output line is "id<tab>lang<tab>text". Its first two fields find the expected
        // title, which must appear in the text; an unknown pair gives an empty title and fails.
        const QString title = rtfTitles.value(line.section(u'\t', 0, 1));
        EXPECT_TRUE(!title.isEmpty() && line.section(u'\t', 2).contains(title)) << line.toStdString();
    }
    // The meter guide carries its picture.
    EXPECT_TRUE(QFile::exists(folder.File("pict001.png")));
}

}  // namespace
