/*
 * Checks the lifetime of nodes read from a saved knowledge base. readBack round-trips a knowledge
 * base through a memory stream. The test then frees one topic, moves one subtree within the read
 * knowledge base and another into a second one, and destroys the read knowledge base while the
 * moved nodes are still in use.
 */
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"

namespace {

using TNodeArenaTest = TEngineTest;

std::unique_ptr<DKnowledgeBase> readBack(DKnowledgeBase& aKB)
{
    TMemoryStream stream;
    aKB.WriteBin(stream);
    stream.Rewind();
    return DSession::OpenKnowledgeBaseFromStream(stream);
}

// Nodes read with a knowledge base lie in its arena; they are freed one by
// one, moved to another knowledge base's network, and outlive the first
// knowledge base, under the address sanitizer's eye.
TEST_F(TNodeArenaTest, NodesLeaveTheirArenaOneByOneOrOutliveIt)
{
    DKnowledgeBase made;
    for (const char* name : {"a", "b", "c"}) {
        auto* goal = new DGoalNode(&made, QString::fromLatin1(name));
        made.AddTopic(goal);
        // Each goal's network holds an AND node whose only child is a NOT node.
        TCreateNode::CreateNode(kvNOT, TCreateNode::CreateNode(kvAND, goal->itsNetwork()));
    }
    std::unique_ptr<DKnowledgeBase> read = readBack(made);
    EXPECT_TRUE(read->RemoveTopic(read->GetNamedObject(QStringLiteral("a"))));
    auto* and_ = read->GetNamedObject(QStringLiteral("b"))->GetChild(0)->GetChild(0);
    // The subtree is unbonded from its old parent before it is bonded elsewhere.
    and_->UnBond(static_cast<DNode*>(and_->GetParent(0)));
    auto* later = new DGoalNode(read.get(), QStringLiteral("later"));
    read->AddTopic(later);
    later->itsNetwork()->Bond(and_);

    DKnowledgeBase other;
    auto* keeper = new DGoalNode(&other, QStringLiteral("keeper"));
    other.AddTopic(keeper);
    auto* moved = read->GetNamedObject(QStringLiteral("c"))->GetChild(0)->GetChild(0);
    moved->UnBond(static_cast<DNode*>(moved->GetParent(0)));
    keeper->itsNetwork()->Bond(moved);
    // Destroying the read knowledge base must leave the subtree now under keeper intact and
    // usable.
    read.reset();

    EXPECT_EQ(keeper->itsNetwork()->GetChild(0), moved);
    EXPECT_EQ(moved->GetChild(0)->ClassID(), kvNOT);
    EXPECT_EQ(keeper->Evaluate(), 0);
}

}  // namespace
