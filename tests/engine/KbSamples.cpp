/*
 * Builds the sample knowledge base that the stream tests save and read back, and returns its saved
 * bytes. MakeEveryKindKB names and documents the base, then calls age, colour, score and networks
 * in that order. The order matters because each later builder takes topics made by earlier ones:
 * score reads Age through a proxy, and networks points proxies at all three. make creates each
 * node under the parent it is given, so every tree is built top-down in call order.
 */
#include "tests/engine/KbSamples.h"

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"

const QList<qint32> kEveryKind = {
    kvGROUP, kvGOAL,  kvCVAR,     kvSVAR,   kvFCURVE, kvGOALH, kvGROUPH, kvSWITCH,  kvVARH, kvCARG,
    kvFARG,  kvCOORPAIR, kvAND,   kvNOT,    kvNULL,   kvOR,    kvSOR,    kvXOR,     kvUNION, kvLT,
    kvLE,    kvEQUALS, kvGE,      kvGT,     kvNOTEQUALS, kvADD, kvDIV,   kvEQUATION, kvIF,  kvMULT,
    kvSUB,   kvNULLCALC, kvFUNC,  kvE,      kvERROR,  kvFALSE, kvK,      kvPI,      kvTRUE, kvUNDETERMINED,
};

namespace {

// aBoss names the topic that a proxy kind refers to: Age for kvVARH, Healthy for kvGOALH, Outcome
// for kvGROUPH, score for kvFCURVE and colour for kvSWITCH. Other kinds leave it null.
DNode* make(qint32 aClassID, DNode* aParent, DBossNode* aBoss = nullptr)
{
    return TCreateNode::CreateNode(aClassID, aParent, aBoss);
}

// Index 0 is the first argument made for the variable: the 18-to-120 crisp argument for Age, and
// the red argument for colour.
DArgNode* firstArg(const DVarNode* aVar)
{
    return aVar->GetArg(0);
}

template <typename T>
T* addTopic(DKnowledgeBase& aKB, const QString& aName)
{
    // The topic is built knowing its base and its name, then registered. Returning the typed
    // pointer lets callers set fields that the base class lacks.
    auto* topic = new T(&aKB, aName);
    aKB.AddTopic(topic);
    return topic;
}

void translate(TZorvTranslatedString& aText, const QString& aDefault, const QString& aGerman, const QString& aFrench)
{
    aText.SetOriginal(aDefault);
    aText.SetTranslation(QStringLiteral("de"), aGerman);
    aText.SetTranslation(QStringLiteral("fr"), aFrench);
}

void document(DDocuObject& anObject, const QString& aKey, qint32 aFlags)
{
    // For the key About the body is {\rtf1 \b About\b0}, so each document's formatted body differs
    // by key.
    TMemoryStream rtf(QByteArray("{\\rtf1 \\b ") + aKey.toUtf8() + "\\b0}");
    // Only the default-language entry gets the formatted body and the flags; the German and French
    // entries carry plain text only.
    anObject.SetDoc(aKey, QString(), QStringLiteral("Text of ") + aKey, QString(), &rtf, aFlags)->SetFlags(aFlags);
    anObject.SetDoc(aKey, QStringLiteral("Titel"), QStringLiteral("Text auf Deutsch"), QStringLiteral("de"));
    // The French title holds accented letters, so text outside ASCII goes through the stream.
    anObject.SetDoc(aKey, QStringLiteral("Titre \u00E9t\u00E9"), QStringLiteral("Texte"), QStringLiteral("fr"));
}

DSimpleVarNode* age(DKnowledgeBase& aKB)
{
    auto* v = addTopic<DSimpleVarNode>(aKB, QStringLiteral("Age"));
    translate(v->DisplayName(), QStringLiteral("Age in years"), QStringLiteral("Alter"), QStringLiteral("\u00C2ge"));
    translate(v->Units(), QStringLiteral("years"), QStringLiteral("Jahre"), QStringLiteral("ans"));
    v->SetHint(QStringLiteral("How old?"));
    v->SetRepositoryID(QStringLiteral("repo-17"));
    // The three choices use the number, string and boolean constructors, one each.
    v->AddChoice(new DChoiceItem(18.0, 0.5, QStringLiteral("adult"), QString(), KV_ArgumentOperators::EQ));
    auto* young = new DChoiceItem(QStringLiteral("young"), QStringLiteral("hint"), QStringLiteral("ref"), false,
                                  KV_ArgumentOperators::EQ, false);
    translate(young->Choice(), QStringLiteral("young"), QStringLiteral("jung"), QStringLiteral("jeune"));
    v->AddChoice(young);
    v->AddChoice(new DChoiceItem(true, QStringLiteral("yes"), QString(), QString(), KV_ArgumentOperators::EQ));

    // This crisp argument covers 18 up to but not including 120, through a GE operand and an LT
    // operand.
    auto* adult = static_cast<DCrispArgNode*>(make(kvCARG, v));
    adult->AddOp(new DChoiceItem(18.0, QString(), QString(), KV_ArgumentOperators::GE));
    adult->AddOp(new DChoiceItem(120.0, QString(), QString(), KV_ArgumentOperators::LT));
    auto* old = static_cast<DFuzzyArgNode*>(make(kvFARG, v));
    old->SetName(QStringLiteral("old"));
    // Fuzzy points are given as text: 40 is a number, while limit names the constant that
    // MakeEveryKindKB sets last.
    old->SetPoints({QStringLiteral("40"), QStringLiteral("limit")}, {QStringLiteral("-1"), QStringLiteral("1")});
    return v;
}

DSimpleVarNode* colour(DKnowledgeBase& aKB)
{
    auto* v = addTopic<DSimpleVarNode>(aKB, QStringLiteral("colour"));
    v->AddChoice(new DChoiceItem(QStringLiteral("red"), QString(), QString(), true, KV_ArgumentOperators::EQ, false));
    auto* red = static_cast<DCrispArgNode*>(make(kvCARG, v));
    red->AddOp(new DChoiceItem(QStringLiteral("red"), QString(), QString(), false, KV_ArgumentOperators::EQ, false));
    v->SetConditionalIgnore(true);
    return v;
}

// score = limit + Age + e * pi + abs(true - false) + if(...) + ...
DCalcedVarNode* score(DKnowledgeBase& aKB, DSimpleVarNode* anAge)
{
    auto* score = addTopic<DCalcedVarNode>(aKB, QStringLiteral("score"));
    // The sum is the equation's root, and each term below is made as its child, in the order of
    // the formula above.
    DNode* sum = make(kvADD, score->Equation());
    new DKNode(QStringLiteral("limit"), sum);
    make(kvVARH, sum, anAge);
    DNode* product = make(kvMULT, sum);
    make(kvE, product);
    make(kvPI, product);
    DNode* absolute = make(kvABS, sum);
    DNode* difference = make(kvSUB, absolute);
    make(kvTRUE, difference);
    make(kvFALSE, difference);
    // The IF gets three children in order: the test Age > 30, an undetermined value, and the error
    // divided by max(true, pi).
    DNode* choice = make(kvIF, sum);
    DNode* test = make(kvGT, choice);
    make(kvVARH, test, anAge);
    new DKNode(QStringLiteral("30"), test);
    make(kvUNDETERMINED, choice);
    DNode* quotient = make(kvDIV, choice);
    make(kvERROR, quotient);
    DNode* largest = make(kvMAX, quotient);
    make(kvTRUE, largest);
    make(kvPI, largest);
    make(kvNULLCALC, sum);
    document(*score, QStringLiteral("Formula"), 0);
    return score;
}

void networks(DKnowledgeBase& aKB, DSimpleVarNode* anAge, DSimpleVarNode* aColour, DCalcedVarNode* aScore)
{
    auto* healthy = addTopic<DGoalNode>(aKB, QStringLiteral("Healthy"));
    // Healthy's network root gets an AND over a weighted Age proxy, NOT(XOR(colour, SOR)), a
    // UNION, a NULL and six comparisons of score with limit.
    DNode* all = make(kvAND, healthy->itsNetwork());
    auto* adultProxy = static_cast<DProxyNode*>(make(kvVARH, all, anAge));
    adultProxy->SetCompareDirectly(false);
    adultProxy->AddArg(firstArg(anAge));
    adultProxy->SetWeight(2.5);
    // make returns the node it creates, so the XOR is made under the NOT, which sits under the
    // AND.
    DNode* either = make(kvXOR, make(kvNOT, all));
    make(kvVARH, either, aColour);
    make(kvSOR, either);
    make(kvUNION, all);
    make(kvNULL, all);
    for (const qint32 comparison : {kvLT, kvLE, kvEQUALS, kvGE, kvGT, kvNOTEQUALS}) {
        DNode* compare = make(comparison, all);
        make(kvVARH, compare, aScore);
        new DKNode(QStringLiteral("limit"), compare);
    }
    // The curve is a second child of the network root, beside the AND. Its points (0, -1) and (10,
    // 1) become coordinate pairs whose numbers are written as text, e.g. "-1".
    DNode* curve = make(kvFCURVE, healthy->itsNetwork(), aScore);
    for (const auto& [x, y] : {std::pair{0.0, -1.0}, std::pair{10.0, 1.0}}) {
        DNode* point = make(kvCOORPAIR, curve);
        new DKNode(QString::number(x), point);
        new DKNode(QString::number(y), point);
    }
    document(*healthy, QStringLiteral("Why"), 1);
    healthy->SetRequired(true);

    auto* risky = addTopic<DGoalNode>(aKB, QStringLiteral("risky"));
    // risky refers to Healthy through a goal proxy, and switches on colour's red argument with
    // true and false branches.
    make(kvGOALH, risky->itsNetwork(), healthy);
    DNode* byColour = make(kvSWITCH, risky->itsNetwork(), aColour);
    static_cast<DProxyNode*>(byColour)->AddArg(firstArg(aColour));
    make(kvTRUE, byColour);
    make(kvFALSE, byColour);

    DBossNodeList members(false);
    members.Add(healthy);
    members.Add(risky);
    // The group is made from the list after both goals are topics. It is then added as a topic
    // itself, so that Summary's group proxy can point at it.
    auto* outcome = new DGoalGroupNode(&aKB, QStringLiteral("Outcome"), members, false);
    aKB.AddTopic(outcome);
    auto* summary = addTopic<DGoalNode>(aKB, QStringLiteral("Summary"));
    make(kvGROUPH, summary->itsNetwork(), outcome)->SetWeight(0.75);
}

}  // namespace

