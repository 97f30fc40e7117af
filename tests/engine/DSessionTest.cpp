/*
 * Tests for the session's static state: change lists keyed by change type, file versions
 * registered per stream, words read as true or false, and the current language code. Each test
 * acts on DSession's class-level members, so any setup or cleanup must come from TEngineTest.
 */
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"

namespace {

class DSessionTest : public TEngineTest {};

// The smallest trackable type, so that change lists can be tested without real nodes.
struct TTracked : DTrackable {};

TEST_F(DSessionTest, ChangeListsKeepEachObjectOnce)
{
    TTracked x;
    DSession::TrackChange(KV_ChangeType::changed_delete, &x);
    // Tracking the same object twice under one type still leaves a single entry.
    DSession::TrackChange(KV_ChangeType::changed_delete, &x);
    EXPECT_EQ(DSession::fChangeLists[static_cast<int>(KV_ChangeType::changed_delete)].Count(), 1);
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_delete, &x));
    EXPECT_TRUE(DSession::HasChanges(KV_ChangeType::changed_delete));
    EXPECT_TRUE(DSession::ChangeNoticesPending());
    // Once the delete list is cleared, no other list holds an entry, so no notice is pending.
    DSession::ClearChanges(KV_ChangeType::changed_delete);
    EXPECT_FALSE(DSession::HasChanges(KV_ChangeType::changed_delete));
    EXPECT_FALSE(DSession::ChangeNoticesPending());

    // nullptr is accepted as an entry and can be removed like any other.
    DSession::TrackChange(KV_ChangeType::changed_dblink, nullptr);
    EXPECT_TRUE(DSession::HasChanges(KV_ChangeType::changed_dblink));
    DSession::RemoveChange(KV_ChangeType::changed_dblink, nullptr);
    EXPECT_FALSE(DSession::HasChanges(KV_ChangeType::changed_dblink));
}

TEST_F(DSessionTest, AFreedObjectIsNeverTakenForANewOne)
{
    auto first = std::make_unique<TTracked>();
    DSession::TrackChange(KV_ChangeType::changed_delete, first.get());
    first.reset();
    // The allocator may well hand the same address out again.
    auto second = std::make_unique<TTracked>();
    // Even if second gets first's freed address, it is not reported as changed.
    EXPECT_FALSE(DSession::HasChange(KV_ChangeType::changed_delete, second.get()));
}

TEST_F(DSessionTest, FirstRegistrationOfAStreamWins)
{
    TMemoryStream s;
    // A stream that was never registered reads as version 3.
    EXPECT_EQ(DSession::StreamFileVersion(&s), 3);
    DSession::AddStream(&s, 1);
    // Registrations stack: the first one, version 1, is the one read, and removing it reveals
    // version 2 beneath it.
    DSession::AddStream(&s, 2);
    EXPECT_EQ(DSession::StreamFileVersion(&s), 1);
    DSession::RemoveStream(&s);
    EXPECT_EQ(DSession::StreamFileVersion(&s), 2);
    DSession::RemoveStream(&s);
    EXPECT_EQ(DSession::StreamFileVersion(&s), 3);
    DSession::RemoveStream(&s);
}

TEST_F(DSessionTest, TrueAndFalseWordsIgnoreAsciiCase)
{
    // Both one-letter and full words count, whatever their ASCII case.
    for (const char* word : {"t", "TRUE", "Y", "yes"})
        EXPECT_TRUE(DSession::IsTrueString(QString::fromUtf8(word))) << word;
    for (const char* word : {"f", "False", "N", "no"})
        EXPECT_TRUE(DSession::IsFalseString(QString::fromUtf8(word))) << word;
    // An empty string, a longer word, another word and a digit are neither true nor false.
    for (const char* word : {"", "yess", "maybe", "0"}) {
        EXPECT_FALSE(DSession::IsTrueString(QString::fromUtf8(word))) << word;
        EXPECT_FALSE(DSession::IsFalseString(QString::fromUtf8(word))) << word;
    }
}

TEST_F(DSessionTest, LanguageWithoutKnowledgeBasesIsOnlyStored)
{
    // With no knowledge base open, the code is only stored and read back.
    DSession::SetCurrentLangCode(QStringLiteral("de"));
    EXPECT_EQ(DSession::GetCurrentLangCode(), QStringLiteral("de"));
    EXPECT_EQ(DSession::KbCount(), 0);
}

}  // namespace
