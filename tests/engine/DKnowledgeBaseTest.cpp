/*
 * Tests of the knowledge base's bookkeeping, each run against the fixture's `kb`. They check
 * registration with `DSession`, the refusal of clashing names or ids, and renaming under
 * case-insensitive lookup. They also cover the split between data dirt and structure dirt, the
 * removal and freeing of topics with proxies tied to them, renaming on a language switch, and the
 * name and value orders of topic lists.
 */
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "tests/engine/EngineTest.h"
#include "tests/engine/TestNodes.h"

namespace {

class DKnowledgeBaseTest : public TKnowledgeBaseTest {
protected:
    // Wraps the fixture's `Add`; the variable lands in `kb`, as the `VarCount` checks below show.
    DSimpleVarNode* AddVar(const char* aName) { return Add<DSimpleVarNode>(QString::fromUtf8(aName)); }
};

TEST_F(DKnowledgeBaseTest, ItRegistersWithTheSessionForItsLifetime)
{
    // The fixture's knowledge base is the only one registered with the session.
    EXPECT_EQ(DSession::KbCount(), 1);
    EXPECT_EQ(DSession::GetKB(0), kb);
    EXPECT_EQ(DSession::gLastDirt, 1u);
    auto* second = new DKnowledgeBase();
    EXPECT_EQ(DSession::KbCount(), 2);
    DSession::RemoveKB(second);
    EXPECT_EQ(DSession::KbCount(), 1) << "removing frees it";
    // Taking `kb` out of the list by hand shows that `RemoveKB` ignores a knowledge base it does
    // not hold.
    DSession::fKnowledgeBases.Extract(kb);
    DSession::RemoveKB(kb);
    EXPECT_EQ(DSession::KbCount(), 0) << "a knowledge base not in the list is left alone";
    // Puts `kb` back, so the session again lists the fixture's knowledge base as at the start.
    DSession::AddKB(kb);
}

TEST_F(DKnowledgeBaseTest, NamesAreUniqueWithoutCase)
{
    AddVar("Alpha");
    // "ALPHA" differs from "Alpha" only in case, so it counts as the same name.
    auto* twin = new DSimpleVarNode(kb, QStringLiteral("ALPHA"));
    EXPECT_FALSE(kb->AddTopic(twin));
    auto* nameless = new DSimpleVarNode(kb, QString());
    EXPECT_FALSE(kb->AddTopic(nameless));
    EXPECT_EQ(kb->VarCount(), 1);
    // Refused topics stay with the test, which frees them itself.
    twin->Free();
    nameless->Free();

    auto* sameId = new DSimpleVarNode(kb, QStringLiteral("beta"));
    // Id 1 is already in use, so this topic is refused even though its name is new.
    sameId->SetID(1);
    EXPECT_FALSE(kb->AddTopic(sameId)) << "a used id is refused before anything changes";
    EXPECT_EQ(kb->VarCount(), 1);
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("beta")), nullptr);
    sameId->Free();
}

TEST_F(DKnowledgeBaseTest, RenamingKeepsTheListsSortedAndTheDictionaryWhole)
{
    DSimpleVarNode* b = AddVar("b");
    DSimpleVarNode* c = AddVar("c");
    AddVar("d");
    // The old key goes and the new one is found without regard to case.
    c->SetName(QStringLiteral("a"));
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("A")), c);
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("c")), nullptr);
    DBossNodeList all(false);
    kb->CollectTopics(all);
    EXPECT_EQ(all.Count(), 3);

    // "D" matches the existing "d" without case, so the rename throws. The name and the dictionary
    // entry stay as they were.
    EXPECT_THROW(b->SetName(QStringLiteral("D")), Exception);
    EXPECT_EQ(b->GetName(), QStringLiteral("b"));
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("b")), b);
    EXPECT_NE(kb->GetNamedObject(QStringLiteral("d")), nullptr);
}

// The kind lists fold only a-z; a rename that changes only the case of other
// letters keeps the name's key but moves the topic in its list.
TEST_F(DKnowledgeBaseTest, ACaseOnlyRenameOfOtherLettersResorts)
{
    DSimpleVarNode* apples = AddVar("Äpfel");
    DSimpleVarNode* oil = AddVar("Öl");
    // Code points order these as Ä (U+00C4) < Ö (U+00D6) < ä (U+00E4), so lower-casing moves
    // "äpfel" behind "Öl".
    apples->SetName(QStringLiteral("äpfel"));
    ASSERT_EQ(kb->VarCount(), 2);
    EXPECT_EQ(kb->GetVar(0), oil);
    EXPECT_EQ(kb->GetVar(1), apples);
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("ÄPFEL")), apples);
    // Ø (U+00D8) falls between Ö and ä, so "Ølie" goes to index 1.
    DSimpleVarNode* later = AddVar("Ølie");
    EXPECT_EQ(kb->GetVar(1), later) << "later topics land in order, and a save writes this order";
}

