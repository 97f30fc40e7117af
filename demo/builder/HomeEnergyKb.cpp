/*
 * Builds the home energy knowledge base in memory. TKbBuilder registers each new topic, refuses a
 * name used twice, and attaches the topic's display name, hint, units and document in every
 * language from TKbTexts. BuildHomeEnergyKb sets the base's name, hyperlink and constants, then
 * creates the questions, two ratio and two sum calculations, five area goals, an overall goal over
 * four of them, and a goal group that picks a first step. Goal networks are trees of engine nodes,
 * each created as the last child of its parent. Each leaf tests an answer through an argument or
 * holds another topic. Crisp choice arguments are cached per question and key, so networks share
 * them.
 */
#include "demo/builder/HomeEnergyKb.h"

#include "demo/builder/DemoErrors.h"
#include "demo/builder/KbTexts.h"
#include "demo/builder/RtfText.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DProxyNode.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ArgNodes.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_CreateNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvStream.h"

#include <QHash>
#include <QList>

namespace {

// Section of kb/<lang>.ini holding the base's own name and document.
const QString kKnowledgeBaseSection = "knowledge base";
// Yes/no wording shared by every YesNo question, so choice.yes and choice.no are written once
// while hints stay per question.
const QString kSharedChoicesSection = "choices";

// A choice of a text question: its key in kb/<lang>.ini and the id pattern of
// its pictures (empty for none).
struct TChoice {
    QString key;
    QString pictures;
};

// A point of a fuzzy argument or curve; each coordinate is a number or the
// name of a constant.
struct TPoint {
    QString x;
    QString y;
};

// True at aTrueAt, undetermined at aMiddle, false at aFalseAt, straight in
// between and level beyond.
QList<TPoint> RampPoints(int aTrueAt, int aMiddle, int aFalseAt)
{
    // RampPoints(24, 10, 0) gives (24, 1), (10, 0), (0, -1): 24 or more is fully true, 0 fully
    // false, and 17 is 0.5. The x values may fall as well as rise.
    return {{QString::number(aTrueAt), "1"},
            {QString::number(aMiddle), "0"},
            {QString::number(aFalseAt), "-1"}};
}

// What a choice counts for: its key, and a value (a number, a constant's
// name, "true", "false" or "undetermined").
using TChoiceValues = QList<QPair<QString, QString>>;

class TKbBuilder {
public:
    // Holds only references, so the knowledge base and the texts must outlive the builder.
    TKbBuilder(DKnowledgeBase& aKB, const TKbTexts& aTexts) : fKB(aKB), fTexts(aTexts) {}

    void Describe(const QString& aHyperlink, const QList<QPair<QString, double>>& someConstants);

    // Topics
    DSimpleVarNode* Numbers(const QString& aName, const QList<int>& someValues);
    DSimpleVarNode* Choices(const QString& aName, const QList<TChoice>& someChoices);
    DSimpleVarNode* YesNo(const QString& aName);
    DCalcedVarNode* Calculation(const QString& aName);
    DGoalNode* Goal(const QString& aName);
    void Group(const QString& aName, const QList<DGoalNode*>& someMembers);

    // Arguments of a data topic
    DArgNode* Fuzzy(DSimpleVarNode* aVar, const QString& aName, const QList<TPoint>& somePoints);
    DArgNode* AtLeast(DSimpleVarNode* aVar, int aValue);
    // The argument that the answer is the choice of aKey ("yes" or "no" for a yes/no question).
    DArgNode* Is(DSimpleVarNode* aVar, const QString& aKey);

