// The main window's decisions that need no window: its size and its frame
// fitted to the screen, the style sheets' exclusions, the caption, the
// introduction list of the analyses, the content's Boolean texts and the
// build date stamp.

#include "app/ui/uMainContent.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString cUiDefaults = QStringLiteral("[desktop]\nmain_width=1024\n\n[phone]\nmain_width=400\nmain_height=720\n");

TEST(TMainContent, TheWindowTakesTheContentsSizeOnlyWhenItNamesOne)
{
    const QSize designed(1000, 700);
    // Without "ui.defaults" a size saved by an earlier session is not applied.
    EXPECT_EQ(TMainContent::WindowSize(QString(), QStringLiteral("desktop"), 800, 600, designed), designed);
    EXPECT_EQ(TMainContent::WindowSize(cUiDefaults, QStringLiteral("desktop"), std::nullopt, std::nullopt, designed),
              QSize(1024, 700));
    EXPECT_EQ(TMainContent::WindowSize(cUiDefaults, QStringLiteral("phone"), std::nullopt, std::nullopt, designed),
              QSize(400, 720));
    EXPECT_EQ(TMainContent::WindowSize(cUiDefaults, QStringLiteral("desktop"), 800, 600, designed), QSize(800, 600))
        << "the user's saved size wins";
}

// A frame too large for the available area takes its size; one that lies
// partly outside is moved in, no further than it takes.
TEST(TMainContent, TheFrameIsFittedIntoTheAvailableAreaOfTheScreen)
{
    const QRect available(0, 30, 1024, 738);
    struct TCase {
        const char* what;
        QRect frame;
        QRect fitted;
    };
    const TCase cases[] = {
        {"fits", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {"larger", QRect(0, 0, 2404, 1504), QRect(0, 30, 1024, 738)},
        {"wider, at the right", QRect(300, 100, 1100, 600), QRect(0, 100, 1024, 600)},
        {"past the right and bottom", QRect(500, 400, 800, 600), QRect(224, 168, 800, 600)},
        {"above and left of it", QRect(-50, 0, 800, 600), QRect(0, 30, 800, 600)},
        {"on another screen", QRect(3000, 2000, 800, 600), QRect(224, 168, 800, 600)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TMainContent::FittedFrame(c.frame, available), c.fitted) << c.what;
}

// At a fractional display scale the frame Qt reports may be up to a pixel
// smaller than the one on the screen; at a whole one it is exact.
TEST(TMainContent, AtAFractionalScaleAPixelOfTheAreaIsLeftForRounding)
{
    const QRect available(0, 30, 1024, 738);
    for (const qreal scale : {1.0, 2.0, 3.0})
        EXPECT_EQ(TMainContent::AreaForFrame(available, scale), available) << scale;
    for (const qreal scale : {1.25, 1.5, 1.75})
        EXPECT_EQ(TMainContent::AreaForFrame(available, scale), QRect(0, 30, 1023, 737)) << scale;
}

TEST(TMainContent, StyleSheetExclusionsAreTheKeysAndGroupsTheSettingHoldsInAnyCase)
{
    const QString excluded = QStringLiteral("PAGE.Analysis.Results, page.help");
    for (const char* key : {"page.analysis.results", "page.help"})
        EXPECT_TRUE(TMainContent::CssExcluded(excluded, QString::fromLatin1(key))) << key;
    for (const char* key : {"page.home", "page.options", "page.analysis.intro", "page.analysis.question"})
        EXPECT_FALSE(TMainContent::CssExcluded(excluded, QString::fromLatin1(key))) << key;

    const QString group = QStringLiteral("Page.Analysis");
    for (const char* key : {"page.analysis.intro", "page.analysis.question", "page.analysis.results", "page.analysis.menu"})
        EXPECT_TRUE(TMainContent::CssExcluded(group, QString::fromLatin1(key))) << key;
    for (const char* key : {"page.home", "page.help", "page.options"})
        EXPECT_FALSE(TMainContent::CssExcluded(group, QString::fromLatin1(key))) << key;
}

TEST(TMainContent, CaptionIntroListBooleansAndDateStamp)
{
    EXPECT_EQ(TMainContent::WindowCaption(QStringLiteral("T"), QStringLiteral("S"), false), QStringLiteral("T - S"));
    EXPECT_EQ(TMainContent::WindowCaption(QStringLiteral("T"), QStringLiteral("S"), true), QStringLiteral("S - T"));

    EXPECT_EQ(TMainContent::IntroList({}), QStringLiteral("<div>\r\n</div>\r\n"));
    const QString list = TMainContent::IntroList({{QStringLiteral("analysis.a"), QStringLiteral("Heat & light")},
                                                  {QStringLiteral("analysis.b"), QStringLiteral("Water")}});
    EXPECT_EQ(list, QStringLiteral("<div>\r\n"
                                   "<a id=\"RunAnalysis('analysis.a')\"><img src=\"gui_imgGears\" />Heat &amp; light</a><br />\r\n"
                                   "<a id=\"RunAnalysis('analysis.b')\"><img src=\"gui_imgGears\" />Water</a><br />\r\n"
                                   "</div>\r\n"));
    // An outside HTML reader finds both links.
    TTempDir folder;
    QFile file(folder.File(QStringLiteral("list.html")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(list.toUtf8());
    file.close();
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--xpath"),
                                                  QStringLiteral("count(//a[starts-with(@id, 'RunAnalysis(')])"), file.fileName()})
                  .output.trimmed(),
              QStringLiteral("2"));

    struct TBoolean {
        const char* text;
        bool value;
    };
    for (const TBoolean& c : {TBoolean{"1", true}, TBoolean{"0", false}, TBoolean{"-2", true}, TBoolean{" TRUE ", true},
                              TBoolean{"False", false}, TBoolean{"yes", false}, TBoolean{"", false}})
        EXPECT_EQ(TMainContent::BooleanText(QString::fromLatin1(c.text)), c.value) << c.text;

    const QString stamp = QStringLiteral("2019.02.09");
    EXPECT_EQ(TMainContent::StampYear(stamp) + u'|' + TMainContent::StampMonth(stamp) + u'|' + TMainContent::StampDay(stamp),
              QStringLiteral("2019|02|09"));
    EXPECT_TRUE(QDate::fromString(TMainContent::CompileDate(), QStringLiteral("yyyy.MM.dd")).isValid());
}

}  // namespace
