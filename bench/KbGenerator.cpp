/*
 * Builds benchmark knowledge bases of a requested node count in one of three shapes. GenerateKb
 * makes the knowledge base and hands a TBuilder to tree, diamond or proxies. TBuilder adds to the
 * result's node count as it creates each node. Each shape makes its data variables first, then
 * goals level by level upward, each network holding holders of topics already made.
 * AnswerMostVariables values two of every three variables.
 */
#include "bench/KbGenerator.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"

#include <algorithm>
#include <random>

namespace {

constexpr int kTreeGoals = 4;
constexpr int kFanOut = 4;
constexpr int kDiamondLevels = 20;
constexpr int kProxyLevels = 6;
constexpr int kProxyFanOut = 4;

// Networks are built from the bottom up: a node added under a topic that
// no network shows yet sends its notice no further than that topic.
class TBuilder {
public:
    // Keeps references into aResult, so aResult.kb must already hold a knowledge base. Every
    // creation below adds its nodes to aResult.nodes.
    explicit TBuilder(TGeneratedKb& aResult) : fKB(*aResult.kb), fNodes(aResult.nodes) {}

    DSimpleVarNode* Variable(const QString& aName)
    {
        // Counts two nodes: the variable, and a crisp argument with one GE choice at 50, which
        // holders of the variable later take.
        auto* variable = new DSimpleVarNode(&fKB, aName);
        fKB.AddTopic(variable);
        auto* above = new DCrispArgNode(variable);
        above->AddOp(new DChoiceItem(50.0, QString(), QString(), KV_ArgumentOperators::GE));
        fNodes += 2;
        return variable;
    }
    // The goal with its OR network.
    DGoalNode* Goal(const QString& aName)
    {
        auto* goal = new DGoalNode(&fKB, aName);
        fKB.AddTopic(goal);
        fNodes += 2;
        return goal;
    }
    DNode* Node(qint32 aClassID, DNode* aParent)
    {
        ++fNodes;
        return TCreateNode::CreateNode(aClassID, aParent);
    }
    // A holder of aTopic: of a variable through its argument, of a goal directly.
    void Holder(DBossNode* aTopic, DNode* aParent)
    {
        // Counts one node either way. A variable holder has compare-directly turned off and takes
        // the variable's first argument, the one Variable made.
        ++fNodes;
        if (auto* variable = dynamic_cast<DSimpleVarNode*>(aTopic)) {
            auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, aParent, variable));
            holder->SetCompareDirectly(false);
            holder->AddArg(static_cast<const DVarNode*>(variable)->GetArg(0));
            return;
        }
        TCreateNode::CreateNode(kvGOALH, aParent, aTopic);
    }

private:
    DKnowledgeBase& fKB;
    qint64& fNodes;
};

QString topicName(const char* aKind, int aLevel, qint64 anIndex)
{
    return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(aKind)).arg(aLevel).arg(anIndex);
}

std::vector<DSimpleVarNode*> variables(TBuilder& aBuilder, qint64 aCount)
{
    std::vector<DSimpleVarNode*> result;
    for (qint64 i = 0; i < aCount; ++i)
        result.push_back(aBuilder.Variable(topicName("data", 0, i)));
    return result;
}

// Splits the holders into kFanOut subtrees until each node has at most
// kFanOut children, AND and OR taking turns.
void logicTree(TBuilder& aBuilder, DNode* aParent, const DSimpleVarNode* const* aFirst, qint64 aCount, int aDepth)
{
    // With 0 to 4 holders left, they hang straight under aParent.
    if (aCount <= kFanOut) {
        for (qint64 i = 0; i < aCount; ++i)
            aBuilder.Holder(const_cast<DSimpleVarNode*>(aFirst[i]), aParent);
        return;
    }
    // Rounds up, so at most 4 children result: 10 holders give groups of 3, 3, 3 and 1, and 17
    // give groups of 5, 5, 5 and 2.
    const qint64 share = (aCount + kFanOut - 1) / kFanOut;
    for (qint64 at = 0; at < aCount; at += share) {
        // The first call passes depth 1, so the level just under a goal's network is AND.
        DNode* node = aBuilder.Node(aDepth % 2 ? kvAND : kvOR, aParent);
        logicTree(aBuilder, node, aFirst + at, std::min(share, aCount - at), aDepth + 1);
    }
}