    // Network pieces, each made as the last child of aParent.
    DNode* Node(qint32 aClassID, DNode* aParent, double aWeight = 1);
    DNode* Evidence(DNode* aParent, DSimpleVarNode* aVar, DArgNode* anArg, double aWeight = 1);
    // Evidence that follows the answer along a ramp (RampPoints), through a
    // fuzzy argument of that name.
    DNode* Ramp(DNode* aParent, DSimpleVarNode* aVar, const QString& anArgName, int aTrueAt, int aMiddle, int aFalseAt,
                double aWeight = 1);
    // A switch over the answer: each listed choice counts as its value, any
    // other answer (or none) as aDefault.
    DNode* Weigh(DNode* aParent, DSimpleVarNode* aVar, const TChoiceValues& someValues, double aWeight = 1,
                 const QString& aDefault = "undetermined");
    DNode* Curve(DNode* aParent, DBossNode* aTopic, const QList<TPoint>& somePoints, double aWeight = 1);
    // A goal inside another goal's network, or a variable's value inside a calculation.
    DNode* Holder(DNode* aParent, DBossNode* aTopic, double aWeight = 1);
    DNode* Value(DNode* aParent, const QString& aValue);

private:
    template <typename T>
    T* Add(T* aTopic);
    // The document of aSection (doc.title, doc.text) in every language.
    void Document(DDocuObject& anObject, const QString& aSection);
    DChoiceItem* TranslatedChoice(DChoiceItem* aChoice, const QString& aSection, const QString& aKey);
    QStringList Labels(const QString& aSection, const QString& aKey) const;
    void CheckDistinct(const QString& aName, const QList<TChoice>& someChoices) const;

