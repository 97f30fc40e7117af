/*
 * Tests knowledge base locking. TSecurityKey turns a key into a salted lock string and checks keys
 * against it. SetSecurity stores a lock with policy flags, which is enforced only after the
 * knowledge base is saved and read back, and Unlock with the right key lifts it. Reloaded performs
 * that round trip in memory.
 */
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Security.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTranslatedText.h"
#include "tests/engine/EngineTest.h"
#include "tests/support/Oracle.h"

#include <QtEndian>
#include <memory>

namespace {

class TSecurityKeyTest : public TEngineTest {
protected:
    // The knowledge base as the next read of its saved stream gives it.
    static std::unique_ptr<DKnowledgeBase> Reloaded(DKnowledgeBase& aKB)
    {
        TMemoryStream s;
        aKB.WriteBin(s);
        s.Rewind();
        return DSession::OpenKnowledgeBaseFromStream(s);
    }
};

// Gives the hex of each UTF-16 unit as two little-endian bytes, so "k" (0x006B) becomes "6b00";
// the external checker reads locks and keys in this form.
QString hexOfUnits(const QString& s)
{
    QByteArray bytes(s.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(s.utf16(), s.size(), bytes.data());
    return QString::fromLatin1(bytes.toHex());
}

TEST_F(TSecurityKeyTest, ANewKnowledgeBaseGrantsEverything)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    EXPECT_FALSE(kb->IsLocked());
    EXPECT_EQ(kb->GetSecurityFlags(), 0xFFFFFFFFu);
    EXPECT_EQ(kb->GetSecurityEnforced(), 0u);
    for (const quint32 policy : {0u, 1u, 256u, 512u, 0x80000000u})
        EXPECT_TRUE(kb->TestPolicy(policy)) << policy;
}

TEST_F(TSecurityKeyTest, TheLockHidesTheKeyBehindASaltedSlowHash)
{
    // Keys of one unit, of forty units, and of mixed non-ASCII units including a character outside
    // the BMP and an unpaired surrogate unit.
    const QString keys[] = {QStringLiteral("k"), QString(40, u'x'), QStringLiteral("\U0001F511 cl\u00E9 \xD800!")};
    QString lines;
    QStringList expected;
    for (const QString& key : keys) {
        const QString lock = TSecurityKey::DecodeSecurityKey(key);
        ASSERT_EQ(lock.size(), TSecurityKey::kLockLength);
        for (const QChar unit : lock)
            EXPECT_TRUE(unit.unicode() >= 0x4E00 && unit.unicode() <= 0x5DFF) << "no surrogate, no NUL";
        EXPECT_TRUE(TSecurityKey::TrySecurityKey(lock, key));
        lines += hexOfUnits(lock) + u' ' + hexOfUnits(key) + u'\n';
        lines += hexOfUnits(lock) + u' ' + hexOfUnits(QStringLiteral("guess")) + u'\n';
        expected << QStringLiteral("opens") << QStringLiteral("stays shut");
    }
    // The script gets one line per lock and key pair and must answer "opens" for the true key and
    // "stays shut" for the guess, in order.
    const TOracleResult checked = RunOracle(QStringLiteral("kb_lock.py"), {}, lines.toUtf8());
    EXPECT_EQ(checked.output.split(u'\n', Qt::SkipEmptyParts), expected) << checked.errors.toStdString();

    // Two locks of the same key differ, yet both accept that key, and the case-changed key is
    // refused.
    const QString again = TSecurityKey::DecodeSecurityKey(keys[0]);
    EXPECT_NE(again, TSecurityKey::DecodeSecurityKey(keys[0])) << "each lock has its own salt";
    EXPECT_TRUE(TSecurityKey::TrySecurityKey(again, keys[0]));
    EXPECT_FALSE(TSecurityKey::TrySecurityKey(again, QStringLiteral("K")));
}

TEST_F(TSecurityKeyTest, OnlyTheEmptyKeyOpensTheEmptyLockAndNoKeyOpensAForgery)
{
    EXPECT_EQ(TSecurityKey::DecodeSecurityKey(QString()), QString());
    EXPECT_TRUE(TSecurityKey::TrySecurityKey(QString(), QString()));
    EXPECT_FALSE(TSecurityKey::TrySecurityKey(QString(), QStringLiteral("k")));
    // Strings of 31 and 33 copies of the lowest lock unit, and one of 32 units outside the lock
    // range, must open for no key, not even the empty one.
    const QString forgeries[] = {QString(31, QChar(0x4E00)), QString(32, u'a'), QString(33, QChar(0x4E00))};
    for (const QString& forged : forgeries) {
        EXPECT_FALSE(TSecurityKey::TrySecurityKey(forged, QString())) << forged.size();
        EXPECT_FALSE(TSecurityKey::TrySecurityKey(forged, QStringLiteral("k"))) << forged.size();
    }
}

TEST_F(TSecurityKeyTest, ALockTakesEffectWhenTheKnowledgeBaseIsReadAgain)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    kb->SetDirty(false);
    EXPECT_TRUE(kb->SetSecurity(QStringLiteral("open sesame"), 256));
    // SetSecurity only stores the lock and flags and marks the knowledge base dirty; IsLocked
    // stays false until the saved stream is read.
    EXPECT_FALSE(kb->IsLocked()) << "not before the next read";
    EXPECT_TRUE(kb->IsDirty()) << "the lock must be saved";
    EXPECT_TRUE(kb->GetPolicy(256));
    EXPECT_FALSE(kb->GetPolicy(512));

