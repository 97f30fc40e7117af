/*
 * Checks the t translation functions. RegisterLanguage stores a table of texts under a language
 * code, SetLanguage picks the current code, and GetTranslation and FormattedTranslation look keys
 * up in that table, giving the key back when nothing matches. Codes compare under Unicode case
 * folding, while keys are case-sensitive. The fixture registers en and de before each test and
 * calls t::Reset after it, since the state is shared by all tests. A cost test bounds registration
 * and lookup time when thousands of languages exist.
 */
#include "foundation/ZorvLocalization.h"
#include "tests/support/ThreadCpuTime.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class ZorvLocalization : public ::testing::Test {
protected:
    void SetUp() override
    {
        // de lacks msgCount, so that its lookup shows the fallback to the key.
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
    // A string and an integer fill %s and %d in turn.
    EXPECT_EQ(t::FormattedTranslation(QStringLiteral("msgCount"), {QStringLiteral("list"), 3}),
              QStringLiteral("list has 3"));
}

TEST_F(ZorvLocalization, RegisteringAKnownLanguageReplacesItsTexts)
{
    // DE names the de registered in SetUp, so its whole table is replaced and strHome is no longer
    // found.
    t::RegisterLanguage(QStringLiteral("DE"), {{"strData", "Daten"}});
    t::SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(t::Language(), QStringLiteral("de"));
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strData")), QStringLiteral("Daten"));
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strHome")), QStringLiteral("strHome"));
    // Reset clears both the current code and every table.
    t::Reset();
    EXPECT_EQ(t::Language(), QString());
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strData")), QStringLiteral("strData"));
}

TEST_F(ZorvLocalization, CodesMatchUnderUnicodeCaseFolding)
{
    // Each row holds a registered code and an asked one, in UTF-16. Case pairs in Latin and Greek,
    // final sigma against capital sigma, a letter outside the BMP given as a surrogate pair, and
    // the Kelvin sign against k must all match. ß against ss and dotted capital İ against i must
    // not.
    const struct {
        const char16_t* registered;
        const char16_t* asked;
        bool found;
    } cases[] = {
        {u"\u00C9l", u"\u00E9L", true},
        {u"\u03A3\u03B1", u"\u03C3\u0391", true},
        {u"\u03A3", u"\u03C2", true},
        {u"\U00010400", u"\U00010428", true},
        {u"\u212A", u"k", true},
        {u"\u00DF", u"ss", false},
        {u"\u0130", u"i", false},
    };
    for (const auto& c : cases) {
        t::Reset();
        t::RegisterLanguage(QString::fromUtf16(c.registered), {{"strHome", "found"}});
        t::SetLanguage(QString::fromUtf16(c.asked));
        EXPECT_EQ(t::GetTranslation(QStringLiteral("strHome")), c.found ? u"found" : u"strHome")
            << QString::fromUtf16(c.registered).toStdString();
        // Each expected result also equals Qt's case-insensitive comparison of the two codes.
        EXPECT_EQ(c.found, QStringView(c.registered).compare(QStringView(c.asked), Qt::CaseInsensitive) == 0)
            << "the same meaning as a Unicode comparison";
    }
}

TEST_F(ZorvLocalization, TheCurrentLanguageMayBeRegisteredAfterItIsChosen)
{
    // Choosing fr before it exists gives keys back. Once FR is registered, lookups use its table,
    // even after 100 further registrations.
    t::SetLanguage(QStringLiteral("fr"));
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strHome")), QStringLiteral("strHome"));
    t::RegisterLanguage(QStringLiteral("FR"), {{"strHome", "Accueil"}});
    for (int i = 0; i < 100; ++i)
        t::RegisterLanguage(QStringLiteral("x%1").arg(i), {});
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strHome")), QStringLiteral("Accueil"));
}

// Many languages in a content: registering them costs no more than as many
// registrations of one language, and a lookup in the last of them no more
// than in a table of one.
TEST(ZorvLocalizationCost, ManyLanguagesCostWhatOneLanguageCosts)
{
    // Times are CPU seconds of this thread only, from ThreadCpuSecondsOf; the factor of 4 in the
    // checks below leaves room for timing noise.
    constexpr int kLanguages = 6000;
    constexpr int kLookups = 20000;
    const QHash<QString, QString> texts{{QStringLiteral("strHome"), QStringLiteral("Home")}};
    const auto lookups = [] {
        for (int i = 0; i < kLookups; ++i)
            t::GetTranslation(QStringLiteral("strHome"));
    };

    QStringList sameCode;
    QStringList codes;
    for (int i = 0; i < kLanguages; ++i) {
        sameCode.append(QStringLiteral("lang"));
        codes.append(QStringLiteral("lang%1").arg(i));
    }
    const auto registerAll = [&texts](const QStringList& aCodes) {
        return ThreadCpuSecondsOf([&] {
            for (const QString& code : aCodes)
                t::RegisterLanguage(code, texts);
        });
    };

    // The baseline registers the one code lang 6000 times, each replacing the last. Its lookups
    // ask for LANG, so case folding is part of both timings.
    const double oneRegistered = registerAll(sameCode);
    t::SetLanguage(QStringLiteral("LANG"));
    const double oneLookedUp = ThreadCpuSecondsOf(lookups);
    t::Reset();

    const double manyRegistered = registerAll(codes);
    // This is the last code registered, asked for in capitals.
    t::SetLanguage(QStringLiteral("LANG%1").arg(kLanguages - 1));
    const double manyLookedUp = ThreadCpuSecondsOf(lookups);
    EXPECT_EQ(t::GetTranslation(QStringLiteral("strHome")), QStringLiteral("Home"));
    t::Reset();

    EXPECT_LT(manyRegistered, 4 * oneRegistered) << manyRegistered << " s against " << oneRegistered << " s";
    EXPECT_LT(manyLookedUp, 4 * oneLookedUp) << manyLookedUp << " s against " << oneLookedUp << " s";
}

}  // namespace
