// The first moments of the program: which page a user meets at start, what
// a click on a language in a page's language menu does to the page the user
// is on, and a start on a user database the program cannot use.

#include "tests/support/UnwritableFile.h"
#include "tests/window/WindowTest.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <iterator>

namespace {

class TStartAndLanguageTest : public TMainWindowTest {};

// A page's own words in each language: the home page's title and the
// options page's heading.
struct TLanguagePage {
    const char* code;
    const char* home;
    const char* options;
};

const TLanguagePage kLanguages[] = {
    {"en", "<h1>Home energy check</h1>", "<h1>Options</h1>"},
    {"de", "<h1>Energie-Check fürs Zuhause</h1>", "<h1>Optionen</h1>"},
    {"he", "<h1>בדיקת אנרגיה לבית</h1>", "<h1>אפשרויות</h1>"},
};

const TLanguagePage& Language(const QString& aCode)
{
    for (const TLanguagePage& language : kLanguages) {
        if (aCode == QLatin1String(language.code))
            return language;
    }
    return kLanguages[0];
}

TEST_F(TStartAndLanguageTest, TheProgramStartsOnHomeAndALanguageChangeStaysOnThePageClicked)
{
    TformMain& window = Start();
    auto* tabs = Find<QTabWidget>("tabsMain");
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("tabMainHome"));
    EXPECT_TRUE(Panel("htmlHome")->isVisible());

    QStringList tabChanges;
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs,
                     [&](int anIndex) { tabChanges << tabs->widget(anIndex)->objectName(); });

    // From the home page to German, from the options page to Hebrew, and
    // back to English from the home page.
    struct TStep {
        const char* tab;
        const char* panel;
        const char* code;
    };
    for (const TStep& step : {TStep{"tabMainHome", "htmlHome", "de"}, TStep{"tabMainOptions", "htmlOptions", "he"},
                              TStep{"tabMainHome", "htmlHome", "en"}}) {
        SCOPED_TRACE(step.code);
        const TLanguagePage& before = Language(window.App().LangCode());
        const TLanguagePage& after = Language(QString::fromLatin1(step.code));
        const bool home = qstrcmp(step.panel, "htmlHome") == 0;
        THtmlPanel* panel = Panel(step.panel);
        ClickTab(tabs, Find<QWidget>(step.tab));
        ASSERT_TRUE(WaitForPage(panel, QString::fromUtf8(home ? before.home : before.options)));
        tabChanges.clear();

        QStringList loads;
        const auto recording = QObject::connect(panel, &THtmlPanel::PageLoaded, panel, [&] { loads << panel->Html(); });
        ClickLink(panel, QStringLiteral("SetLanguage('%1')").arg(QLatin1String(step.code)));
        const QString expected = QString::fromUtf8(home ? after.home : after.options);
        ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == QLatin1String(step.code) && WaitForPage(panel, expected); }));
        QObject::disconnect(recording);
        // The splash page shows while the language changes.
        loads.removeIf([](const QString& aPage) { return aPage.contains(u"<div class=\"splash\">"); });

        EXPECT_EQ(tabs->currentWidget()->objectName(), QString::fromLatin1(step.tab));
        EXPECT_TRUE(tabChanges.isEmpty()) << tabChanges.join(u' ').toStdString();
        EXPECT_EQ(loads.filter(expected).size(), 1) << "the page in the new language, once";
        EXPECT_TRUE(loads.filter(QString::fromUtf8(home ? before.home : before.options)).isEmpty())
            << "no page in the old language after the click";
    }
}