    DKnowledgeBase& fKB;
    const TKbTexts& fTexts;
    // One argument per condition, however many networks ask it.
    QHash<QPair<DSimpleVarNode*, QString>, DArgNode*> fChoiceArgs;
};

void TKbBuilder::Describe(const QString& aHyperlink, const QList<QPair<QString, double>>& someConstants)
{
    fKB.SetName(fTexts.Original(kKnowledgeBaseSection, "display"));
    fTexts.Translate(fKB.DisplayName(), kKnowledgeBaseSection, "display");
    fKB.SetHyperlink(aHyperlink);
    Document(fKB, kKnowledgeBaseSection);
    // Each constant is declared and then given its value. These names are what TPoint coordinates
    // and Weigh values may refer to.
    for (const auto& [name, value] : someConstants) {
        fKB.AddConstant(name);
        fKB.SetConstant(name, value);
    }
}

template <typename T>
T* TKbBuilder::Add(T* aTopic)
{
    // Only a refused topic is deleted here. Its name is copied first, since aTopic is gone after
    // the delete.
    if (!fKB.AddTopic(aTopic)) {
        const QString name = aTopic->GetName();
        delete aTopic;
        throw EDemoContentError(QStringLiteral("The topic name \"%1\" is used twice").arg(name));
    }
    // A topic's texts live in the ini section named after the topic. Display name and hint are
    // read for every topic, units and document only when the section has them.
    const QString section = aTopic->GetName();
    fTexts.Translate(aTopic->DisplayName(), section, "display");
    fTexts.Translate(aTopic->Hint(), section, "hint");
    if (fTexts.Has(section, "units"))
        fTexts.Translate(aTopic->Units(), section, "units");
    if (fTexts.Has(section, "doc.title"))
        Document(*aTopic, section);
    return aTopic;
}

void TKbBuilder::Document(DDocuObject& anObject, const QString& aSection)
{
    // Wraps the converted text as a minimal RTF document in code page 1252.
    const auto rtf = [](const QString& aText) {
        return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0 ") + RtfText(aText) + '}';
    };
    const QString key = fTexts.Original(aSection, "doc.title");
    const QString text = fTexts.Original(aSection, "doc.text");
    // The original document is stored with an empty language, then once for each translated
    // language. Every version shares the original title as its key.
    TMemoryStream original(rtf(text));
    anObject.SetDoc(key, key, text, QString(), &original);
    for (const QString& lang : fTexts.Languages()) {
        const QString translated = fTexts.Translation(lang, aSection, "doc.text");
        // Each stream lives only through its own iteration of the loop.
        TMemoryStream version(rtf(translated));
        anObject.SetDoc(key, fTexts.Translation(lang, aSection, "doc.title"), translated, lang, &version);
    }
}

DChoiceItem* TKbBuilder::TranslatedChoice(DChoiceItem* aChoice, const QString& aSection, const QString& aKey)
{
    // Choice hints are optional and sit under hint.<key>, such as hint.gas, or hint.120 for the
    // number choice 120.
    const QString hintKey = "hint." + aKey;
    if (fTexts.Has(aSection, hintKey))
        fTexts.Translate(aChoice->Hint(), aSection, hintKey);
    return aChoice;
}

DSimpleVarNode* TKbBuilder::Numbers(const QString& aName, const QList<int>& someValues)
{
    auto* topic = Add(new DSimpleVarNode(&fKB, aName));
    for (const int value : someValues) {
        // A number choice carries only its value and the EQ operator. Its hint key is the number
        // as text.
        auto* item = new DChoiceItem(double(value), QString(), QString(), KV_ArgumentOperators::EQ);
        topic->AddChoice(TranslatedChoice(item, aName, QString::number(value)));
    }
    return topic;
}

DSimpleVarNode* TKbBuilder::Choices(const QString& aName, const QList<TChoice>& someChoices)
{
    // Checked before the topic is added, so a clash fails before the name is registered.
    CheckDistinct(aName, someChoices);
    auto* topic = Add(new DSimpleVarNode(&fKB, aName));
    for (const TChoice& choice : someChoices) {
        const QString textKey = "choice." + choice.key;
        // The original wording becomes the choice's text, and its translations are attached to it
        // next.
        auto* item = new DChoiceItem(fTexts.Original(aName, textKey), QString(), choice.pictures, false,
                                     KV_ArgumentOperators::EQ, false);
        fTexts.Translate(item->Choice(), aName, textKey);
        topic->AddChoice(TranslatedChoice(item, aName, choice.key));
    }
    return topic;
}

DSimpleVarNode* TKbBuilder::YesNo(const QString& aName)
{
    auto* topic = Add(new DSimpleVarNode(&fKB, aName));
    // Yes is added before no.
    for (const bool yes : {true, false}) {
        const QString key = yes ? "yes" : "no";
        const QString textKey = "choice." + key;
        auto* item = new DChoiceItem(yes, fTexts.Original(kSharedChoicesSection, textKey), QString(), QString(),
                                     KV_ArgumentOperators::EQ);
        fTexts.Translate(item->Choice(), kSharedChoicesSection, textKey);
        topic->AddChoice(TranslatedChoice(item, aName, key));
    }
    return topic;
}

DCalcedVarNode* TKbBuilder::Calculation(const QString& aName)
{
    return Add(new DCalcedVarNode(&fKB, aName));
}

DGoalNode* TKbBuilder::Goal(const QString& aName)
{
    return Add(new DGoalNode(&fKB, aName));
}

void TKbBuilder::Group(const QString& aName, const QList<DGoalNode*>& someMembers)
{
    DBossNodeList members(false);
    for (DGoalNode* member : someMembers)
        members.Add(member);
    // The group is added like any topic, so its name must be new and its texts come from its own
    // section.
    Add(new DGoalGroupNode(&fKB, aName, members, true));
}

// A text answer is matched against the choice's words in every language, so
// an answer given in one language still counts after a switch to another.
// The argument's own text is one list of all of them: its name stays the same
// whatever the current language, which a saved proxy needs to find it again.
QStringList TKbBuilder::Labels(const QString& aSection, const QString& aKey) const
{
    const QString textKey = "choice." + aKey;
    // The original comes first, then one label per language in the order Languages() returns.
    QStringList labels{fTexts.Original(aSection, textKey)};
    for (const QString& lang : fTexts.Languages())
        labels << fTexts.Translation(lang, aSection, textKey);
    return labels;
}

// "is in" finds an answer inside the list of words, so no choice's words may
// be part of another choice's.
void TKbBuilder::CheckDistinct(const QString& aName, const QList<TChoice>& someChoices) const
{
    for (const TChoice& choice : someChoices) {
        for (const TChoice& other : someChoices) {
            // Choices are compared by key, so two entries with the same key are never checked
            // against each other.
            if (choice.key == other.key)
                continue;
            // Lower-cased and joined with '|', so the test is a case-insensitive substring search.
            // Wordings "full" and "partial" pass, but "double" clashes with another choice worded
            // "double glazing".
            const QString others = Labels(aName, other.key).join(u'|').toLower();
            for (const QString& label : Labels(aName, choice.key)) {
                if (others.contains(label.toLower()))
                    throw EDemoContentError(QStringLiteral("[%1] the words \"%2\" of choice %3 also occur in choice %4")
                                                .arg(aName, label, choice.key, other.key));
            }
        }
    }
}

DArgNode* TKbBuilder::Fuzzy(DSimpleVarNode* aVar, const QString& aName, const QList<TPoint>& somePoints)
{
    // kvFARG selects the fuzzy argument class, which is what the static_cast relies on.
    auto* arg = static_cast<DFuzzyArgNode*>(TCreateNode::CreateNode(kvFARG, aVar));
    arg->SetName(aName);
    QStringList xs;
    QStringList ys;
    for (const TPoint& point : somePoints) {
        xs << point.x;
        ys << point.y;
    }
    // The coordinates go in as two parallel lists: index i of xs pairs with index i of ys.
    arg->SetPoints(xs, ys);
    return arg;
}

DArgNode* TKbBuilder::AtLeast(DSimpleVarNode* aVar, int aValue)
{
    auto* arg = static_cast<DCrispArgNode*>(TCreateNode::CreateNode(kvCARG, aVar));
    // A single GE operator. AtLeast(heating hours, 10) holds for the choices 10, 14, 18 and 24.
    arg->AddOp(new DChoiceItem(double(aValue), QString(), QString(), KV_ArgumentOperators::GE));
    return arg;
}

DArgNode* TKbBuilder::Is(DSimpleVarNode* aVar, const QString& aKey)
{
    // The reference inserts an empty entry on the first lookup and is filled in below. Later calls
    // with the same question and key return the same node.
    DArgNode*& known = fChoiceArgs[{aVar, aKey}];
    if (known)
        return known;
    auto* arg = static_cast<DCrispArgNode*>(TCreateNode::CreateNode(kvCARG, aVar));
    // Yes/no questions compare the boolean with EQ, and the key text serves as the item's label.
    if (aKey == "yes" || aKey == "no") {
        arg->AddOp(new DChoiceItem(aKey == "yes", aKey, QString(), QString(), KV_ArgumentOperators::EQ));
    } else {
        // Other choices match when the answer occurs in the joined words of all languages, which
        // is why Choices runs CheckDistinct.
        const QString words = Labels(aVar->GetName(), aKey).join(u'|');
        arg->AddOp(new DChoiceItem(words, QString(), QString(), false, KV_ArgumentOperators::IS_IN, false));
    }
    known = arg;
    return arg;
}

DNode* TKbBuilder::Node(qint32 aClassID, DNode* aParent, double aWeight)
{
    DNode* node = TCreateNode::CreateNode(aClassID, aParent);
    // Weights are relative among siblings. Under one union, 1.5 counts three times as much as 0.5.
    node->SetWeight(aWeight);
    return node;
}

DNode* TKbBuilder::Evidence(DNode* aParent, DSimpleVarNode* aVar, DArgNode* anArg, double aWeight)
{
    // kvVARH makes a holder of aVar under aParent. The argument added to it decides what the
    // answer counts as.
    auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, aParent, aVar));
    holder->AddArg(anArg);
    holder->SetWeight(aWeight);
    return holder;
}

