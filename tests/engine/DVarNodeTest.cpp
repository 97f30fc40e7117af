/*
 * Tests for variable nodes together with the arguments and proxies that hang on them: how values
 * are copied or borrowed, how crisp and fuzzy arguments turn the value into a truth between -1 and
 * 1, and how numbers that are not finite end up as ERROR_FLAG. Other tests cover the ignore states
 * that reach a network through a proxy, legacy name parsing, argument cloning, and binary records,
 * both good and bad. Every test works on the variable v that SetUp adds to the fixture's knowledge
 * base, and Crisp builds one-variable arguments on it.
 */
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"

#include <limits>

namespace {

using Op = KV_ArgumentOperators;

class DVarNodeTest : public TKnowledgeBaseTest {
protected:
    void SetUp() override
    {
        TKnowledgeBaseTest::SetUp();
        v = Add<DSimpleVarNode>(QStringLiteral("v"));
    }
    // Builds a crisp argument on v with one choice item for each operator and value; the
    // conditions are joined with AND, as the names checked below show.
    DCrispArgNode* Crisp(std::initializer_list<std::pair<Op, double>> conditions)
    {
        auto* arg = new DCrispArgNode(v);
        for (const auto& [op, x] : conditions)
            arg->AddOp(new DChoiceItem(x, QString(), QString(), op));
        return arg;
    }

