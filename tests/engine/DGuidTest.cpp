/*
 * Checks DGuid, an identity held as an integer array whose first entry counts the entries after
 * it. MakeNew makes a six-entry origin: three zeros, a Unix time and a number below 65535.
 * AddBranch adds a pair to an existing origin, and Reset shapes the array back to six entries. The
 * tests also cover the stream record (a count, then the entries), reading it back and refusing
 * counts that cannot be met, times past 2038, Compare's relation codes, and how DKnowledgeBase
 * matches its own identity record. The identity helper sets entries directly so each case controls
 * every value.
 */
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_GUID.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/support/Oracle.h"

namespace {

class DGuidTest : public TEngineTest {};

// Bypasses MakeNew so a test can give any entries, including lengths and first entries that
// MakeNew never makes.
DGuid identity(const ZorvIntegerArray& anEntries)
{
    DGuid g;
    g.guid = anEntries;
    return g;
}

TEST_F(DGuidTest, MakeNewStartsAnOriginAndEachBranchAddsAPair)
{
    // Taken before MakeNew so the stamped time in entry 4 can be bounded on both sides.
    const quint32 before = TZorvTime::ZorvNowUnix();
    DGuid g;
    g.MakeNew();
    ASSERT_EQ(g.guid.size(), 6u);
    EXPECT_EQ(g.guid[0], 5);
    EXPECT_EQ((ZorvIntegerArray(g.guid.begin() + 1, g.guid.begin() + 4)), (ZorvIntegerArray{0, 0, 0}));
    EXPECT_GE(static_cast<quint32>(g.guid[4]), before);
    EXPECT_LE(static_cast<quint32>(g.guid[4]), TZorvTime::ZorvNowUnix());
    EXPECT_GE(g.guid[5], 0);
    EXPECT_LT(g.guid[5], 65535);
    // LastMod converts the Unix time in entry 4 to a TDateTime.
    EXPECT_NEAR(g.LastMod(), TZorvTime::UnixToDateTime(g.guid[4]), 1e-9);

    // A branch adds two entries and raises the first entry by two, here from 5 to 7.
    g.AddBranch();
    EXPECT_EQ(g.guid.size(), 8u);
    EXPECT_EQ(g.guid[0], 7);

    const ZorvIntegerArray branched = g.guid;
    // Reset keeps entries 1 to 5 and sets entry 0 to 5, so the branch pair is dropped.
    g.Reset();
    EXPECT_EQ(g.guid, (ZorvIntegerArray{5, 0, 0, 0, branched[4], branched[5]})) << "values within six stay";
    // A short array is padded with zeros: {2, 9, 9} becomes {5, 9, 9, 0, 0, 0}.
    DGuid short3 = identity({2, 9, 9});
    short3.Reset();
    EXPECT_EQ(short3.guid, (ZorvIntegerArray{5, 9, 9, 0, 0, 0}));
}

TEST_F(DGuidTest, AnEmptyIdentityIsOneZeroInt)
{
    DGuid g;
    // Without an origin, AddBranch adds nothing and the identity stays empty.
    g.AddBranch();
    EXPECT_TRUE(g.IsNull()) << "a branch needs an origin";
    EXPECT_EQ(g.AsString(), QString());
    EXPECT_EQ(g.LastMod(), 0.0);
    TMemoryStream s;
    g.SaveToStream(s);
    // Even an empty identity writes one int, the count 0, and nothing after it.
    EXPECT_EQ(DecodeRecord(s.Data(), QStringLiteral("i *")), (QStringList{"0", "end"}));
    EXPECT_EQ(identity({3, 0, 0, 0}).LastMod(), 0.0) << "fewer than five entries";
}

TEST_F(DGuidTest, TheRecordIsTheCountThenTheEntries)
{
    const DGuid g = identity({7, 0, 0, 0, 1600000000, 17, -5, 65534});
    EXPECT_EQ(g.AsString(), QStringLiteral("7 0 0 0 1600000000 17 -5 65534"));
    TMemoryStream s;
    g.SaveToStream(s);
    // The record's first int is the array size, 8, not the first entry's value, 7.
    EXPECT_EQ(DecodeRecord(s.Data(), QStringLiteral("i i i i i i i i i *")),
              (QStringList{"8", "7", "0", "0", "0", "1600000000", "17", "-5", "65534", "end"}));
    s.Rewind();
    DGuid back;
    back.ReadFromStream(s);
    EXPECT_EQ(back.guid, g.guid);
}

TEST_F(DGuidTest, TimesPast2038WrapInsteadOfOverflowing)
{
    // 2100-01-01 00:00 UTC does not fit a signed 32-bit count of seconds.
    const quint32 seconds = 4102444800u;
    // 4102444800 exceeds the largest qint32, so the stored entry is negative. LastMod must still
    // give 2100, which means it reads entry 4 as unsigned.
    const DGuid g = identity({5, 0, 0, 0, static_cast<qint32>(seconds), 1});
    EXPECT_LT(g.guid[4], 0);
    EXPECT_EQ(TZorvTime::ToQDateTime(g.LastMod()).date(), QDate(2100, 1, 1));
}

TEST_F(DGuidTest, ForgedCountsAreRefusedBeforeAnythingIsAllocated)
{
    // Each count is followed by only two ints, so no count here can be met. The two huge ones must
    // be refused without first reserving room for them.
    for (const qint32 count : {-1, 3, 0x40000000, 0x7FFFFFFF}) {
        TMemoryStream s;
        s.WriteInt(count);
        s.WriteInt(5);
        s.WriteInt(0);
        s.Rewind();
        DGuid g = identity({1, 2});
        EXPECT_THROW(g.ReadFromStream(s), EReadError) << count;
        EXPECT_EQ(g.guid, (ZorvIntegerArray{1, 2})) << "a failed read keeps the old identity";
    }
}

// One Compare case: both identities, the expected return value and both expected diff outputs.
struct TCompareCase {
    const char* name;
    ZorvIntegerArray first;
    ZorvIntegerArray second;
    qint32 result;
    qint32 diff1;
    qint32 diff2;
    int whenEntry;  // entry of the first identity that gives `when`; -1 for 0
};

TEST_F(DGuidTest, CompareTellsHowTwoIdentitiesAreRelated)
{
    const ZorvIntegerArray origin{5, 0, 0, 0, 1600000000, 42};
    const ZorvIntegerArray branched{7, 0, 0, 0, 1600000000, 42, 1600000500, 7};
    // As these cases show, Compare returns 0 for equal arrays. It returns -1 when either array is
    // empty or entry 1 differs, and 1 when one array extends the other or both share a branch. It
    // returns 2 when the time or number of the origin differs, and 3 when only entry 3 differs.
    // when is the time of the last shared pair: entry 4 for the origin alone and entry 6 after one
    // shared branch.
    const TCompareCase cases[] = {
        {"copy", origin, origin, 0, 0, 0, -1},
        {"empty and empty", {}, {}, -1, 0, 0, -1},
        {"empty and one", {}, origin, -1, 0, 0, -1},
        {"other origin", origin, {5, 1, 0, 0, 1600000000, 42}, -1, 0, 0, -1},
        {"one more branch", origin, branched, 1, -2, -1, 4},
        {"one more branch, other way", branched, origin, 1, -1, -2, 4},
        {"separate origins", origin, {5, 0, 0, 0, 1700000000, 42}, 2, 0, 0, -1},
        {"same second", origin, {5, 0, 0, 0, 1600000000, 43}, 2, 0, 0, -1},
        {"two entries agree", {5, 0, 0, 9, 1, 1}, {5, 0, 0, 8, 1, 1}, 3, 0, 0, -1},
        {"apart after a common branch", {9, 0, 0, 0, 1, 2, 3, 4, 5, 6}, {9, 0, 0, 0, 1, 2, 3, 4, 9, 9}, 1, -1, -1, 6},
    };
    for (const TCompareCase& c : cases) {
        // Preset to 99 so that a Compare which leaves an output unwritten fails, since most cases
        // expect 0.
        qint32 diff1 = 99;
        qint32 diff2 = 99;
        TDateTime when = 99;
        EXPECT_EQ(DGuid::Compare(identity(c.first), identity(c.second), diff1, diff2, when), c.result) << c.name;
        EXPECT_EQ(diff1, c.diff1) << c.name;
        EXPECT_EQ(diff2, c.diff2) << c.name;
        EXPECT_EQ(when, c.whenEntry < 0 ? 0.0 : TZorvTime::UnixToDateTime(c.first[c.whenEntry])) << c.name;
    }

    DGuid a;
    DGuid b;
    a.MakeNew();
    b.MakeNew();
    // Two origins made in the same second may differ only in entry 5. Forcing a different number,
    // wrapped to stay below 65535, makes them separate origins (2).
    b.guid[5] = (a.guid[5] + 1) % 65535;
    qint32 d1;
    qint32 d2;
    TDateTime when;
    EXPECT_EQ(DGuid::Compare(a, b, d1, d2, when), 2);
}

TEST_F(DGuidTest, AKnowledgeBaseRecognisesItsOwnIdentityRecord)
{
    auto* kb = new DKnowledgeBase();
    kb->SetName(QStringLiteral("Plants"));
    kb->Guid().guid = {5, 0, 0, 0, 1600000000, 42};
    TMemoryStream record;
    kb->SaveKbGuidToStream(record);
    // The identity record is the guid record followed by two strings: the knowledge base name and
    // a file name, which is empty here.
    EXPECT_EQ(DecodeRecord(record.Data(), QStringLiteral("i i i i i i i S S *")),
              (QStringList{"6", "5", "0", "0", "0", "1600000000", "42", "Plants", "end"}))
        << "the empty file name prints nothing";

    // An equal own identity gives Match. A branch of the recorded one, or another time with the
    // same entries 1 to 3, gives Partial. An empty own identity gives None.
    const struct {
        ZorvIntegerArray own;
        KV_KbGuidMatchType expected;
    } cases[] = {
        {{5, 0, 0, 0, 1600000000, 42}, KV_KbGuidMatchType::kbgm_Match},
        {{7, 0, 0, 0, 1600000000, 42, 1600000900, 3}, KV_KbGuidMatchType::kbgm_Partial},
        {{5, 0, 0, 0, 1700000000, 1}, KV_KbGuidMatchType::kbgm_Partial},
        {{}, KV_KbGuidMatchType::kbgm_None},
    };
    for (const auto& c : cases) {
        kb->Guid().guid = c.own;
        record.Rewind();
        EXPECT_EQ(kb->LoadKbGuidFromStream(record), c.expected) << identity(c.own).AsString().toStdString();
        // Whatever the match, the load must consume the whole record.
        EXPECT_EQ(record.Position(), record.Size());
    }
    delete kb;
}

}  // namespace