DNode* TKbBuilder::Ramp(DNode* aParent, DSimpleVarNode* aVar, const QString& anArgName, int aTrueAt, int aMiddle,
                        int aFalseAt, double aWeight)
{
    return Evidence(aParent, aVar, Fuzzy(aVar, anArgName, RampPoints(aTrueAt, aMiddle, aFalseAt)), aWeight);
}

DNode* TKbBuilder::Weigh(DNode* aParent, DSimpleVarNode* aVar, const TChoiceValues& someValues, double aWeight,
                         const QString& aDefault)
{
    // Each argument added to the switch is followed by the value node it selects, and the Value
    // added after the loop is the fallback. For glazing: single gives false, double 0.5, triple
    // true, and anything else undetermined.
    auto* choice = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvSWITCH, aParent, aVar));
    choice->SetWeight(aWeight);
    for (const auto& [key, value] : someValues) {
        choice->AddArg(Is(aVar, key));
        Value(choice, value);
    }
    Value(choice, aDefault);
    return choice;
}

DNode* TKbBuilder::Curve(DNode* aParent, DBossNode* aTopic, const QList<TPoint>& somePoints, double aWeight)
{
    DNode* curve = TCreateNode::CreateNode(kvFCURVE, aParent, aTopic);
    curve->SetWeight(aWeight);
    for (const TPoint& point : somePoints) {
        // Each point becomes a coordinate pair node with x and then y as its two children.
        DNode* pair = TCreateNode::CreateNode(kvCOORPAIR, curve);
        Value(pair, point.x);
        Value(pair, point.y);
    }
    return curve;
}

