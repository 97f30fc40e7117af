/*
 * Tests the engine's topic base class through simple variable nodes made in a knowledge-base
 * fixture. The areas covered are how the required flag overrides ignore flags, parent bonding, ids
 * and case-free name lookup, and forcing and clearing values. It also checks how changes reach the
 * knowledge base as dirty flags and notices, walks over networks whose nodes are shared, and the
 * binary id and body records, decoded against struct layouts. Topics get ids only once added to
 * the knowledge base, while stack-made mean nodes serve as parents outside it.
 */
#include "engine/core/DBossNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Exceptions.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"
#include "tests/support/Oracle.h"

namespace {

class DBossNodeTest : public TKnowledgeBaseTest {
protected:
    // Wraps the fixture's Add template so a test can create a named simple variable from a narrow
    // literal in one call.
    DSimpleVarNode* AddVar(const char* aName) { return Add<DSimpleVarNode>(QString::fromUtf8(aName)); }
};

TEST_F(DBossNodeTest, RequiredTopicsAreNeverIgnored)
{
    DSimpleVarNode* v = AddVar("v");
    v->SetIgnore(true);
    v->SetPersistentIgnore(true);
    v->SetConditionalIgnore(true);
    EXPECT_TRUE(v->GetIgnore());
    // Setting required clears every ignore flag set just above, so GetIgnore and both specific
    // flags read false afterwards.
    v->SetRequired(true);
    EXPECT_FALSE(v->GetIgnore());
    EXPECT_FALSE(v->ConditionalIgnore());
    EXPECT_FALSE(v->PersistentIgnore());
}

TEST_F(DBossNodeTest, ParentsMoveBetweenTheLinkAndTheList)
{
    DSimpleVarNode* v = AddVar("v");
    TMeanNode first(nullptr);
    TMeanNode second(nullptr);
    first.Bond(v);
    // Bonding the same parent a second time adds no link, so the count stays at one until a
    // different parent joins.
    first.Bond(v);
    EXPECT_EQ(v->ParentCount(), 1);
    second.Bond(v);
    EXPECT_EQ(v->ParentCount(), 2);
    EXPECT_TRUE(v->IsParent(&first));
    EXPECT_TRUE(v->IsParent(&second));
    v->UnBond(&first);
    EXPECT_EQ(v->ParentCount(), 1);
    EXPECT_EQ(v->GetParent(7), &second);
    v->UnBond(&second);
    EXPECT_EQ(v->ParentCount(), 0);
    // With both parents unbonded the variable has none left, which is what lets it report itself
    // removable.
    EXPECT_TRUE(v->Removable());
}

TEST_F(DBossNodeTest, IdsAndNames)
{
    // Created with new but not yet added, so it has no id; until an original display text is set,
    // the display name is the node's name.
    auto* v = new DSimpleVarNode(kb, QStringLiteral("Weight"));
    EXPECT_EQ(v->GetDisplayName(), QStringLiteral("Weight"));
    v->DisplayName().SetOriginal(QStringLiteral("Body weight"));
    EXPECT_EQ(v->GetDisplayName(), QStringLiteral("Body weight"));
    // A fresh knowledge base hands out ids from one, and each AddTopic advances NextNodeID by one.
    EXPECT_EQ(kb->NextNodeID(), 1);
    EXPECT_TRUE(kb->AddTopic(v));
    EXPECT_EQ(v->GetID(), 1);
    EXPECT_EQ(kb->NextNodeID(), 2);
    EXPECT_EQ(kb->GetNodeFromID(1), v);
    // Name lookup ignores case, so "WEIGHT" finds "Weight"; the display text set above plays no
    // part in it.
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("WEIGHT")), v);
}

TEST_F(DBossNodeTest, ForcingAndClearing)
{
    DSimpleVarNode* v = AddVar("v");
    v->Evaluate();
    // Calls the base-class ForceValue explicitly with the value just evaluated, so the variable
    // class's own version is bypassed.
    v->DBossNode::ForceValue(v->Value());
    double forced = 0;
    // Forced answers through its out parameter; forcing also leaves the node clean.
    EXPECT_TRUE(v->Forced(forced));
    EXPECT_FALSE(v->Dirty());
    v->SetIgnore(true);
    // ClearValue drops the forced value and the user's ignore flag together and marks the node
    // dirty again.
    v->ClearValue();
    EXPECT_FALSE(v->Forced(forced));
    EXPECT_FALSE(v->UserIgnore());
    EXPECT_TRUE(v->Dirty());
}