    DSimpleVarNode* v = nullptr;
};

TEST_F(DVarNodeTest, ValuesAreCopiedOrBorrowed)
{
    auto given = std::make_unique<DChoiceItem>(3.0, QString(), QString(), Op::EQ);
    // SetValue copies the item, so the value is still read after the given item is freed.
    v->SetValue(given.get());
    given.reset();
    EXPECT_EQ(v->Evaluate(), 3);
    v->SetValue(v->GetValue());
    EXPECT_EQ(v->Evaluate(), 3) << "setting the variable's own item reads no freed memory";
    v->SetPersistentValue(v->GetValue());
    EXPECT_EQ(v->Evaluate(), 3) << "neither does lending it its own item";
    v->ClearValue();

    DChoiceItem linked(4.0, QString(), QString(), Op::EQ);
    v->SetPersistentValue(&linked);
    EXPECT_EQ(v->Evaluate(), 4);
    // Clearing the value drops only the link; the borrowed item keeps its number, and the variable
    // then reads ERROR_FLAG with quality 0.
    v->SetValue(nullptr);
    EXPECT_EQ(linked.AsFloat(), 4) << "a borrowed item is never freed";
    EXPECT_EQ(v->Evaluate(), ERROR_FLAG);
    EXPECT_EQ(v->GetDataQuality(), 0);
}

TEST_F(DVarNodeTest, ArgumentsReceiveTheValue)
{
    DCrispArgNode* between = Crisp({{Op::LT, 5}, {Op::GT, 2}});
    EXPECT_EQ(between->GetName(), QStringLiteral("< 5 AND > 2"));
    struct Case {
        double value;
        double truth;
    } cases[] = {{3, 1}, {1, -1}, {7, -1}};
    for (const Case& c : cases) {
        DChoiceItem item(c.value, QString(), QString(), Op::EQ);
        v->SetValue(&item);
        v->Evaluate();
        EXPECT_EQ(between->Evaluate(), c.truth) << c.value;
    }
    v->ClearValue();
    v->Evaluate();
    EXPECT_EQ(between->Evaluate(), 0) << "a variable without data is neither inside nor outside";
    // An argument made while v has no data also evaluates to 0.
    EXPECT_EQ(Crisp({{Op::GT, 5}})->Evaluate(), 0);
    auto* empty = new DCrispArgNode(v);
    empty->Clear();
    EXPECT_EQ(empty->GetName(), QStringLiteral("Null"));
    v->Reset();
    v->Evaluate();
    EXPECT_EQ(empty->Evaluate(), 0);
    EXPECT_EQ(Crisp({{Op::NE, 3}})->GetName(), QStringLiteral("<> 3"));
    // Four crisp arguments were made in this test: between, > 5, the emptied one and <> 3.
    EXPECT_EQ(v->ArgCount(), 4);
}

TEST_F(DVarNodeTest, FuzzyArgumentsInterpolateBetweenSortedPoints)
{
    auto* fuzzy = new DFuzzyArgNode(v);
    // The points are given as 10 → 1 and 0 → -1 and are sorted by x, so values between them are
    // interpolated along the line from -1 to 1.
    fuzzy->SetPoints({QStringLiteral("10"), QStringLiteral("0")}, {QStringLiteral("1"), QStringLiteral("-1")});
    struct Case {
        double value;
        double truth;
    } cases[] = {{-5, -1}, {5, 0}, {15, 1}, {2.5, -0.5}, {ERROR_FLAG, 0}};
    for (const Case& c : cases) {
        fuzzy->CompareToVar(c.value);
        EXPECT_DOUBLE_EQ(fuzzy->Evaluate(), c.truth) << c.value;
    }
}

// Whatever way a number that is none reaches a variable, it is no value, and
// an argument given one yields 0 instead of running off its points.
TEST_F(DVarNodeTest, NonFiniteNumbersAreNoValue)
{
    auto* fuzzy = new DFuzzyArgNode(v);
    fuzzy->SetPoints({QStringLiteral("0"), QStringLiteral("10")}, {QStringLiteral("-1"), QStringLiteral("1")});
    Crisp({{Op::LT, 5}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each pass feeds one such number through every path in turn: a direct compare, a forced
    // value, a value item, an item's SetValue, a knowledge base constant, a constant node and a
    // plain node's forced value.
    for (const double x : {nan, inf, -inf}) {
        fuzzy->CompareToVar(x);
        EXPECT_EQ(fuzzy->Evaluate(), 0) << x;

        v->ForceValue(x);
        EXPECT_EQ(v->Evaluate(), ERROR_FLAG) << x;
        EXPECT_EQ(v->GetValue()->AsFloat(), ERROR_FLAG) << x;
        EXPECT_EQ(fuzzy->Evaluate(), 0) << x;

        const DChoiceItem item(x, QString(), QString(), Op::EQ);
        EXPECT_EQ(item.AsFloat(), ERROR_FLAG) << x;
        v->SetValue(&item);
        EXPECT_EQ(v->Evaluate(), ERROR_FLAG) << x;
        EXPECT_EQ(fuzzy->Evaluate(), 0) << x;

        DChoiceItem changed(1.0, QString(), QString(), Op::EQ);
        // A quality that is no number also drops to 0, alongside the value becoming ERROR_FLAG.
        changed.SetValue(x, nan);
        EXPECT_EQ(changed.AsFloat(), ERROR_FLAG) << x;
        EXPECT_EQ(changed.DataQuality(), 0) << "a quality that is no number is none";

        kb->AddConstant(QStringLiteral("c"));
        kb->SetConstant(QStringLiteral("c"), x);
        double constant = 0;
        kb->GetConstant(QStringLiteral("c"), constant);
        EXPECT_EQ(constant, ERROR_FLAG) << x;

        DConstantNode node(x, nullptr);
        EXPECT_EQ(node.Evaluate(), ERROR_FLAG) << x;
        TMeanNode plain(nullptr);
        plain.ForceValue(x);
        EXPECT_EQ(plain.Value(), ERROR_FLAG) << x;
    }
}

TEST_F(DVarNodeTest, FuzzyPointsFollowTheirConstants)
{
    auto* fuzzy = new DFuzzyArgNode(v);
    // "low" names a knowledge base constant, which counts as a point only once it has a value.
    fuzzy->SetPoints({QStringLiteral("low"), QStringLiteral("10")}, {QStringLiteral("-1"), QStringLiteral("1")});
    EXPECT_TRUE(fuzzy->HasConstants());
    EXPECT_EQ(fuzzy->ValidPointCount(), 1) << "a constant without value takes no part";
    // With low at 0 the points are 0 → -1 and 10 → 1, so 5 gives 0.
    kb->SetConstant(QStringLiteral("low"), 0);
    fuzzy->CompareToVar(5);
    EXPECT_DOUBLE_EQ(fuzzy->Evaluate(), 0);

    TMemoryStream s;
    fuzzy->WriteBin(s);
    // As with the leaf record, reading starts past the first four bytes; the copy keeps "low" and
    // finds its value, so both points count.
    s.SetPosition(4);
    auto* back = new DFuzzyArgNode(v);
    back->ReadBin(s);
    EXPECT_EQ(back->ValidPointCount(), 2);
    back->CompareToVar(5);
    EXPECT_DOUBLE_EQ(back->Evaluate(), 0);
}

TEST_F(DVarNodeTest, LegacyNamesParseBeforeAnythingIsMade)
{
    // Surrounding spaces do not stop the parse, which makes a new argument with the canonical
    // name; a second lookup returns that same argument.
    DArgNode* parsed = v->GetArg(QStringLiteral(" < 5 AND > 2"));
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->GetName(), QStringLiteral("< 5 AND > 2"));
    EXPECT_EQ(v->GetArg(QStringLiteral("< 5 AND > 2")), parsed);
    EXPECT_EQ(v->GetArg(QStringLiteral("unknown")), nullptr);
    const int before = v->ArgCount();
    try {
        v->GetArg(QStringLiteral(" < 5"));
        FAIL();
    } catch (const KalvorinLegacyParseException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Failed to parse \"\"."));
    }
    // A failed parse leaves no partly built argument on v.
    EXPECT_EQ(v->ArgCount(), before) << "nothing half made stays bonded";
}