DNode* TKbBuilder::Holder(DNode* aParent, DBossNode* aTopic, double aWeight)
{
    // A goal gets a goal holder. A question or calculation gets a variable holder.
    const qint32 kind = dynamic_cast<DGoalNode*>(aTopic) ? kvGOALH : kvVARH;
    DNode* holder = TCreateNode::CreateNode(kind, aParent, aTopic);
    holder->SetWeight(aWeight);
    return holder;
}

DNode* TKbBuilder::Value(DNode* aParent, const QString& aValue)
{
    // The three keywords become truth constants. Any other text, a number or a constant's name,
    // becomes a DKNode holding that text.
    if (aValue == "true")
        return TCreateNode::CreateNode(kvTRUE, aParent);
    if (aValue == "false")
        return TCreateNode::CreateNode(kvFALSE, aParent);
    if (aValue == "undetermined")
        return TCreateNode::CreateNode(kvUNDETERMINED, aParent);
    return new DKNode(aValue, aParent);
}

// The questions, grouped by what they are about.
struct TQuestions {
    DSimpleVarNode* floorArea;
    DSimpleVarNode* yearBuilt;
    DSimpleVarNode* homeType;
    DSimpleVarNode* heatingSystem;
    DSimpleVarNode* heatingAge;
    DSimpleVarNode* thermostat;
    DSimpleVarNode* heatingHours;
    DSimpleVarNode* valves;
    DSimpleVarNode* wallInsulation;
    DSimpleVarNode* roofInsulation;
    DSimpleVarNode* glazing;
    DSimpleVarNode* draughts;
    DSimpleVarNode* curtains;
    DSimpleVarNode* heatingEnergy;
    DSimpleVarNode* electricity;
    DSimpleVarNode* occupants;
    DSimpleVarNode* showerMinutes;
    DSimpleVarNode* hotWaterFromHeating;
    DSimpleVarNode* tankInsulated;
    DSimpleVarNode* ledLighting;
    DSimpleVarNode* applianceAge;
    DSimpleVarNode* standby;
    DSimpleVarNode* dryerLoads;
    DSimpleVarNode* solarPanels;
    DSimpleVarNode* airing;
};

TQuestions Questions(TKbBuilder& b)
{
    // Value-initialised, so every field starts as null until set below.
    TQuestions q{};
    q.floorArea = b.Numbers("Floor area", {50, 80, 120, 160, 220});
    // Floor area is the only question marked required. It is also the divisor of heating energy
    // per square metre.
    q.floorArea->SetRequired(true);
    q.yearBuilt = b.Numbers("Year built", {1955, 1975, 1990, 2005, 2020});
    // These keys are the ones the Weigh calls below use. {} leaves a choice without pictures.
    q.homeType = b.Choices("Home type", {{"flat", {}},
                                                         {"terraced", {}},
                                                         {"semi", {}},
                                                         {"detached", {}}});
    q.heatingSystem = b.Choices("Heating system",
                                {{"gas", "heating_gas"},
                                 {"oil", "heating_oil"},
                                 {"heatpump", "heating_heatpump"},
                                 {"wood", "heating_wood"},
                                 {"electric", "heating_electric"}});
    q.heatingSystem->SetHyperlink("{10}heating-guide.rtf");
    q.heatingAge = b.Numbers("Heating system age", {2, 8, 15, 25});
    q.thermostat = b.Numbers("Thermostat setting", {18, 19, 20, 21, 22, 23});
    q.heatingHours = b.Numbers("Heating hours", {6, 10, 14, 18, 24});
    q.valves = b.YesNo("Thermostatic valves");
    q.wallInsulation = b.Choices("Wall insulation", {{"none", {}},
                                                                     {"partial", {}},
                                                                     {"full", {}}});
    q.roofInsulation = b.Numbers("Roof insulation", {0, 5, 10, 20, 30});
    q.glazing = b.Choices("Window glazing",
                          {{"single", "glazing_single_*"},
                           {"double", "glazing_double"},
                           {"triple", "glazing_triple"}});
    q.glazing->SetHyperlink("{02}saving-tips.html");
    q.draughts = b.YesNo("Draughts");
    q.curtains = b.YesNo("Curtains at night");
    q.heatingEnergy = b.Numbers("Heating energy", {5000, 10000, 15000, 20000, 30000});
    q.heatingEnergy->SetHyperlink("{03}meter-reading.rtf");
    q.electricity = b.Numbers("Electricity use", {1500, 2500, 3500, 5000, 7000});
    q.electricity->SetHyperlink("{03}meter-reading.rtf");
    q.occupants = b.Numbers("Occupants", {1, 2, 3, 4, 5});
    q.showerMinutes = b.Numbers("Shower minutes", {5, 8, 10, 15, 20});
    q.hotWaterFromHeating = b.YesNo("Hot water from heating");
    q.tankInsulated = b.YesNo("Hot water tank insulated");
    q.ledLighting = b.Numbers("LED lighting", {0, 25, 50, 75, 100});
    q.applianceAge = b.Numbers("Appliance age", {3, 8, 12, 18});
    q.standby = b.Numbers("Standby devices", {0, 3, 6, 10});
    q.dryerLoads = b.Numbers("Tumble dryer loads", {0, 2, 4, 7});
    q.solarPanels = b.YesNo("Solar panels");
    q.airing = b.Choices("Airing habit", {{"tilted", {}},
                                                          {"bursts", {}},
                                                          {"rarely", {}}});
    return q;
}