    const std::unique_ptr<DKnowledgeBase> locked = Reloaded(*kb);
    EXPECT_TRUE(locked->IsLocked());
    EXPECT_EQ(locked->GetSecurityEnforced(), 256u);
    // GetPolicy reports the stored flags while TestPolicy reports what is enforced, so the locked
    // copy passes 0 and 256 but refuses 512.
    EXPECT_TRUE(locked->TestPolicy(256));
    EXPECT_FALSE(locked->TestPolicy(512));
    EXPECT_TRUE(locked->TestPolicy(0));
    EXPECT_TRUE(locked->GetPolicy(256));

    EXPECT_FALSE(locked->Unlock(QStringLiteral("Open sesame")));
    EXPECT_FALSE(locked->SetSecurity(QStringLiteral("new key"), 512)) << "a new key needs the old one first";
    EXPECT_TRUE(locked->IsLocked());
    EXPECT_TRUE(locked->Unlock(QStringLiteral("open sesame")));
    EXPECT_FALSE(locked->IsLocked());
    EXPECT_TRUE(locked->TestPolicy(512));
    EXPECT_EQ(locked->GetSecurityEnforced(), 0u);
    EXPECT_TRUE(locked->Unlock(QStringLiteral("anything"))) << "an open knowledge base stays open";
}

TEST_F(TSecurityKeyTest, FlagsZeroAndTheEmptyKeyLeaveNoLock)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    // Flags 0 store a lock that is not enforced after the read, and an empty key resets the flags
    // to all set.
    EXPECT_TRUE(kb->SetSecurity(QStringLiteral("k"), 0));
    EXPECT_FALSE(Reloaded(*kb)->IsLocked()) << "a lock stored with flags 0 is not enforced";

    EXPECT_TRUE(kb->SetSecurity(QString(), 256));
    EXPECT_EQ(kb->GetSecurityFlags(), 0xFFFFFFFFu);
    const std::unique_ptr<DKnowledgeBase> reloaded = Reloaded(*kb);
    EXPECT_FALSE(reloaded->IsLocked());
    EXPECT_EQ(reloaded->GetSecurityFlags(), 0xFFFFFFFFu);
}

TEST_F(TSecurityKeyTest, TheDocumentListFollowsTheSwitchesAndTheLock)
{
    auto author = std::make_unique<DKnowledgeBase>();
    const char* keys[] = {"public", "developer", "private", "unknown"};
    // Documents get flags 0 to 3 in key order; the one with flags 3 is listed in none of the cases
    // below.
    for (qint32 flags = 0; flags < 4; ++flags)
        author->Meta().SetDoc(QString::fromUtf8(keys[flags]), QString(), QString(), QString())->SetFlags(flags);
    author->SetSecurity(QStringLiteral("k"), 256);
    const std::unique_ptr<DKnowledgeBase> kb = Reloaded(*author);
    ASSERT_TRUE(kb->IsLocked());

    const struct {
        bool developer;
        bool privateDocs;
        bool unlock;
        QStringList listed;
    } cases[] = {
        {false, false, false, {"public"}},
        {true, true, false, {"public", "developer"}},
        {false, true, true, {"public", "private"}},
        {true, true, true, {"public", "developer", "private"}},
    };
    // Unlock is never undone, so the last two cases run unlocked. The developer switch alone shows
    // developer documents while locked, but private documents also need the unlock.
    for (const auto& c : cases) {
        if (c.unlock)
            kb->Unlock(QStringLiteral("k"));
        kb->showDevDocs = c.developer;
        kb->showPrivateDocs = c.privateDocs;
        // The list starts with a stale entry, and the expected names show that FillDocList
        // replaces the content instead of appending to it.
        TDocList listed{{QStringLiteral("stale"), nullptr}};
        kb->FillDocList(kb->Meta(), listed, false);
        QStringList names;
        for (const TDocListEntry& entry : listed) {
            names << entry.key;
            EXPECT_EQ(entry.doc, kb->Meta().GetDoc(entry.key));
        }
        EXPECT_EQ(names, c.listed);
    }
    TDocList sorted;
    kb->FillDocList(kb->Meta(), sorted, true);
    EXPECT_EQ(sorted.front().key, QStringLiteral("developer"));
    EXPECT_EQ(sorted.back().key, QStringLiteral("public"));
}

}  // namespace
