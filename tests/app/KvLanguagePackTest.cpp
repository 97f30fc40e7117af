/*
 * Tests reading a translation from INI-like text, where the language section gives LangCode and
 * the texts sections give Texts, with section names in any case and repeated sections merged. Text
 * with a missing or bad language part raises EKvLanguagePackError. Many sections that are never
 * read must not raise the heap's peak far above the text's size.
 */
#include "app/KvLanguagePack.h"
#include "tests/support/HeapPeak.h"

#include <gtest/gtest.h>

namespace {

TEST(KvLanguagePack, ATranslationReadsItsTwoSectionsMergedByNameAsAnIniTextDoes)
{
    // culture=de-DE gives 'de' and id=1031 gives '1031'; in texts the first value of a key wins,
    // the key is trimmed while the value keeps its spaces, lines before any section and empty keys
    // are dropped, and a bare \r ends a line.
    const struct {
        const char* text;
        const char* langCode;
        QHash<QString, QString> texts;
    } cases[] = {
        {"[language]\r\nculture=de-DE\r\n[texts]\r\ncaption=Start\r\n", "de", {{"caption", "Start"}}},
        {"caption=before\n[TEXTS]\n a = b \n[other]\nb=c\n[language]\nid=1031\n[Texts]\na=later\nb=d\n", "1031",
         {{"a", " b "}, {"b", "d"}}},
        {"[texts]\n=x\n  =y\nnoequals\n[language]\nculture=fr\n[texts]\n[x]=1\n", "fr", {{"[x]", "1"}}},
        {"[other]\nculture=it\n[language]\nid=1\n[texts]\r\rk=v\r", "1", {{"k", "v"}}},
        {"[other]\n[language]\nid=7\n[language]\nculture=nl\n", "nl", {}},
    };
    for (const auto& c : cases) {
        const TKvTranslation translation = TKvTranslation::FromStream(QByteArray(c.text));
        EXPECT_EQ(translation.LangCode, QString::fromLatin1(c.langCode)) << c.text;
        EXPECT_EQ(translation.Texts, c.texts) << c.text;
    }
}

TEST(KvLanguagePack, ATranslationWithoutALanguageOrWithABadIdRaises)
{
    for (const char* text : {"[texts]\na=b\n", "[language]\nid=x1\n", "language]\nid=1\n"})
        EXPECT_THROW(TKvTranslation::FromStream(QByteArray(text)), EKvLanguagePackError) << text;
}

// Sections a translation does not read cost no more than their text.
TEST(KvLanguagePack, ManySectionsTakeAFewTimesTheirText)
{
    QByteArray text = "[language]\r\nculture=de-DE\r\n";
    for (int i = 0; i < 20000; ++i)
        text += "[s" + QByteArray::number(i) + "]\r\n";
    text += "[texts]\r\ncaption=Start\r\n";
    TKvTranslation translation;
    const qint64 peak = HeapPeakOf([&] { translation = TKvTranslation::FromStream(text); });
    EXPECT_EQ(translation.Texts.value("caption"), "Start");
    if (peak < 0)
        GTEST_SKIP() << "the heap's peak is counted only under AddressSanitizer";
    EXPECT_LT(peak, 8 * text.size()) << peak << " bytes at the peak for a text of " << text.size();
}

}  // namespace