TEST_F(DKnowledgeBaseTest, DirtFlagsSplitDataFromStructure)
{
    DSimpleVarNode* v = AddVar("v");
    kb->SetDirty(false);
    kb->DirtyData(false);
    // Ignoring a variable marks only the data as dirty, not the structure.
    v->SetIgnore(true);
    EXPECT_TRUE(kb->HasDirtyData());
    EXPECT_FALSE(kb->IsDirty());
    // While reading, a flag change leaves the structure clean.
    DSession::gReading = true;
    v->SetRequired(true);
    DSession::gReading = false;
    EXPECT_FALSE(kb->IsDirty());
    EXPECT_FALSE(kb->SetConstant(QStringLiteral("unknown"), 1));
    EXPECT_TRUE(kb->IsDirty()) << "even an unknown constant marks the knowledge base";
}

TEST_F(DKnowledgeBaseTest, RemovingATopicFreesItAndLeavesItsNeighbours)
{
    DSimpleVarNode* v = AddVar("v");
    auto* goal = new TMeanTopic(kb, QStringLiteral("goal"));
    kb->AddTopic(goal);
    // The proxy shows `v` inside the goal's network, so `v` has one proxy.
    auto* proxy = new DProxyNode(v, new TMeanNode(goal));
    EXPECT_EQ(v->ProxyCount(), 1);
    EXPECT_TRUE(kb->RemoveTopic(v));
    // Removal detaches the proxy from its boss and leaves it ignored in the network.
    EXPECT_EQ(proxy->ItsBoss(), nullptr) << "the proxy is cut loose";
    EXPECT_EQ(kb->VarCount(), 0);
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("v")), nullptr);
    EXPECT_TRUE(proxy->GetIgnore());
}

TEST_F(DKnowledgeBaseTest, FreeingCutsEveryTieFirst)
{
    DSimpleVarNode* v = AddVar("v");
    DSimpleVarNode* w = AddVar("w");
    auto* goal = new TMeanTopic(kb, QStringLiteral("goal"));
    kb->AddTopic(goal);
    auto* network = new TMeanNode(goal);
    // Ties run both ways: proxies on `v` and `w` in the network, plus direct bonds from the
    // network to `w` and from the goal to `v`.
    new DProxyNode(v, network);
    new DProxyNode(w, network);
    network->Bond(w);
    goal->Bond(v);
    kb->SetTrackChanges(true);
    // The fixture frees the knowledge base; the sanitizers watch the order.
}

TEST_F(DKnowledgeBaseTest, LanguageSwitchesRenameEveryTopic)
{
    DSimpleVarNode* v = AddVar("v");
    kb->SetTrackChanges(true);
    // A language switch records a name change and a docs change for each topic, yet lookup under
    // "v" still finds `v`.
    DSession::SetCurrentLangCode(QStringLiteral("de"));
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_name, v));
    EXPECT_TRUE(DSession::HasChange(KV_ChangeType::changed_docs, v));
    EXPECT_EQ(kb->GetNamedObject(QStringLiteral("v")), v);
}

TEST_F(DKnowledgeBaseTest, TopicListsSortByNameAndByValue)
{
    DBossNodeList list(false);
    for (const char* name : {"beta", "Alpha", "alpha2", "A_b", "Ab"}) {
        auto* t = new TMeanTopic(kb, QString::fromUtf8(name));
        kb->AddTopic(t);
        list.Add(t);
    }
    list.SortOnNameAscending();
    QStringList names;
    for (const DBossNode* t : list)
        names << t->GetName();
    // Only a-z fold, to upper case, so "_" sorts after every letter.
    EXPECT_EQ(names, (QStringList{"Ab", "Alpha", "alpha2", "A_b", "beta"}));

    // The values follow the sorted names: Ab 0.2, Alpha 0.9, alpha2 -0.5, A_b ERROR_FLAG, beta
    // 0.4.
    const double values[] = {0.2, 0.9, -0.5, ERROR_FLAG, 0.4};
    for (int i = 0; i < list.Count(); ++i)
        list[i]->ForceValue(values[i]);
    // Ascending puts the ERROR_FLAG topic first, 0.9 next and -0.5 last. Descending puts -0.5
    // first and ERROR_FLAG last.
    list.SortOnValueAscending();
    EXPECT_EQ(list[0]->Value(), ERROR_FLAG);
    EXPECT_EQ(list[1]->Value(), 0.9);
    EXPECT_EQ(list[4]->Value(), -0.5);
    list.SortOnValueDescending();
    EXPECT_EQ(list[0]->Value(), -0.5);
    EXPECT_EQ(list[4]->Value(), ERROR_FLAG);
}

}  // namespace