TEST_F(DVarNodeTest, ConditionalIgnoreLastsWhileThereIsNoValue)
{
    v->SetConditionalIgnore(true);
    EXPECT_TRUE(v->GetIgnore());
    // Without a value, conditional ignore marks v as ignored, and its dissatisfaction is -1.
    EXPECT_EQ(v->DataDissatisfaction(), -1);
    DChoiceItem item(QStringLiteral("x"), QString(), QString(), false, Op::EQ, false);
    v->SetValue(&item);
    EXPECT_FALSE(v->GetIgnore());
    EXPECT_EQ(v->DataDissatisfaction(), 0);
    v->SetConditionalIgnore(false);
    v->ClearValue();
    // With the value cleared and no conditional ignore, v is fully dissatisfied.
    EXPECT_EQ(v->DataDissatisfaction(), 1);
}

TEST_F(DVarNodeTest, ForcingATextKeepsItAsTheValueItem)
{
    DCrispArgNode* arg = Crisp({{Op::EQ, 1}});
    // A forced text is counted as forced, reads ERROR_FLAG as a number and stays as the value
    // item's string.
    v->ForceValue(QStringLiteral("abc"));
    double forced;
    EXPECT_TRUE(v->Forced(forced));
    EXPECT_EQ(v->Value(), ERROR_FLAG);
    EXPECT_EQ(v->GetValue()->AsString(), QStringLiteral("abc"));
    EXPECT_EQ(arg->Evaluate(), -1) << "the arguments were compared against the text";
    EXPECT_EQ(v->DataDissatisfaction(), -1);
    // Forcing 1.0 replaces the text, and the "= 1" argument turns true.
    v->ForceValue(1.0);
    EXPECT_EQ(arg->Evaluate(), 1);
}

TEST_F(DVarNodeTest, ChoicesReadBackWithTheEqualsOperator)
{
    // The items are added with GT and LT; after a save and load, both come back with EQ.
    v->AddChoice(new DChoiceItem(QStringLiteral("a"), QString(), QString(), false, Op::GT, false));
    v->AddChoice(new DChoiceItem(2.0, QString(), QString(), Op::LT));
    EXPECT_EQ(v->GetChoice(QStringLiteral("a")), v->GetChoice(0));
    // Lookup by name is case sensitive.
    EXPECT_EQ(v->GetChoice(QStringLiteral("A")), nullptr);
    TMemoryStream s;
    v->WriteBin(s);
    auto* copy = new DSimpleVarNode(kb, QStringLiteral("copy"));
    // The copy is added to the knowledge base before ReadBin fills it in.
    kb->AddTopic(copy);
    s.SetPosition(4);
    copy->ReadBin(s);
    ASSERT_EQ(copy->ChoicesCount(), 2);
    EXPECT_EQ(copy->GetChoice(0)->Op(), Op::EQ);
    EXPECT_EQ(copy->GetChoice(1)->Op(), Op::EQ);
    // v borrows its second choice; clearing the choices also clears the value, so no link points
    // to a freed choice.
    v->SetPersistentValue(v->GetChoice(1));
    v->ClearChoices();
    EXPECT_EQ(v->GetValue(), nullptr) << "a borrowed choice leaves with the choices";
}