void tree(TBuilder& aBuilder, qint64 aNodes)
{
    // About 3.4 nodes per variable: itself, its argument, its holder and a
    // third of a logic node.
    const qint64 perGoal = std::max<qint64>(1, aNodes * 10 / 34 / kTreeGoals);
    const std::vector<DSimpleVarNode*> data = variables(aBuilder, perGoal * kTreeGoals);
    for (int g = 0; g < kTreeGoals; ++g)
        logicTree(aBuilder, aBuilder.Goal(topicName("goal", 0, g))->itsNetwork(), data.data() + g * perGoal, perGoal, 1);
}

void diamond(TBuilder& aBuilder, qint64 aNodes)
{
    // Goal i holds below[2i mod width] twice and below[(2i + 1) mod width]. With width 5, goal 3
    // holds topic 1 twice and topic 2.
    const qint64 width = std::max<qint64>(2, aNodes / (6 * kDiamondLevels + 2));
    std::vector<DBossNode*> below;
    for (DSimpleVarNode* variable : variables(aBuilder, width))
        below.push_back(variable);
    for (int level = kDiamondLevels - 1; level >= 0; --level) {
        std::vector<DBossNode*> goals;
        for (qint64 i = 0; i < width; ++i) {
            DGoalNode* goal = aBuilder.Goal(topicName("goal", level, i));
            DNode* all = aBuilder.Node(kvAND, goal->itsNetwork());
            DBossNode* twice = below[(2 * i) % width];
            aBuilder.Holder(twice, all);
            aBuilder.Holder(twice, all);
            aBuilder.Holder(below[(2 * i + 1) % width], all);
            goals.push_back(goal);
        }
        // The goals just made become the level below the next one up.
        below.swap(goals);
    }
}

void proxies(TBuilder& aBuilder, qint64 aNodes)
{
    const qint64 width = std::max<qint64>(2, aNodes / (7 * kProxyLevels + 2));
    // A fixed seed gives the same knowledge base on every run.
    std::mt19937 random(42);
    std::vector<std::vector<DBossNode*>> levels(kProxyLevels + 1);
    for (DSimpleVarNode* variable : variables(aBuilder, width))
        levels[kProxyLevels].push_back(variable);
    for (int level = kProxyLevels - 1; level >= 0; --level) {
        for (qint64 i = 0; i < width; ++i) {
            DGoalNode* goal = aBuilder.Goal(topicName("goal", level, i));
            DNode* all = aBuilder.Node(kvAND, goal->itsNetwork());
            for (int k = 0; k < kProxyFanOut; ++k) {
                // A source one or two levels down, capped at the variables in levels[6]; at level
                // 5 every draw lands there. Each level is filled before any lower level reads it.
                const auto& source = levels[std::min(kProxyLevels, level + 1 + static_cast<int>(random() % 2))];
                aBuilder.Holder(source[random() % source.size()], all);
            }
            levels[level].push_back(goal);
        }
    }
}

}  // namespace

QString ShapeName(TKbShape aShape)
{
    switch (aShape) {
    case TKbShape::tree: return QStringLiteral("tree");
    case TKbShape::diamond: return QStringLiteral("diamond");
    case TKbShape::proxy: return QStringLiteral("proxy");
    }
    return QString();
}

TGeneratedKb GenerateKb(TKbShape aShape, qint64 aNodes)
{
    TGeneratedKb result;
    result.kb = std::make_unique<DKnowledgeBase>();
    // The builder needs result.kb made first. A shape outside the switch leaves an empty knowledge
    // base with 0 nodes.
    TBuilder builder(result);
    switch (aShape) {
    case TKbShape::tree: tree(builder, aNodes); break;
    case TKbShape::diamond: diamond(builder, aNodes); break;
    case TKbShape::proxy: proxies(builder, aNodes); break;
    }
    return result;
}

void AnswerMostVariables(DKnowledgeBase& aKB)
{
    DSession::gReading = true;
    for (int i = 0; i < aKB.VarCount(); ++i) {
        if (i % 3 == 2)
            continue;
        // Values fall on both sides of the arguments' 50: variable 1 gets 37, 4 gets 48 and 7 gets
        // 59.
        const DChoiceItem item(static_cast<double>((i * 37) % 100), QString(), QString(), KV_ArgumentOperators::EQ);
        aKB.GetVar(i)->SetValue(&item);
    }
    DSession::gReading = false;
}