struct TCalculations {
    DCalcedVarNode* heatingPerArea;
    DCalcedVarNode* electricityPerPerson;
};

// a / b
DCalcedVarNode* Ratio(TKbBuilder& b, const QString& aName, DBossNode* a, DBossNode* aDivisor)
{
    DCalcedVarNode* ratio = b.Calculation(aName);
    // The division hangs under the calculation's equation. The first holder is the numerator, the
    // second the divisor.
    DNode* quotient = b.Node(kvDIV, ratio->Equation());
    b.Holder(quotient, a);
    b.Holder(quotient, aDivisor);
    return ratio;
}

// heating energy × (per heating system) + electricity × aElectricityFactor
void HeatingAndElectricity(TKbBuilder& b, const TQuestions& q, const QString& aName, const QStringList& someFactors,
                           const QString& aDefaultFactor, const QString& anElectricityFactor)
{
    DCalcedVarNode* total = b.Calculation(aName);
    DNode* sum = b.Node(kvADD, total->Equation());
    DNode* heating = b.Node(kvMULT, sum);
    b.Holder(heating, q.heatingEnergy);
    // This order must match someFactors: factor i belongs to systems[i]. That is why both heatpump
    // and electric map to the electricity factor in Calculations.
    const QStringList systems{"gas", "oil", "heatpump",
                              "wood", "electric"};
    TChoiceValues factors;
    for (int i = 0; i < systems.size(); ++i)
        factors.append({systems[i], someFactors[i]});
    // An unanswered or unlisted heating system multiplies by aDefaultFactor instead.
    b.Weigh(heating, q.heatingSystem, factors, 1, aDefaultFactor);
    DNode* electricity = b.Node(kvMULT, sum);
    b.Holder(electricity, q.electricity);
    b.Value(electricity, anElectricityFactor);
}

TCalculations Calculations(TKbBuilder& b, const TQuestions& q)
{
    TCalculations c{};
    c.heatingPerArea = Ratio(b, "Heating energy per square metre", q.heatingEnergy, q.floorArea);
    c.electricityPerPerson = Ratio(b, "Electricity per person", q.electricity, q.occupants);
    // For 15000 kWh of heating by gas and 3500 kWh of electricity: 15000 × 0.10 + 3500 × 0.35 =
    // 1500 + 1225 = 2725.
    HeatingAndElectricity(b, q, "Yearly energy cost",
                          {"price_gas", "price_oil", "price_electricity",
                           "price_wood", "price_electricity"},
                          "price_heating_average", "price_electricity");
    // The same answers give 15000 × 0.20 + 3500 × 0.38 = 3000 + 1330 = 4330.
    HeatingAndElectricity(b, q, "Yearly CO2 emissions",
                          {"co2_gas", "co2_oil", "co2_electricity",
                           "co2_wood", "co2_electricity"},
                          "co2_heating_average", "co2_electricity");
    return c;
}