TEST_F(DBossNodeTest, NoticesReachTheKnowledgeBase)
{
    DSimpleVarNode* v = AddVar("v");
    kb->SetDirty(false);
    kb->DirtyData(false);
    const quint32 modified = v->ModifiedDate();
    // While gReading is set, a hint change neither dirties the knowledge base nor moves the node's
    // modified date.
    DSession::gReading = true;
    v->SetHint(QStringLiteral("hint"));
    DSession::gReading = false;
    EXPECT_FALSE(kb->IsDirty());
    EXPECT_EQ(v->ModifiedDate(), modified);

    // An ignore change marks only the data dirty, not the knowledge base itself.
    v->SetIgnore(true);
    EXPECT_TRUE(kb->HasDirtyData());
    EXPECT_FALSE(kb->IsDirty());
    // Only with change tracking on does a hint change dirty the knowledge base and record a
    // changed_docs entry for this node in the session.
    kb->SetTrackChanges(true);
    v->SetHint(QStringLiteral("other"));
    EXPECT_TRUE(kb->IsDirty());
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_docs, v));
}

// The skipped flag sends no notice through the network, but a change of it
// is a change of the knowledge base's data (an answer of the user's); the
// same flag again is none.
TEST_F(DBossNodeTest, ASkippedFlagThatChangesIsAChangeOfData)
{
    DSimpleVarNode* v = AddVar("v");
    kb->DirtyData(false);
    // The notice mark is taken first so the test can show later that setting the flag sent
    // nothing.
    const quint64 mark = kb->NoticeMark();
    // Setting false on a node that was never skipped is no change, so the data stays clean.
    v->SetSkipped(false);
    EXPECT_FALSE(kb->HasDirtyData());
    v->SetSkipped(true);
    EXPECT_TRUE(kb->HasDirtyData());
    EXPECT_EQ(kb->NoticeMark(), mark) << "no notice";
    kb->DirtyData(false);
    kb->UnskipAll();
    EXPECT_FALSE(v->Skipped());
    EXPECT_TRUE(kb->HasDirtyData());
}

TEST_F(DBossNodeTest, SharedNetworksAreWalkedOnce)
{
    // Twenty diamonds whose joins are topics: the variable reaches the top
    // by 2^20 paths.
    DSimpleVarNode* v = AddVar("v");
    TMeanNode top(nullptr);
    DNode* above = &top;
    for (int depth = 0; depth < 20; ++depth) {
        // Each join hangs under two fresh mean nodes that both sit under the previous level,
        // doubling the paths at every level; only a walk that visits each shared node once stays
        // small.
        auto* join = new TMeanTopic(kb, QStringLiteral("join%1").arg(depth));
        ASSERT_TRUE(kb->AddTopic(join));
        (new TMeanNode(above))->Bond(join);
        (new TMeanNode(above))->Bond(join);
        above = join;
    }
    above->Bond(v);
    top.Evaluate();
    // A data change at the bottom travels up to the top node and stamps it with the session's last
    // dirt value.
    v->Changed(KV_ChangeType::changed_data);
    EXPECT_EQ(top.DirtStamp(), DSession::gLastDirt);

    DBossNodeList found(false);
    top.CollectAntecedents(found);
    // 21 is the twenty joins plus the variable; the forty mean nodes in between are not collected.
    EXPECT_EQ(found.Count(), 21);
    DBossNodeList dependents(false);
    v->CollectDependents(dependents);
    EXPECT_EQ(dependents.Count(), 21);
    DBossNodeList fired(false);
    top.Evaluate();
    top.CollectFiredAntecedents(fired);
    EXPECT_EQ(fired.Count(), 20) << "every join fired; the variable without data did not";
}

