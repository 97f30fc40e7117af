/*
 * Checks the proxy nodes (goal, group and variable holders, and switches) that stand for a topic
 * inside another topic's network. The fixture adds a simple variable v and a host topic with a
 * TMeanNode network. It has helpers to answer v, to make crisp arguments on v, and to write
 * records and read them back under a parent with DSession::gReading raised. The tests cover the
 * direct and argument comparison modes, best-argument selection, how a switch chooses a branch and
 * reports dissatisfaction, and orphans whose topic is gone. They also cover how change notices and
 * dependency walks pass through proxies, and the proxy record with its argument names and version
 * check.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_MathNodes.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_ProxyNodes.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"
#include "tests/support/Oracle.h"

#include <optional>

namespace {

using Op = KV_ArgumentOperators;

// A network node that counts the change notices passing through it.
using TCountingNode = TNoticeCounting<TMeanNode>;

// Reading runs with the session's reading flag up, as the knowledge-base reader sets it.
class TReading {
public:
    // Raises the session's reading flag for the life of this object; the destructor lowers it
    // again even when a read throws.
    TReading() { DSession::gReading = true; }
    ~TReading() { DSession::gReading = false; }
    TReading(const TReading&) = delete;
    TReading& operator=(const TReading&) = delete;
};

class ProxyNodesTest : public TKnowledgeBaseTest {
protected:
    void SetUp() override
    {
        TKnowledgeBaseTest::SetUp();
        v = Add<DSimpleVarNode>(QStringLiteral("v"));
        host = Add<TMeanTopic>(QStringLiteral("host"));
        // Each test's proxies mostly hang under this network, so the host topic sits above them.
        network = new TMeanNode(host);
    }
    // A goal whose network holds one leaf.
    DGoalNode* AddGoal(const QString& aName, double aValue, double aQuality = 1)
    {
        auto* goal = Add<DGoalNode>(aName);
        // The goal evaluates to this leaf's value and quality, as the first holder case shows with
        // 0.4 and 0.7.
        new TLeafNode(goal->itsNetwork(), aValue, aQuality);
        return goal;
    }
    DCrispArgNode* Crisp(Op anOp, double x)
    {
        // Every call makes a new argument on v with a single operator, so two calls with the same
        // operator and bound give two distinct arguments.
        auto* arg = new DCrispArgNode(v);
        arg->AddOp(new DChoiceItem(x, QString(), QString(), anOp));
        return arg;
    }
    // A value for v, or none.
    void Answer(std::optional<double> aValue, double aQuality = 1)
    {
        if (!aValue) {
            // Setting a null value leaves v with no data; this is the "no data" case used
            // throughout.
            v->SetValue(nullptr);
            return;
        }
        DChoiceItem item(*aValue, aQuality, QString(), QString(), Op::EQ);
        v->SetValue(&item);
    }
    // Reads one node record (class id first) under aParent.
    static DNode* ReadNode(const QByteArray& aRecord, DNode* aParent)
    {
        TReading reading;
        TMemoryStream stream(aRecord);
        // The leading class id chooses the kind that the factory makes under aParent. ReadBin then
        // reads the rest of the record.
        DNode* node = TCreateNode::CreateNode(stream.ReadInt(), aParent);
        node->ReadBin(stream);
        return node;
    }
    static QByteArray Record(const DNode& aNode)
    {
        TMemoryStream stream;
        aNode.WriteBin(stream);
        return stream.Data();
    }

    DSimpleVarNode* v = nullptr;
    TMeanTopic* host = nullptr;
    TMeanNode* network = nullptr;
};

TEST_F(ProxyNodesTest, HoldersPassTheTopicsValueOn)
{
    struct Case {
        const char* what;
        double goalValue;
        bool zeroIfBogus;
        double value;
        double quality;
    } cases[] = {
        {"a goal at 0.4", 0.4, false, 0.4, 0.7},
        {"a goal without value", ERROR_FLAG, false, ERROR_FLAG, 1},
        {"a goal without value read as zero", ERROR_FLAG, true, 0, 1},
    };
    // Gives each goal a distinct name, g0, g1 and so on.
    int n = 0;
    for (const Case& c : cases) {
        // With a value, the holder passes the goal's quality (0.7). Without one, it reports
        // quality 1 and ERROR_FLAG, unless zero-if-bogus turns ERROR_FLAG into 0.
        DGoalNode* goal = AddGoal(QStringLiteral("g%1").arg(n++), c.goalValue, 0.7);
        auto* holder = new DGoalHolderNode(goal, network);
        holder->SetZeroIfBogusBoss(c.zeroIfBogus);
        EXPECT_EQ(holder->Evaluate(), c.value) << c.what;
        EXPECT_EQ(holder->GetDataQuality(), c.quality) << c.what;
        EXPECT_EQ(holder->GetName(), goal->GetName()) << c.what;
    }

    DGoalNode* member = AddGoal(QStringLiteral("member"), 0.2);
    DBossNodeList members(false);
    members.Add(member);
    DGoalGroupNode* group = kb->CreateGroup(QStringLiteral("group"), members, true, false);
    auto* groupHolder = new DGroupHolderNode(group, network);
    // The group has one member, and the holder of a discrete group evaluates to 1.
    EXPECT_EQ(groupHolder->Evaluate(), 1) << "the discrete group names its first member";
}

TEST_F(ProxyNodesTest, HoldersKeepComparingDirectly)
{
    DGoalNode* goal = AddGoal(QStringLiteral("goal"), 0.4);
    DProxyNode* holders[] = {new DGoalHolderNode(goal, network), new DGroupHolderNode(goal, network),
                             new DSwitchNode(goal, network)};
    const bool compareDirectly[] = {true, true, false};
    const KV_ShapeTypes shapes[] = {KV_ShapeTypes::KV_GOAL_OVAL, KV_ShapeTypes::KV_VALUE_ROUND_RECT,
                                    KV_ShapeTypes::KV_SWITCH_RECT};
    for (int i = 0; i < 3; ++i) {
        // Each kind is asked for the opposite mode. Goal and group holders stay direct and the
        // switch stays in argument mode, whatever is set.
        holders[i]->SetCompareDirectly(!compareDirectly[i]);
        EXPECT_EQ(holders[i]->CompareDirectly(), compareDirectly[i]) << i;
        EXPECT_EQ(holders[i]->ShapeCode(), shapes[i]) << i;
    }
    auto* plain = new DProxyNode(goal, network);
    // A plain DProxyNode does take the mode it is given, and in argument mode it shows the compare
    // shape.
    plain->SetCompareDirectly(false);
    EXPECT_FALSE(plain->CompareDirectly());
    EXPECT_EQ(plain->ShapeCode(), KV_ShapeTypes::KV_COMPARE_RECT);
}

TEST_F(ProxyNodesTest, ArgumentModePassesTheBestSelectedArgument)
{
    auto* proxy = new DProxyNode(v, network);
    proxy->SetCompareDirectly(false);
    Answer(3);
    // In argument mode with no arguments, the proxy passes 0 with quality 1.
    EXPECT_EQ(proxy->Evaluate(), 0) << "no argument selected";
    EXPECT_EQ(proxy->GetDataQuality(), 1);

    for (DArgNode* arg : {Crisp(Op::LT, 2), Crisp(Op::GT, 8)})
        proxy->AddArg(arg);
    // Answers 1 and 9 each satisfy one of the two arguments, so the result is 1. Answer 5
    // satisfies neither, so the result is -1.
    for (double answer : {1.0, 9.0})
        EXPECT_EQ((Answer(answer), proxy->Evaluate()), 1) << answer;
    Answer(5);
    EXPECT_EQ(proxy->Evaluate(), -1);
}

TEST_F(ProxyNodesTest, BestArgumentIsTheFirstStrictlyHighest)
{
    DCrispArgNode* below2 = Crisp(Op::LT, 2);
    DCrispArgNode* above2 = Crisp(Op::GT, 2);
    DCrispArgNode* below5 = Crisp(Op::LT, 5);
    struct Case {
        std::vector<DArgNode*> args;
        double answer;
        int index;
        double value;
    } cases[] = {
        {{below2, above2, below5}, 3, 1, 1},
        {{below2, above2}, 1, 0, 1},
        {{above2, below2}, 2, 0, -1},
        {{}, 3, -1, 0},
    };
    for (const Case& c : cases) {
        auto* proxy = new DProxyNode(v, network);
        for (DArgNode* arg : c.args)
            proxy->AddArg(arg);
        Answer(c.answer);
        // The 99 shows that GetBestArg always writes the value, even when there are no arguments.
        double value = 99;
        EXPECT_EQ(proxy->GetBestArg(value), c.index) << c.answer;
        EXPECT_EQ(value, c.value) << c.answer;
        if (!c.args.empty()) {
            // The version without an argument returns -1 until an evaluation has stored the best
            // index.
            EXPECT_EQ(proxy->GetBestArg(), -1) << "a dirty proxy has no best argument yet";
            proxy->Evaluate();
            EXPECT_EQ(proxy->GetBestArg(), c.index);
        }
    }
}

TEST_F(ProxyNodesTest, SwitchTakesTheBranchOfAFullyTrueArgument)
{
    struct Case {
        const char* what;
        std::optional<double> answer;
        bool required;
        bool zeroIfBogus;
        int branches;
        double value;
        int chosen;
        // Branch i belongs to argument i, and a third child is the default branch. For answer 2
        // neither argument holds, so the default gives 0.3 with v's quality 0.9 and no chosen
        // child. Without data, an unrequired switch takes the default with quality 0. Reading the
        // missing value as zero makes "< 2" hold, so branch 0 is chosen.
        double quality;
    } cases[] = {
        {"the second argument holds", 3, false, false, 3, 0.2, 1, 0.6},
        {"the first argument holds", 1, false, false, 3, 0.1, 0, 0.6},
        {"none holds: the default branch", 2, false, false, 3, 0.3, -1, 0.9},
        {"none holds, no default branch", 2, false, false, 2, 0, -1, 0.9},
        {"no branches at all", 3, false, false, 0, 0, -1, 0},
        {"a required switch without data", std::nullopt, true, false, 3, ERROR_FLAG, -1, 0},
        // "> 2" holds against the missing value itself; that must not pick a branch.
        {"no data: the default branch", std::nullopt, false, false, 3, 0.3, -1, 0},
        {"no data read as zero", std::nullopt, false, true, 3, 0.1, 0, 0},
    };
    DCrispArgNode* below2 = Crisp(Op::LT, 2);
    DCrispArgNode* above2 = Crisp(Op::GT, 2);
    for (const Case& c : cases) {
        auto* sw = new DSwitchNode(v, network);
        sw->AddArg(below2);
        sw->AddArg(above2);
        sw->SetRequired(c.required);
        sw->SetZeroIfBogusBoss(c.zeroIfBogus);
        const double leaves[] = {0.1, 0.2, 0.3};
        for (int i = 0; i < c.branches; ++i)
            new TLeafNode(sw, leaves[i], 0.6);
        Answer(c.answer, 0.9);
        EXPECT_EQ(sw->Evaluate(), c.value) << c.what;
        EXPECT_EQ(sw->ChosenChild(), c.chosen < 0 ? nullptr : sw->GetChild(c.chosen)) << c.what;
        EXPECT_EQ(sw->GetDataQuality(), c.quality) << c.what;
        // When no argument picks a branch, every branch is still evaluated.
        if (c.chosen < 0 && !c.required) {
            for (int i = 0; i < c.branches; ++i)
                EXPECT_FALSE(sw->GetChild(i)->Dirty()) << c.what << ": every branch was evaluated";
        }
        // After v is re-evaluated, below2 reflects v's own answer. This confirms that the switch's
        // zero reading and its branch choice did not change the shared argument.
        v->Evaluate();
        EXPECT_EQ(below2->Value(), c.answer ? (*c.answer < 2 ? 1 : -1) : 0) << "the shared argument is unchanged";
    }
}

TEST_F(ProxyNodesTest, SwitchDissatisfactionFollowsItsBranch)
{
    auto* sw = new DSwitchNode(v, network);
    sw->AddArg(Crisp(Op::LT, 2));
    sw->AddArg(Crisp(Op::GT, 2));
    const double dissatisfactions[] = {0.2, 0.8, 0.6};
    for (double d : dissatisfactions)
        (new TLeafNode(sw, 0.5))->fDissatisfaction = d;
    struct Case {
        std::optional<double> answer;
        double expected;
    } cases[] = {
        {std::nullopt, 1},        // the variable lacks everything
        {3, 0.8},                 // the chosen branch's
        {2, (0.2 + 0.8 + 0.6) / 3},  // the default branch: the mean over all
    };
    for (const Case& c : cases) {
        Answer(c.answer);
        sw->Evaluate();
        EXPECT_DOUBLE_EQ(sw->DataDissatisfaction(), c.expected) << (c.answer ? *c.answer : -1);
    }
    // When the variable is ignored, the switch reports -1, the value for no dissatisfaction.
    v->SetIgnore(true);
    EXPECT_EQ(sw->DataDissatisfaction(), -1);
}

TEST_F(ProxyNodesTest, VariableHolderComparesOrReadsItsArguments)
{
    struct Case {
        const char* what;
        bool numberParent;
        std::optional<double> answer;
        bool required;
        bool zeroIfBogus;
        double value;
    } cases[] = {
        {"a number", true, 3, false, false, 3},
        {"no number", true, std::nullopt, false, false, ERROR_FLAG},
        {"no number read as zero", true, std::nullopt, false, true, 0},
        {"an argument holds", false, 3, false, false, 1},
        {"no argument holds", false, 7, false, false, -1},
        {"no data", false, std::nullopt, false, false, 0},
        {"no data, required", false, std::nullopt, true, false, ERROR_FLAG},
        // "< 5" is false against the missing value but true for 0.
        {"no data read as zero", false, std::nullopt, false, true, 1},
        {"no data read as zero, required", false, std::nullopt, true, true, 1},
    };
    DCrispArgNode* below5 = Crisp(Op::LT, 5);
    // An ADD node under the host serves as a numeric parent. Any holder placed under it compares
    // directly.
    DNode* numbers = new DAddNode(host);
    for (const Case& c : cases) {
        auto* holder = new DVarHolderNode(v, c.numberParent ? numbers : network);
        EXPECT_EQ(holder->CompareDirectly(), c.numberParent) << c.what;
        holder->AddArg(below5);
        holder->SetRequired(c.required);
        holder->SetZeroIfBogusBoss(c.zeroIfBogus);
        Answer(c.answer, 0.6);
        EXPECT_EQ(holder->Evaluate(), c.value) << c.what;
        // Whatever the mode or result, the holder reports v's own quality: 0.6 when answered and 0
        // without data.
        EXPECT_EQ(holder->GetDataQuality(), c.answer ? 0.6 : 0) << c.what << ": always the variable's";
        EXPECT_EQ(below5->Value(), c.answer ? (*c.answer < 5 ? 1 : -1) : 0) << c.what << ": argument unchanged";
    }
}

TEST_F(ProxyNodesTest, OrphansAreIgnoredAndReadAsZeroWhenAsked)
{
    DNode* numbers = new DAddNode(host);
    struct Case {
        const char* name;
        bool zeroIfBogus;
        const char* shownAs;
        double value;
    } cases[] = {
        {"", false, "_orphan_", ERROR_FLAG},
        {"lost", false, "lost", ERROR_FLAG},
        {"", true, "_orphan_", 0},
    };
    for (const Case& c : cases) {
        // One orphan of each mode per case. With an empty name, an orphan shows as "_orphan_". It
        // is always ignored, has no dissatisfaction and has no influencability.
        DProxyNode* orphans[] = {new DGoalHolderNode(nullptr, network), new DVarHolderNode(nullptr, numbers)};
        for (DProxyNode* orphan : orphans) {
            orphan->SetName(QString::fromUtf8(c.name));
            orphan->SetZeroIfBogusBoss(c.zeroIfBogus);
            EXPECT_TRUE(orphan->GetIgnore());
            EXPECT_EQ(orphan->GetName(), QString::fromUtf8(c.shownAs));
            EXPECT_EQ(orphan->GetDisplayName(), QString::fromUtf8(c.shownAs));
            EXPECT_EQ(orphan->Evaluate(), c.value) << c.shownAs << " " << orphan->ClassID();
            EXPECT_EQ(orphan->DataDissatisfaction(), -1);
            EXPECT_EQ(orphan->Influencability(), 0);
        }
    }
}

TEST_F(ProxyNodesTest, ATopicThatGoesLeavesOrphansWithoutArguments)
{
    auto* w = Add<DSimpleVarNode>(QStringLiteral("w"));
    auto* arg = new DCrispArgNode(w);
    arg->AddOp(new DChoiceItem(5.0, QString(), QString(), Op::LT));
    auto* holder = new DVarHolderNode(w, network);
    holder->AddArg(arg);
    // The variable refuses to drop an argument while a holder uses it.
    EXPECT_FALSE(w->ArgRemovable(arg));
    {
        // Even while a knowledge base is read, a proxy keeps no argument of a topic that is gone.
        TReading reading;
        // The topic is removed while the reading flag is up, and the holder must still lose its
        // topic and arguments and become ignored.
        ASSERT_TRUE(kb->RemoveTopic(w));
    }
    EXPECT_EQ(holder->ItsBoss(), nullptr);
    EXPECT_EQ(holder->ArgCount(), 0);
    EXPECT_TRUE(holder->GetIgnore());
}

TEST_F(ProxyNodesTest, NoticesReachEveryNetworkOnce)
{
    // Two topics show v twice each; a third sits above both.
    auto* left = Add<TMeanTopic>(QStringLiteral("left"));
    auto* right = Add<TMeanTopic>(QStringLiteral("right"));
    auto* leftNet = new TCountingNode(left);
    auto* rightNet = new TCountingNode(right);
    // v is held twice in the left network, and once plus a switch in the right. The top network
    // bonds both topics, so v's change could reach it along several paths.
    new DVarHolderNode(v, leftNet);
    new DVarHolderNode(v, leftNet);
    new DVarHolderNode(v, rightNet);
    auto* sw = new DSwitchNode(v, rightNet);
    auto* topNet = new TCountingNode(host);
    topNet->Bond(left);
    topNet->Bond(right);
    // Evaluating the host first leaves every node clean, so the dirty checks below can only come
    // from the new answer.
    host->Evaluate();
    ASSERT_FALSE(sw->Dirty());
    // Clears the dirty-data mark, so the HasDirtyData check at the end can only come from
    // answering v.
    kb->DirtyData(false);
    for (TCountingNode* net : {leftNet, rightNet, topNet})
        net->fNotices = 0;

    // Despite the several proxies and paths, each network must get exactly one notice.
    Answer(3);
    for (TCountingNode* net : {leftNet, rightNet, topNet}) {
        EXPECT_EQ(net->fNotices, 1);
        EXPECT_TRUE(net->Dirty());
    }
    EXPECT_TRUE(sw->Dirty());
    EXPECT_TRUE(host->Dirty());
    EXPECT_TRUE(kb->HasDirtyData());
}

TEST_F(ProxyNodesTest, ProxyCyclesEnd)
{
    auto* a = Add<TMeanTopic>(QStringLiteral("a"));
    auto* b = Add<TMeanTopic>(QStringLiteral("b"));
    auto* aNet = new TCountingNode(a);
    auto* bNet = new TCountingNode(b);
    new DGoalHolderNode(b, aNet);
    new DGoalHolderNode(a, bNet);
    new TLeafNode(bNet, 0.5);

    // a's network holds b's holder, and b's network holds a's holder and a 0.5 leaf. b uses a as
    // it stood: mean(0, 0.5)=0.25. a then takes mean(0.25)=0.25, and the cycle stops there.
    EXPECT_EQ(a->Evaluate(), 0.25) << "a = b = the mean of a as it stood (0) and 0.5";
    EXPECT_FALSE(a->GetIgnore());
    EXPECT_EQ(a->DataDissatisfaction(), -1) << "nothing in the cycle lacks data";
    aNet->fNotices = bNet->fNotices = 0;
    // One change notice travels once around the cycle: each network counts one notice, and b
    // becomes dirty.
    a->Changed(KV_ChangeType::changed_data);
    EXPECT_EQ(aNet->fNotices, 1);
    EXPECT_EQ(bNet->fNotices, 1);
    EXPECT_TRUE(b->Dirty());

    DBossNodeList antecedents(false);
    // Both walks finish on the cycle and each finds two nodes.
    a->CollectAntecedents(antecedents);
    EXPECT_EQ(antecedents.Count(), 2);
    DBossNodeList dependents(false);
    a->CollectDependents(dependents);
    EXPECT_EQ(dependents.Count(), 2);
}

TEST_F(ProxyNodesTest, SwitchDependentsClimbItsOwnNetworkOnly)
{
    struct Case {
        DProxyNode* proxy;
        bool reachesTopic;
    } cases[] = {
        {new DVarHolderNode(v, network), true},
        {new DSwitchNode(v, network), false},
    };
    // From a leaf under a variable holder, the dependents walk climbs to v as well as to the host.
    // Under a switch it stays within the switch's own network and never reaches v. The walk with
    // extra arguments behaves the same way.
    for (const Case& c : cases) {
        auto* below = new TLeafNode(c.proxy);
        DBossNodeList dependents(false);
        below->CollectDependents(dependents);
        EXPECT_TRUE(dependents.Includes(host)) << c.proxy->ClassID();
        EXPECT_EQ(dependents.Includes(v), c.reachesTopic) << c.proxy->ClassID();
        DBossNodeList ordered(false);
        below->CollectDependents(ordered, 0, true);
        EXPECT_EQ(ordered.Includes(v), c.reachesTopic) << c.proxy->ClassID();
    }
    DBossNodeList antecedents(false);
    host->CollectAntecedents(antecedents);
    // The host still counts v among its antecedents, whichever proxy leads there.
    EXPECT_TRUE(antecedents.Includes(v));
}

TEST_F(ProxyNodesTest, FactoryMakesEveryProxyKind)
{
    DNode* numbers = new DAddNode(host);
    struct Case {
        qint32 id;
        DNode* parent;
        bool compareDirectly;
    } cases[] = {
        {kvGOALH, network, true},
        {kvGROUPH, network, true},
        {kvSWITCH, network, false},
        {kvVARH, network, false},
        {kvVARH, numbers, true},
    };
    for (const Case& c : cases) {
        auto* proxy = dynamic_cast<DProxyNode*>(TCreateNode::CreateNode(c.id, c.parent, v));
        ASSERT_NE(proxy, nullptr) << c.id;
        EXPECT_EQ(proxy->ClassID(), c.id);
        EXPECT_EQ(proxy->ItsBoss(), v);
        EXPECT_EQ(proxy->CompareDirectly(), c.compareDirectly) << c.id;
        EXPECT_TRUE(c.parent->IsChild(proxy));
        EXPECT_FALSE(proxy->WantsBooleanChildren());
    }
    // All five proxies made here register with v.
    EXPECT_EQ(v->ProxyCount(), 5);
}

TEST_F(ProxyNodesTest, RecordIsDecodedByPythonStruct)
{
    auto* holder = new DVarHolderNode(v, network);
    holder->AddArg(Crisp(Op::LT, 5));
    holder->AddArg(Crisp(Op::GT, 2));
    holder->SetRequired(true);
    holder->SetZeroIfBogusBoss(true);
    // Node part (empty strings print no line), then name, flags, topic id,
    // version, the zero flag and the argument names.
    EXPECT_EQ(DecodeRecord(Record(*holder), QStringLiteral("i S i i d i i i S ? ? i i ? i S S *")),
              (QStringList{"2004", "0", "0", "1.0", "0", "0", "0", "0", "1", QString::number(v->GetID()), "1",
                           "1", "2", "< 5", "> 2", "end"}));

    auto* orphan = new DSwitchNode(nullptr, network);
    orphan->SetName(QStringLiteral("lost"));
    // mid(7) skips the node part. While there is no topic, the record keeps the name "lost" and
    // writes a topic id of 0.
    EXPECT_EQ(DecodeRecord(Record(*orphan), QStringLiteral("i S i i d i i i S ? ? i i ? i *")).mid(7),
              (QStringList{"lost", "0", "0", "0", "1", "0", "0", "end"}));
    orphan->SetItsBoss(v);
    EXPECT_EQ(DecodeRecord(Record(*orphan), QStringLiteral("i S i i d i i i S ? ? i i ? i *")).mid(7),
              (QStringList{"0", "0", QString::number(v->GetID()), "1", "0", "0", "end"}))
        << "the name is kept only while there is no topic";
}

TEST_F(ProxyNodesTest, RecordsReadBackThroughTheFactory)
{
    DCrispArgNode* below5 = Crisp(Op::LT, 5);
    DCrispArgNode* above2 = Crisp(Op::GT, 2);
    // Each kind round-trips its class id, topic, mode, flags and arguments. The arguments resolve
    // back to the very same argument nodes on v.
    for (qint32 id : {kvGOALH, kvGROUPH, kvSWITCH, kvVARH}) {
        auto* proxy = static_cast<DProxyNode*>(TCreateNode::CreateNode(id, network, v));
        proxy->AddArg(below5);
        proxy->AddArg(above2);
        proxy->SetRequired(true);
        proxy->SetZeroIfBogusBoss(true);
        auto* copy = static_cast<DProxyNode*>(ReadNode(Record(*proxy), network));
        EXPECT_EQ(copy->ClassID(), id);
        EXPECT_EQ(copy->ItsBoss(), v);
        EXPECT_EQ(copy->CompareDirectly(), proxy->CompareDirectly());
        EXPECT_TRUE(copy->GetRequired());
        EXPECT_TRUE(copy->ZeroIfBogusBoss());
        ASSERT_EQ(copy->ArgCount(), 2) << id;
        EXPECT_EQ(copy->GetArg(0), below5);
        EXPECT_EQ(copy->GetArg(1), above2);
    }

    // A switch's record under a goal holder's class id: the stored flag stands.
    QByteArray record = Record(*new DSwitchNode(v, network));
    // The class id is the record's first Int32, so four bytes are replaced.
    TMemoryStream idBytes;
    idBytes.WriteInt(kvGOALH);
    record.replace(0, 4, idBytes.Data());
    auto* holder = static_cast<DProxyNode*>(ReadNode(record, network));
    EXPECT_EQ(holder->ClassID(), kvGOALH);
    // The read keeps the stored argument mode rather than the goal holder's usual direct mode.
    EXPECT_FALSE(holder->CompareDirectly());
}

TEST_F(ProxyNodesTest, ArgumentNamesResolveExactlyOrParseTheLegacyForm)
{
    DCrispArgNode* below5 = Crisp(Op::LT, 5);
    const int argsBefore = v->ArgCount();
    auto* proxy = new DVarHolderNode(v, network);
    QByteArray record = Record(*proxy);
    // Drops the trailing argument count of 0, so four hand-made names can be appended.
    record.chop(4);  // the argument count 0
    TMemoryStream names;
    names.WriteInt(4);
    for (const char* name : {"< 5", "< 5 ", " < 3 AND > 1", "unknown"})
        names.WriteString(QString::fromUtf8(name));
    record += names.Data();

    auto* copy = static_cast<DProxyNode*>(ReadNode(record, network));
    // Of the four names, "< 5" matches below5 exactly. " < 3 AND > 1" is parsed into a new
    // argument on v, with the spaces trimmed. The trailing-space "< 5 " and "unknown" add nothing.
    ASSERT_EQ(copy->ArgCount(), 2) << "exact names only; a legacy name makes its argument";
    EXPECT_EQ(copy->GetArg(0), below5);
    EXPECT_EQ(copy->GetArg(1)->GetName(), QStringLiteral("< 3 AND > 1"));
    EXPECT_EQ(v->ArgCount(), argsBefore + 1);
}

TEST_F(ProxyNodesTest, UnknownTopicsAndVersionsOnRead)
{
    auto* w = Add<DSimpleVarNode>(QStringLiteral("w"));
    const QByteArray ofW = Record(*new DVarHolderNode(w, network));
    auto* named = new DVarHolderNode(nullptr, network);
    named->SetName(QStringLiteral("lost"));
    const QByteArray ofLost = Record(*named);
    // The records were written while w existed. Once w is removed, reading them must give orphans:
    // w's holder shows as "_orphan_", while the named orphan keeps "lost".
    ASSERT_TRUE(kb->RemoveTopic(w));

    struct Case {
        QByteArray record;
        const char* name;
    } cases[] = {{ofW, "_orphan_"}, {ofLost, "lost"}};
    for (const Case& c : cases) {
        auto* orphan = static_cast<DProxyNode*>(ReadNode(c.record, network));
        EXPECT_EQ(orphan->ItsBoss(), nullptr);
        EXPECT_EQ(orphan->GetName(), QString::fromUtf8(c.name));
        EXPECT_TRUE(orphan->GetIgnore());
    }

    QByteArray future = Record(*new DGoalHolderNode(v, network));
    // The version word stands before the zero flag and the argument count.
    const qsizetype version = future.size() - 4 - 1 - 4;
    future[version] = 2;
    try {
        ReadNode(future, network);
        FAIL() << "a version above 1 must be refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ReadVersion out of bounds (2 vs 1) at \"DProxyNode.ReadBin\"."));
    }
}

}  // namespace