std::unique_ptr<DKnowledgeBase> MakeEveryKindKB()
{
    // Topics are added in dependency order. The limit constant is set last, after the nodes that
    // name it.
    auto kb = std::make_unique<DKnowledgeBase>();
    kb->SetName(QStringLiteral("Every kind"));
    translate(kb->DisplayName(), QStringLiteral("Every kind"), QStringLiteral("Jede Art"), QStringLiteral("Chaque sorte"));
    document(*kb, QStringLiteral("About"), 0);
    // The base gets two more documents and its meta data gets one, with flags 0, 2 and 1.
    document(*kb, QStringLiteral("Private notes"), 2);
    document(kb->Meta(), QStringLiteral("Build"), 1);
    kb->SetHyperlink(QStringLiteral("https://example.org/kb"));
    DSimpleVarNode* a = age(*kb);
    DSimpleVarNode* c = colour(*kb);
    DCalcedVarNode* s = score(*kb, a);
    networks(*kb, a, c, s);
    kb->SetConstant(QStringLiteral("limit"), 65.5);
    return kb;
}

QByteArray SavedStream(DKnowledgeBase& aKB)
{
    // The memory stream is fresh, so Data returns exactly the bytes that WriteBin wrote.
    TMemoryStream stream;
    aKB.WriteBin(stream);
    return stream.Data();
}
