#include "foundation/ZorvLocalization.h"

#include <gtest/gtest.h>

namespace {

class ZorvLocalization : public ::testing::Test {
protected:
    void SetUp() override
    {
        t::RegisterLanguage(QStringLiteral("en"), {{"strHome", "Home"}, {"msgCount", "%s has %d"}});
        t::RegisterLanguage(QStringLiteral("de"), {{"strHome", "Start"}});
    }
    void TearDown() override { t::Reset(); }
};

TEST_F(ZorvLocalization, TextsFollowTheCurrentLanguage)
{
    const struct {
        const char* language;
        const char* key;
        const char* expected;
    } cases[] = {
        {"en", "strHome", "Home"},
        {"DE", "strHome", "Start"},
        {"de", "msgCount", "msgCount"},
        {"fr", "strHome", "strHome"},
        {"", "strHome", "strHome"},
        {"en", "strhome", "strhome"},
    };
    for (const auto& c : cases) {
        t::SetLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(t::GetTranslation(QString::fromLatin1(c.key)), QString::fromLatin1(c.expected))
            << c.language << " " << c.key;
    }
}

TEST_F(ZorvLocalization, FormattedTranslationFillsTheText)
{
    t::SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(t::FormattedTranslation(QStringLiteral("msgCount"), {QStringLiteral("list"), 3}),
              QStringLiteral("list has 3"));
}

TEST_F(ZorvLocalization, RegisteringAKnownLanguageReplacesItsTexts)
{
    t::RegisterLanguage(QStringLiteral("DE"), {{"strData", "Daten"}});
    t::SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(t::Language(), QStringLiteral("de"));
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strData")), QStringLiteral("Daten"));
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strHome")), QStringLiteral("strHome"));
    t::Reset();
    EXPECT_EQ(t::Language(), QString());
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strData")), QStringLiteral("strData"));
}

}  // namespace