TEST_F(DBossNodeTest, OrderedWalksStopAtTheirDepth)
{
    auto* c = new TMeanTopic(kb, QStringLiteral("c"));
    auto* a = new TMeanTopic(kb, QStringLiteral("a"));
    ASSERT_TRUE(kb->AddTopic(c));
    ASSERT_TRUE(kb->AddTopic(a));
    DSimpleVarNode* b = AddVar("b");
    DSimpleVarNode* d = AddVar("d");
    (new TMeanNode(c))->Bond(a);
    a->Bond(b);
    a->Bond(d);
    DBossNodeList one(false);
    // Depth 1 yields c alone and depth 2 adds a; the mean node between them costs no depth.
    c->CollectAntecedents(one, 1, true);
    EXPECT_EQ(one.Count(), 1);
    DBossNodeList two(false);
    c->CollectAntecedents(two, 2, true);
    EXPECT_EQ(two.Count(), 2);
    DBossNodeList all(false);
    c->CollectAntecedents(all, 0, true);
    // Without a depth limit the list holds c itself plus a, b and d, which are all the topics
    // there are.
    EXPECT_EQ(all.Count(), 4);
    b->SetIgnore(true);
    DBossNodeList unignored(false);
    // Passing false leaves ignored topics out, so b drops and three remain.
    c->CollectAntecedents(unignored, 0, false);
    EXPECT_EQ(unignored.Count(), 3);
    EXPECT_FALSE(unignored.Includes(b));
    // The level counts topic steps from c down to the variables, c to a to b, so the mean node
    // adds none.
    EXPECT_EQ(c->GetHierarchyLevel(), 2);
}

TEST_F(DBossNodeTest, IdAndBodyRecordsAreDecodedByPythonStruct)
{
    DSimpleVarNode* v = AddVar("v");
    v->SetRepositoryID(QStringLiteral("r1"));
    // The required flag and the repository id are set first so both appear in the records written
    // below.
    v->SetRequired(true);
    TMemoryStream id;
    v->WriteIdBin(id);
    EXPECT_EQ(DecodeRecord(id.Data(), QStringLiteral("i S i i i H i i *")),
              (QStringList{"1004", "v", "1", "0", "0", "0", "0", "0", "end"}));

    TMemoryStream body;
    v->WriteBin(body);
    // Node part, topic part with its three translated texts, then the
    // variable's choice count and version; empty strings print no line.
    const QString layout = QStringLiteral("i S i i d i i S S I I ? ? ? i i S i i S i i S i i i i *");
    const QStringList fields = DecodeRecord(body.Data(), layout);
    ASSERT_EQ(fields.size(), 23) << fields.join(u'|').toStdString();
    // Field 6 is the repository id set above.
    EXPECT_EQ(fields[6], QStringLiteral("r1"));
    EXPECT_EQ(fields.mid(9, 4), (QStringList{"0", "0", "1", "2"}));
}

TEST_F(DBossNodeTest, ABodyOfVersionZeroEndsAfterTheFlags)
{
    DSimpleVarNode* v = AddVar("v");
    TMemoryStream body;
    // The body is built by hand: the node part through DNode::WriteBin, then the older topic
    // fields, with the version last.
    v->DNode::WriteBin(body);
    body.WriteString(QStringLiteral("old hint"));
    body.WriteString(QString());
    body.WriteUInt(100);
    body.WriteUInt(200);
    body.WriteBool(false);
    body.WriteBool(true);
    body.WriteBool(false);
    body.WriteInt(0);
    body.SetPosition(4);
    auto* plain = new DBossNode(kb, QStringLiteral("plain"));
    EXPECT_THROW(plain->ReadBin(body), KalvorinStreamReadException) << "a plain topic has no children part";
    // plain was never added to the knowledge base, so the test frees it itself.
    plain->Free();
    try {
        body.SetPosition(4);
        TMemoryStream copy(body.Data().mid(4));
        // This copy of the body has the bytes near its end overwritten, so the variable's reader
        // meets a version beyond what it accepts.
        TMemoryStream bad(body.Data().mid(4).replace(body.Data().size() - 8, 4, QByteArray::fromHex("03000000")));
        v->ReadBin(bad);
        FAIL();
    } catch (const Exception& e) {
        // The message names both versions and the reading context, including the topic's name.
        EXPECT_EQ(e.Message(), QStringLiteral("ReadVersion out of bounds (3 vs 2) at \"DBossNode.ReadBin (1) (\"v\")\"."));
    }
}

}  // namespace