// The evidence of every goal is a weighted mean: an unanswered question
// counts as undetermined, so partial answers give a partial result.
DNode* Evidence(TKbBuilder& b, DGoalNode* aGoal)
{
    // The union is created as the network's child. Every piece added to the returned node counts
    // toward the goal.
    return b.Node(kvUNION, aGoal->itsNetwork());
}

// kWh per square metre and year: 50 is a very good building, 250 a poor one.
const QList<TPoint> kHeatingPerAreaScale = RampPoints(50, 120, 250);

DGoalNode* KeepsTheHeat(TKbBuilder& b, const TQuestions& q, const TCalculations& c)
{
    DGoalNode* goal = b.Goal("Building keeps the heat");
    DNode* evidence = Evidence(b, goal);
    b.Weigh(evidence, q.wallInsulation, {{"none", "false"}, {"partial", "0.2"}, {"full", "true"}}, 1.5);
    b.Ramp(evidence, q.roofInsulation, "well insulated", 24, 10, 0);
    b.Weigh(evidence, q.glazing, {{"single", "false"}, {"double", "0.5"}, {"triple", "true"}});
    // The NOT inverts the evidence that draughts are present, so yes pushes toward false and no
    // toward true.
    DNode* noDraughts = b.Node(kvNOT, evidence);
    // Is caches this argument, so Comfortable's draught test reuses the same node.
    b.Evidence(noDraughts, q.draughts, b.Is(q.draughts, "yes"));
    b.Weigh(evidence, q.curtains, {{"yes", "0.5"}, {"no", "-0.2"}}, 0.5);
    // Falling x values: built 2015 or later is true, 1995 undetermined, 1960 or earlier false.
    b.Ramp(evidence, q.yearBuilt, "recent building", 2015, 1995, 1960, 0.5);
    b.Weigh(evidence, q.homeType, {{"flat", "0.5"}, {"terraced", "0.3"}, {"semi", "-0.2"}, {"detached", "-0.5"}}, 0.5);
    // Heating energy 15000 over floor area 120 gives 125, just past the middle point 120, so about
    // -0.04 at double weight.
    b.Curve(evidence, c.heatingPerArea, kHeatingPerAreaScale, 2);
    return goal;
}

DGoalNode* EfficientHeating(TKbBuilder& b, const TQuestions& q, const TCalculations& c)
{
    DGoalNode* goal = b.Goal("Heating runs efficiently");
    DNode* evidence = Evidence(b, goal);
    b.Weigh(evidence, q.heatingSystem,
            {{"gas", "0.3"}, {"oil", "-0.5"}, {"heatpump", "true"}, {"wood", "0.5"}, {"electric", "false"}}, 1.5);
    // Rising x values: an age of 5 or less is true, 15 undetermined, 25 or more false.
    b.Ramp(evidence, q.heatingAge, "recent system", 5, 15, 25);
    b.Evidence(evidence, q.valves, b.Is(q.valves, "yes"), 0.5);
    // A setting of 20 lies halfway between 19 and 21 and counts 0.5.
    b.Ramp(evidence, q.thermostat, "economical", 19, 21, 24);
    b.Ramp(evidence, q.heatingHours, "moderate hours", 8, 16, 24, 0.5);
    b.Curve(evidence, c.heatingPerArea, kHeatingPerAreaScale);
    return goal;
}

DGoalNode* ModestElectricity(TKbBuilder& b, const TQuestions& q, const TCalculations& c)
{
    DGoalNode* goal = b.Goal("Electricity use is modest");
    DNode* evidence = Evidence(b, goal);
    // Electricity 3500 over 2 occupants gives 1750, a quarter of the way from 1500 to 2500, which
    // counts -0.25.
    b.Curve(evidence, c.electricityPerPerson, RampPoints(800, 1500, 2500), 2);
    b.Ramp(evidence, q.ledLighting, "mostly LED", 100, 50, 0);
    b.Ramp(evidence, q.standby, "few on standby", 0, 5, 12, 0.5);
    b.Ramp(evidence, q.applianceAge, "efficient appliances", 5, 12, 20);
    b.Ramp(evidence, q.dryerLoads, "little drying", 0, 3, 7, 0.5);
    // Solar panels help; having none is no fault.
    b.Weigh(evidence, q.solarPanels, {{"yes", "true"}}, 0.5);
    return goal;
}

