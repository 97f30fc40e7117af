/*
 * Builds the sample knowledge base of the runtime tests and the set-up and tear-down their
 * fixtures share. MakeSampleKb makes five topics, hangs score under outcome's network through a
 * fuzzy argument and smoker under health's through a crisp one, then groups both goals.
 * TRuntimeTest opens an engine session, registers English texts and puts itself in as dialog
 * handler, and its TearDown undoes these in reverse. TSampleModuleTest adds the knowledge base and
 * a module over it, and drops both before the session is finished.
 */
#include "tests/runtime/RuntimeTest.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DProxyNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvLocalization.h"

namespace {

// A holder of aVariable through anArgument, in aParent.
void hold(DSimpleVarNode* aVariable, DArgNode* anArgument, DNode* aParent)
{
    // The new holder goes into aParent, and with direct comparison switched off it carries
    // anArgument, which is attached only after.
    auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, aParent, aVariable));
    holder->SetCompareDirectly(false);
    holder->AddArg(anArgument);
}

}  // namespace

TSampleKb MakeSampleKb()
{
    TSampleKb sample;
    sample.kb = std::make_unique<DKnowledgeBase>();
    DKnowledgeBase* kb = sample.kb.get();
    sample.score = new DSimpleVarNode(kb, QStringLiteral("score"));
    sample.smoker = new DSimpleVarNode(kb, QStringLiteral("smoker"));
    sample.name = new DSimpleVarNode(kb, QStringLiteral("name"));
    sample.outcome = new DGoalNode(kb, QStringLiteral("outcome"));
    sample.health = new DGoalNode(kb, QStringLiteral("health"));
    for (DBossNode* topic : std::initializer_list<DBossNode*>{sample.score, sample.smoker, sample.name, sample.outcome,
                                                              sample.health})
        kb->AddTopic(topic);

    auto* scale = new DFuzzyArgNode(sample.score);
    // Points 0 and 100 map onto -1 and 1, so score 75 lands on 0.5 and score 50 on 0; the ranges
    // test of the runtime items relies on this.
    scale->SetPoints({QStringLiteral("0"), QStringLiteral("100")}, {QStringLiteral("-1"), QStringLiteral("1")});
    hold(sample.score, scale, sample.outcome->itsNetwork());
    auto* yes = new DCrispArgNode(sample.smoker);
    // health holds when smoker equals the word "yes".
    yes->AddOp(new DChoiceItem(QStringLiteral("yes"), QString(), QString(), false, KV_ArgumentOperators::EQ, false));
    hold(sample.smoker, yes, sample.health->itsNetwork());

    DBossNodeList both(false);
    both.Add(sample.outcome);
    both.Add(sample.health);
    sample.goals = kb->CreateGroup(QStringLiteral("goals"), both, true, false);
    return sample;
}

// Each overload builds an equal-to choice item on the stack and hands SetValue its address.
void Answer(DSimpleVarNode* aVariable, double aValue)
{
    const DChoiceItem item(aValue, QString(), QString(), KV_ArgumentOperators::EQ);
    aVariable->SetValue(&item);
}

void Answer(DSimpleVarNode* aVariable, const QString& aValue)
{
    const DChoiceItem item(aValue, QString(), QString(), false, KV_ArgumentOperators::EQ, false);
    aVariable->SetValue(&item);
}

void TRuntimeTest::SetUp()
{
    // The session is opened before the runtime registers with it.
    DSession::Init();
    TKvRuntimeModule::RegisterWithSession();
    // Registers only the base texts; derived fixtures call AddEnglishTexts again with their own.
    AddEnglishTexts({});
    t::SetLanguage(QStringLiteral("en"));
    // The handler in place before is kept so that TearDown can put it back.
    fPreviousHandler = TZorvDialogs::SetHandler(this);
}

void TRuntimeTest::AddEnglishTexts(const QHash<QString, QString>& someTexts)
{
    QHash<QString, QString> texts{
        {QStringLiteral("msgValueMustBeGE"), QStringLiteral("at least %s")},
        {QStringLiteral("msgValueMustBeGT"), QStringLiteral("above %s")},
        {QStringLiteral("msgValueMustBeLE"), QStringLiteral("at most %s")},
        {QStringLiteral("msgValueMustBeLT"), QStringLiteral("below %s")},
        {QStringLiteral("msgTopicRequiresBooleanInput"), QStringLiteral("%s takes yes or no")},
        {QStringLiteral("msgTopicRequiresIntegerInput"), QStringLiteral("%s takes a whole number")},
        {QStringLiteral("msgTopicRequiresNumericInput"), QStringLiteral("%s takes a number")},
        {QStringLiteral("strIgnore"), QStringLiteral("Ignore")},
        {QStringLiteral("strHome"), QStringLiteral("Home")},
        {QStringLiteral("strExternalInfo"), QStringLiteral("External info")},
        {QStringLiteral("strMoreInfo"), QStringLiteral("More info")},
        {QStringLiteral("strInvalid"), QStringLiteral("invalid")},
        {QStringLiteral("strData"), QStringLiteral("Data")},
        {QStringLiteral("msgCouldNotConnectToDb"), QStringLiteral("No table %s")},
        {QStringLiteral("strNoCurrentPageAvailable"), QStringLiteral("No page")},
    };
    // QHash::insert overwrites keys already present, so someTexts win: with the script fixture's
    // texts, msgCouldNotConnectToDb reads "cannot reach %s" instead of "No table %s".
    texts.insert(someTexts);
    t::RegisterLanguage(QStringLiteral("en"), texts);
}

void TRuntimeTest::TearDown()
{
    // Reverse of SetUp: the dialog handler first, then the texts, and the session last.
    TZorvDialogs::SetHandler(fPreviousHandler);
    t::Reset();
    DSession::Finish();
}

quint8 TRuntimeTest::MessageDlg(TMsgDlgType aDlgType, const QString& aMsg, quint16, quint8, qint32)
{
    // aDlgType indexes this array directly, so its order has to follow the values of TMsgDlgType.
    static const char* const kinds[] = {"warning", "error", "information", "confirmation"};
    messages << QString::fromLatin1(kinds[aDlgType]) + QStringLiteral(": ") + aMsg;
    // Every dialog gets the same answer, whatever buttons it offers; a test sets answer before the
    // call that asks.
    return answer;
}

void TSampleModuleTest::SetUp()
{
    TRuntimeTest::SetUp();
    sample = MakeSampleKb();
    module = std::make_unique<TKvRuntimeModule>(sample.kb.get());
}

void TSampleModuleTest::TearDown()
{
    // The module was built over sample.kb, so it goes first, and both go before the base TearDown
    // finishes the session.
    module.reset();
    sample.kb.reset();
    TRuntimeTest::TearDown();
}