TEST_F(DVarNodeTest, CloneArgReusesAnEqualArgument)
{
    DCrispArgNode* own = Crisp({{Op::LT, 5}});
    auto* other = new DSimpleVarNode(kb, QStringLiteral("other"));
    kb->AddTopic(other);
    auto* foreign = new DCrispArgNode(other);
    foreign->AddOp(new DChoiceItem(5.0, QString(), QString(), Op::LT));
    // Cloning an argument v already owns returns that same argument.
    EXPECT_EQ(v->CloneArg(own), own);
    // An argument on another variable with the same condition is matched to v's own, so nothing
    // new is made.
    EXPECT_EQ(v->CloneArg(foreign), own);
    const int before = v->ArgCount();
    foreign->AddOp(new DChoiceItem(1.0, QString(), QString(), Op::GT));
    // With the extra > 1 condition, no argument of v matches, so a new one is made with the same
    // name.
    DArgNode* clone = v->CloneArg(foreign);
    EXPECT_NE(clone, foreign);
    EXPECT_EQ(v->ArgCount(), before + 1);
    EXPECT_EQ(clone->GetName(), foreign->GetName());
}

TEST_F(DVarNodeTest, AProxySelectingAnArgumentKeepsItFromRemoval)
{
    DCrispArgNode* arg = Crisp({{Op::LT, 5}});
    TMeanNode network(nullptr);
    auto* proxy = new DProxyNode(v, &network);
    // Turning off direct compare lets the proxy select arguments, and a selected argument cannot
    // be removed.
    proxy->SetCompareDirectly(false);
    EXPECT_TRUE(v->ArgRemovable(arg));
    proxy->AddArg(arg);
    EXPECT_FALSE(v->ArgRemovable(arg));
    EXPECT_FALSE(v->AlwaysNumeric());
    new DProxyNode(v, &network);
    // The second proxy keeps the default of comparing directly, which makes v always numeric.
    EXPECT_TRUE(v->AlwaysNumeric()) << "a proxy compares the value directly";
    DChoiceItem item(4.0, QString(), QString(), Op::EQ);
    v->SetValue(&item);
    // 4 < 5, so the selected argument, and with it the proxy, gives 1.
    EXPECT_EQ(proxy->Evaluate(), 1);
}

TEST_F(DVarNodeTest, PlaceholdersMustReadZero)
{
    DCrispArgNode* arg = Crisp({{Op::LT, 5}});
    TMemoryStream s;
    arg->WriteBin(s);
    QByteArray bytes = s.Data();
    // The record ends in a placeholder int that must read 0; writing 1 there makes ReadBin throw,
    // naming the argument.
    bytes.replace(bytes.size() - 4, 4, QByteArray::fromHex("01000000"));
    TMemoryStream bad(bytes);
    bad.SetPosition(4);
    auto* reader = new DCrispArgNode(v);
    try {
        reader->ReadBin(bad);
        FAIL();
    } catch (const KalvorinStreamReadException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("< 5 is out of sync at DCrispArgNode::ReadBin place holder."));
    }
}

TEST_F(DVarNodeTest, OnlyArgumentsStandInAVariablesIdRecord)
{
    TMemoryStream s;
    v->WriteIdBin(s);
    QByteArray bytes = s.Data();
    // One "argument" that is an AND node.
    bytes.replace(bytes.size() - 8, 4, QByteArray::fromHex("01000000"));
    bytes.insert(bytes.size() - 4, QByteArray::fromHex("a00f0000"));
    TMemoryStream bad(bytes);
    // Reading starts after the first 8 bytes and the name, which takes two bytes per character.
    bad.SetPosition(8 + 2 * v->GetName().size());
    auto* reader = Add<DSimpleVarNode>(QStringLiteral("reader"));
    try {
        reader->ReadIdBin(bad);
        FAIL();
    } catch (const KalvorinStreamReadException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Class ID \"4000\" is no argument at DVarNode.ReadIDBin (\"reader\")."));
    }
    // The rejected record leaves reader with no arguments.
    EXPECT_EQ(reader->ArgCount(), 0);
}