DGoalNode* SparingHotWater(TKbBuilder& b, const TQuestions& q)
{
    DGoalNode* goal = b.Goal("Hot water use is sparing");
    DNode* evidence = Evidence(b, goal);
    // A 15-minute shower lies halfway between 10 and 20 and counts -0.5, at weight 1.5.
    b.Ramp(evidence, q.showerMinutes, "short showers", 5, 10, 20, 1.5);
    b.Evidence(evidence, q.tankInsulated, b.Is(q.tankInsulated, "yes"));
    b.Weigh(evidence, q.hotWaterFromHeating, {{"yes", "0.5"}, {"no", "-0.5"}}, 0.5);
    return goal;
}

DGoalNode* Comfortable(TKbBuilder& b, const TQuestions& q)
{
    DGoalNode* goal = b.Goal("Home is comfortable");
    DNode* evidence = Evidence(b, goal);
    // Pleasant between the two constants, chilly or stuffy beyond.
    const QList<TPoint> pleasant{{"17", "-1"}, {"comfort_low", "1"}, {"comfort_high", "1"}, {"25", "-1"}};
    b.Evidence(evidence, q.thermostat, b.Fuzzy(q.thermostat, "comfortable", pleasant), 1.5);
    DNode* noDraughts = b.Node(kvNOT, evidence);
    b.Evidence(noDraughts, q.draughts, b.Is(q.draughts, "yes"));
    // Airing in bursts is best for comfort. A tilted window counts somewhat against, and rarely
    // airing fully against.
    b.Weigh(evidence, q.airing, {{"tilted", "-0.5"}, {"bursts", "true"}, {"rarely", "false"}});
    b.Weigh(evidence, q.wallInsulation, {{"none", "-0.5"}, {"partial", "0.3"}, {"full", "true"}}, 0.5);
    b.Evidence(evidence, q.heatingHours, b.AtLeast(q.heatingHours, 10), 0.5);
    return goal;
}

// The weakest area is the first step: each priority is the opposite of its
// area's goal, and a group in discrete mode names the strongest priority.
void FirstStep(TKbBuilder& b, const QList<QPair<QString, DGoalNode*>>& someAreas)
{
    QList<DGoalNode*> priorities;
    for (const auto& [name, area] : someAreas) {
        // Each priority is a goal of its own, so its name must differ from every other topic name.
        DGoalNode* priority = b.Goal(name);
        b.Holder(b.Node(kvNOT, priority->itsNetwork()), area);
        priorities << priority;
    }
    // The group receives the priorities in the order of someAreas.
    b.Group("First step", priorities);
}

}  // namespace

std::unique_ptr<DKnowledgeBase> BuildHomeEnergyKb(const TKbTexts& aTexts)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    TKbBuilder b(*kb, aTexts);
    // Prices in euros and emissions in kg CO2 per kWh bought; comfortable room temperatures in °C.
    b.Describe("{01}about-this-demo.rtf",
               {{"price_gas", 0.10},       {"price_oil", 0.11},
                {"price_wood", 0.07},      {"price_electricity", 0.35},
                {"price_heating_average", 0.12},
                {"co2_gas", 0.20},         {"co2_oil", 0.27},
                {"co2_wood", 0.03},        {"co2_electricity", 0.38},
                {"co2_heating_average", 0.24},
                {"comfort_low", 19},       {"comfort_high", 22}});
    const TQuestions q = Questions(b);
    const TCalculations c = Calculations(b, q);
    DGoalNode* heat = KeepsTheHeat(b, q, c);
    DGoalNode* heating = EfficientHeating(b, q, c);
    DGoalNode* electricity = ModestElectricity(b, q, c);
    DGoalNode* hotWater = SparingHotWater(b, q);
    Comfortable(b, q);

    // Heat retention and heating count double against electricity and hot water. Comfort has no
    // part in the overall goal.
    DGoalNode* overall = b.Goal("Home is energy efficient");
    DNode* areas = Evidence(b, overall);
    b.Holder(areas, heat, 2);
    b.Holder(areas, heating, 2);
    b.Holder(areas, electricity);
    b.Holder(areas, hotWater);

    FirstStep(b, {{"Priority insulation", heat},
                  {"Priority heating", heating},
                  {"Priority electricity", electricity},
                  {"Priority hot water", hotWater}});
    return kb;
}
