// Template expansion, read through a stand-in for the application's settings.

#include "app/KvTemplates.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "tests/support/QtPrinters.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Answers from three tables and records each text lookup and each log row, so a test can see what
// fell back to a text.
class TFakeSource : public TKvTemplateSource {
public:
    QString UserSetting(const QString& anId) override { return user.value(anId); }
    QString AppSetting(const QString& anId) override { return app.value(anId); }
    QString StoredText(const QString& anId) override
    {
        textsAsked << anId;
        return texts.value(anId);
    }
    void Log(const QString& anEvent, const QString& aMessage) override { log << anEvent + u'|' + aMessage; }

    QHash<QString, QString> user, app, texts;
    QStringList textsAsked, log;
};

class TKvTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSaved = TFormatSettings::User();
        // German settings make ',' the decimal mark that the percent conversions read; TearDown
        // restores both.
        TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale("de_DE")));
        QLocale::setDefault(QLocale("de_DE"));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        TFormatSettings::SetUser(fSaved);
    }
    QString Parse(const QString& s) { return expander.Parse(s); }

    TFakeSource source;
    // The expander reads everything through source, which is declared above it and so is built
    // first.
    TKvTemplateExpander expander{source};

private:
    TFormatSettings fSaved;
};

TEST_F(TKvTemplatesTest, TagsExpandToSettingsAndTexts)
{
    source.user = {{"login_username", "Ann"}, {"LastLaunch", "2019.02.09"}};
    source.app = {{"title", "<$app.name /> check"}, {"name", "Energy"}, {"share", "0,25"}, {"half", "0,125"},
                  {"odd", "0,135"}, {"word", "abc"}};
    source.texts = {{"hello", "Hello <$user.login_username />"}, {"x <b>y</b>", "nested"}, {"ab", "short"},
                    {"user.missing", "user text"}};
    const QDate today = QDate::currentDate();
    // Spaces inside a tag are trimmed, an unclosed '<$' stays as written, and a key found nowhere
    // expands to nothing.
    const QList<QPair<QString, QString>> cases{
        {"Hello <$user.login_username />!", "Hello Ann!"},
        {"<$app.title />", "Energy check"},
        {"<$hello />, again", "Hello Ann, again"},
        {"<$ app.name   />", "Energy"},
        {"<$x <b>y</b> />", "nested"},
        {"<$abc>", "short"},
        {"before <$app.name />, then <$", "before Energy, then <$"},
        {"ends in <$x", "ends in <$x"},
        {"<$unknown />|<$calc.unknown />", "|"},
        {"<$user.missing />", "user text"},
        {"<$calc.user.missing />", ""},
        {"<$calc.date />", today.toString("yyyy.MM.dd")},
        {"<$calc.date.aslocalized />", QLocale().toString(today, QLocale::ShortFormat)},
        {"<$calc.user.LastLaunch.aslocalizeddate />", QLocale().toString(QDate(2019, 2, 9), QLocale::ShortFormat)},
        {"<$calc.app.share.aspercent />", "25%"},
        {"<$calc.app.half.AsPercent />|<$calc.app.odd.aspercent />", "12%|14%"},
        {"<$calc.app.word.aspercent />", "abc"},
        {"<$app.name.aspercent />", ""},
    };
    // 0,25 gives 25%; the halves 0,125 and 0,135 go to the even neighbour, 12% and 14%; 'abc' is
    // no number, so it stays as it is and is logged.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Parse(text), expected) << text.toStdString();
    // The only log row is the failed percent conversion of abc.
    EXPECT_EQ(source.log, QStringList{"Parse() exception eaten|abc"});
    EXPECT_FALSE(source.textsAsked.contains("calc.unknown")) << "a computed key never falls back to a text";
    EXPECT_TRUE(source.textsAsked.contains("unknown")) << "a plain key does";
}

TEST_F(TKvTemplatesTest, DatesConvertedTwiceKeepTheirLocalizedForm)
{
    // The date is already localized when the second conversion reads it; that conversion fails, is
    // logged, and leaves the localized text.
    const QString localized = Parse("<$calc.date.aslocalizeddate />");
    EXPECT_EQ(localized, QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
    ASSERT_EQ(source.log.size(), 1);
    EXPECT_EQ(source.log[0], "Parse() exception eaten|" + localized);
    const QString now = Parse("<$calc.now />");
    // calc.now opens with today's date in the stored form, yyyy.MM.dd.
    EXPECT_TRUE(now.startsWith(QDate::currentDate().toString("yyyy.MM.dd"))) << now.toStdString();
}

TEST_F(TKvTemplatesTest, UserValuesAreTextNeverTemplatesOrMarkup)
{
    // A user value holding a tag and markup is escaped, not expanded, whether it is read directly,
    // through an app template or through a conversion.
    source.user = {{"name", "<$app.secret /><a id=\"ClearUserDb()\">&</a>"}, {"date", "<b>2019.02.09</b>"}};
    source.app = {{"secret", "SECRET"}, {"greeting", "Hi <$user.name />"}};
    const QString escaped = "&lt;$app.secret /&gt;&lt;a id=&quot;ClearUserDb()&quot;&gt;&amp;&lt;/a&gt;";
    EXPECT_EQ(Parse("<$user.name />"), escaped);
    EXPECT_EQ(Parse("<$app.greeting />"), "Hi " + escaped);
    EXPECT_EQ(Parse("<$calc.user.name.aslocalized />"), escaped);
    EXPECT_EQ(Parse("<$calc.user.date.aslocalizeddate />"), "&lt;b&gt;2019.02.09&lt;/b&gt;");
}

TEST_F(TKvTemplatesTest, TheFontSizeNeedsBothFactors)
{
    source.app = {{"app.font_size_factor", "1.2"}};
    source.user = {{"font_size_factor", "1.5"}};
    // The app factor 1.2 times the user's 1.5 is 1.8, written as 180.
    EXPECT_EQ(Parse("font-size: <$calc.font_size_percent />%"), "font-size: 180%");
    source.user["font_size_factor"] = "1,5";
    // A comma in the factor raises even under German settings, so the factors are read with a dot.
    EXPECT_THROW(Parse("<$calc.font_size_percent />"), EConvertError);
}

TEST_F(TKvTemplatesTest, ExpansionThatFeedsItselfEnds)
{
    source.app = {{"loop", "x<$app.loop />"}, {"a", "<$app.b /><$app.b />"}, {"b", "<$app.a /><$app.a />"}};
    source.texts = {{"self", "<$self />y"}};
    const QString loop = Parse("<$app.loop />");
    // Each level adds one x before the recursion is cut, so the result is kMaxDepth x's, with one
    // log row naming the key.
    EXPECT_EQ(loop, QString(TKvTemplateExpander::kMaxDepth, u'x'));
    EXPECT_EQ(source.log, QStringList{"Parse() exception eaten|template expansion bounded at \"app.loop\""});
    EXPECT_EQ(Parse("<$self />"), QString(TKvTemplateExpander::kMaxDepth, u'y'));
    // a and b each expand the other twice, yet the result is empty.
    EXPECT_EQ(Parse("<$app.a />"), "") << "a doubling cycle ends too";
    EXPECT_EQ(Parse("plain"), "plain");
}

}  // namespace