TEST_F(DVarNodeTest, IgnoreStatesFollowEveryChange)
{
    // A network over the variable through a proxy; its ignore state is kept
    // between questions and must follow each change below.
    TMeanNode network(nullptr);
    // The proxy bonds under an inner mean node, so v's ignore state must climb through that node
    // to reach network.
    auto* proxy = new DProxyNode(v, new TMeanNode(&network));
    EXPECT_FALSE(network.GetIgnore());
    v->SetIgnore(true);
    EXPECT_TRUE(network.GetIgnore());
    v->SetIgnore(false);
    EXPECT_FALSE(network.GetIgnore());
    v->SetConditionalIgnore(true);
    EXPECT_TRUE(network.GetIgnore());
    v->ForceValue(2.0);
    // A forced value counts as data, so conditional ignore lets go; clearing the value brings it
    // back.
    EXPECT_FALSE(network.GetIgnore()) << "a forced value counts as data";
    v->ClearValue();
    EXPECT_TRUE(network.GetIgnore());
    // Moving the proxy to a variable that is not ignored clears the network's ignore; with no
    // variable at all the proxy is ignored.
    proxy->SetItsBoss(Add<DSimpleVarNode>(QStringLiteral("w")));
    EXPECT_FALSE(network.GetIgnore());
    proxy->SetItsBoss(nullptr);
    EXPECT_TRUE(network.GetIgnore()) << "an orphan proxy is ignored";
}

TEST_F(DVarNodeTest, ABoundArgumentKeepsItsConstantAcrossSaveAndLoad)
{
    // As read from a stream: the item hangs under its argument and binds.
    auto* arg = new DCrispArgNode(v);
    // The item names the constant c1; the copy made below hangs it under arg.
    const DChoiceItem made(QStringLiteral("c1"), QString(), QString(), false, Op::LT, true);
    arg->AddOp(new DChoiceItem(made, arg));
    EXPECT_TRUE(kb->SetConstant(QStringLiteral("c1"), 2.1));
    auto* goal = Add<DGoalNode>(QStringLiteral("goal"));
    // A proxy is created under the goal's first child for v; with direct compare off it selects
    // arg.
    auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, goal->GetChild(0), v));
    holder->SetCompareDirectly(false);
    holder->AddArg(arg);
    EXPECT_EQ(arg->GetName(), QStringLiteral("< c1"));
    EXPECT_EQ(arg->GetOp(0)->AsString(), QStringLiteral("2.1")) << "the item reads its constant";

    TMemoryStream saved;
    kb->WriteBin(saved);
    // The whole knowledge base is saved and read back as a new one; the argument must keep the
    // constant's name and not just its value.
    saved.Rewind();
    const std::unique_ptr<DKnowledgeBase> loaded = DSession::OpenKnowledgeBaseFromStream(saved);
    auto* variable = static_cast<DSimpleVarNode*>(loaded->GetNamedObject(QStringLiteral("v")));
    auto* back = static_cast<DCrispArgNode*>(static_cast<const DVarNode*>(variable)->GetArg(0));
    EXPECT_EQ(back->GetName(), QStringLiteral("< c1"));
    EXPECT_EQ(back->GetOp(0)->ConstantName(), QStringLiteral("c1"));
    DChoiceItem one(1.0, QString(), QString(), Op::EQ);
    variable->SetValue(&one);
    variable->Evaluate();
    EXPECT_EQ(back->Evaluate(), 1) << "1 < 2.1";
    const DProxyNode* proxy = variable->GetProxy(0);
    ASSERT_EQ(proxy->ArgCount(), 1) << "the proxy still selects the argument";
    EXPECT_EQ(proxy->GetArg(0), back);
    TMemoryStream again;
    loaded->WriteBin(again);
    // Saving the loaded knowledge base gives the same bytes as the first save, so a round trip
    // loses nothing.
    EXPECT_EQ(again.Data(), saved.Data());
}

}  // namespace