// A language change puts the page in sight on screen first: the pages out
// of sight start loading only once it is there, and then all of them do.
TEST_F(TStartAndLanguageTest, ThePageInSightLoadsBeforeThoseOutOfSight)
{
    TformMain& window = Start();
    THtmlPanel* home = Panel("htmlHome");
    const char* const hidden[] = {"htmlHelp", "htmlOptions", "htmlAnalysisIntro", "htmlAnalysisMenu"};
    const auto allLoaded = [&] {
        return std::all_of(std::begin(hidden), std::end(hidden), [this](const char* aName) { return Panel(aName)->IsLoaded(); });
    };
    // The pages out of sight at the start follow the home page.
    ASSERT_TRUE(WaitUntil(allLoaded));
    QStringList events;
    QObject::connect(home, &THtmlPanel::PageLoaded, home, [&] {
        if (home->Html().contains(QString::fromUtf8(Language(QStringLiteral("de")).home)))
            events << QStringLiteral("home shown");
    });
    for (const char* name : hidden) {
        QObject::connect(Panel(name)->View()->page(), &QWebEnginePage::loadStarted, home,
                         [&events, name] { events << QString::fromLatin1(name); });
    }
    ClickLink(home, QStringLiteral("SetLanguage('de')"));
    ASSERT_TRUE(WaitUntil([&] {
        return window.App().LangCode() == u"de" &&
               WaitForPage(Panel("htmlOptions"), QString::fromUtf8(Language(QStringLiteral("de")).options)) && allLoaded();
    }));
    for (const char* name : hidden)
        EXPECT_TRUE(events.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(events.value(0), QStringLiteral("home shown")) << events.join(u' ').toStdString();
}

// Going back and forth between the main tabs: a page that comes out the same
// stays as it is shown, without a new load; one whose content changed is
// shown anew.
TEST_F(TStartAndLanguageTest, ATabSwitchLoadsAPageOnlyWhenItsContentChanged)
{
    TformMain& window = Start();
    auto* tabs = Find<QTabWidget>("tabsMain");
    struct TTab {
        const char* tab;
        const char* panel;
        const char* heading;
    };
    const TTab steps[] = {{"tabMainHelp", "htmlHelp", "<h1>"},
                          {"tabMainOptions", "htmlOptions", "<h1>Options</h1>"},
                          {"tabMainHome", "htmlHome", "<h1>Home energy check</h1>"}};
    for (const TTab& step : steps) {
        ClickTab(tabs, Find<QWidget>(step.tab));
        ASSERT_TRUE(WaitForPage(Panel(step.panel), QString::fromUtf8(step.heading)));
    }

    // A tab switch gives its panel a page there and then, if it gives one:
    // a panel whose last page given is the one loaded has no load to come.
    int loads = 0;
    for (const TTab& step : steps)
        QObject::connect(Panel(step.panel), &THtmlPanel::PageLoaded, tabs, [&] { ++loads; });
    for (int round = 0; round < 2; ++round) {
        for (const TTab& step : steps) {
            ClickTab(tabs, Find<QWidget>(step.tab));
            ASSERT_EQ(tabs->currentWidget()->objectName(), QString::fromLatin1(step.tab));
            EXPECT_TRUE(Panel(step.panel)->IsLoaded()) << "pages that did not change were given again";
        }
    }
    EXPECT_EQ(loads, 0) << "pages that did not change were loaded again";

    // The options page shows the date of the last start, a user setting:
    // once that changes, the page is shown anew, once.
    window.App().SetUserSettingAsDate(QStringLiteral("LastLaunch"), QDate(2001, 2, 3));
    ClickTab(tabs, Find<QWidget>("tabMainOptions"));
    ASSERT_TRUE(WaitForPage(Panel("htmlOptions"), QStringLiteral("2001")));
    ClickTab(tabs, Find<QWidget>("tabMainHome"));
    ClickTab(tabs, Find<QWidget>("tabMainOptions"));
    EXPECT_TRUE(Panel("htmlHome")->IsLoaded() && Panel("htmlOptions")->IsLoaded());
    EXPECT_EQ(loads, 1);
}

// A user database the program cannot use: the user is told which file and
// what is wrong with it, in words of their own, and the program goes on.
TEST_F(TStartAndLanguageTest, ABrokenUserDatabaseIsNamedAndTheProgramGoesOn)
{
    const QString file = DKalvorinApp::UserDbFileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QByteArray broken("These are no settings.\n");
    const auto writeBroken = [&] {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(broken);
    };
    const QString aside = TKvUserDb::AsideName(file, QDate::currentDate());

    // No: the program does not start, and the file stays where it is.
    writeBroken();
    fBoxes.AnswerConfirmation(false);
    EXPECT_THROW(TformMain window(QStringLiteral(QUENLAR_DEMO_CONTENT)), EStartDeclined);
    QStringList texts = fBoxes.TakeTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(file) && texts[0].contains(QStringLiteral("damaged"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QFileInfo(aside).fileName())) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains(QStringLiteral("not a database file")));
    EXPECT_EQ(QFile(file).size(), broken.size());

    // Yes: the damaged file is kept beside under a dated name, and the
    // program starts on a new one.
    fBoxes.AnswerConfirmation(true);
    Start();
    EXPECT_EQ(fBoxes.TakeTexts().size(), 1);
    QFile kept(aside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
    EXPECT_EQ(UserSetting(QStringLiteral("font_size_factor")), QStringLiteral("1.0"));
    Quit();

    // A file that cannot be written: said once, and the program runs on
    // without keeping what changes.
    const QByteArray before = [&] {
        QFile saved(file);
        saved.open(QIODevice::ReadOnly);
        return saved.readAll();
    }();
    {
        TUnwritableFile readOnly(file);
        if (!readOnly.Unwritable())
            GTEST_SKIP() << "this file system cannot make a file read-only";
        TformMain& window = Start();
        texts = fBoxes.TakeTexts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(file) && texts[0].contains(QStringLiteral("read-only"))) << texts[0].toStdString();
        ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('de')"));
        ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == u"de"; }));
        EXPECT_EQ(window.App().GetUserSetting(QStringLiteral("lang")), QStringLiteral("de"));
        Quit();
        EXPECT_TRUE(fBoxes.TakeTexts().isEmpty()) << "said once";
    }
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

}  // namespace
