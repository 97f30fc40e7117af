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

const QString kKnowledgeBaseSection = QStringLiteral("knowledge base");
const QString kSharedChoicesSection = QStringLiteral("choices");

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

// A switch branch: taken when the argument is fully true, worth the value
// (a number, a constant's name, "true", "false" or "undetermined").
struct TBranch {
    DArgNode* arg;
    QString value;
};

class TKbBuilder {
public:
    TKbBuilder(DKnowledgeBase& aKB, const TKbTexts& aTexts) : fKB(aKB), fTexts(aTexts) {}

    void Describe(const QString& aHyperlink, const QList<QPair<QString, double>>& someConstants);

    // Topics
    DSimpleVarNode* Numbers(const QString& aName, const QList<int>& someValues);
    DSimpleVarNode* Choices(const QString& aName, const QList<TChoice>& someChoices);
    DSimpleVarNode* YesNo(const QString& aName);
    DCalcedVarNode* Calculation(const QString& aName);
    DGoalNode* Goal(const QString& aName);
    void Group(const QString& aName, const QList<DGoalNode*>& someMembers);
    void Document(DDocuObject& anObject, const QString& aSection);

    // Arguments of a data topic
    DArgNode* Fuzzy(DSimpleVarNode* aVar, const QString& aName, const QList<TPoint>& somePoints);
    DArgNode* AtLeast(DSimpleVarNode* aVar, int aValue);
    // The argument that the answer is the choice of aKey ("yes" or "no" for a yes/no question).
    DArgNode* Is(DSimpleVarNode* aVar, const QString& aKey);

    // Network pieces, each made as the last child of aParent.
    DNode* Node(qint32 aClassID, DNode* aParent, double aWeight = 1);
    DNode* Evidence(DNode* aParent, DSimpleVarNode* aVar, DArgNode* anArg, double aWeight = 1);
    DNode* Switch(DNode* aParent, DSimpleVarNode* aVar, const QList<TBranch>& someBranches, const QString& aDefault,
                  double aWeight = 1);
    DNode* Curve(DNode* aParent, DBossNode* aTopic, const QList<TPoint>& somePoints, double aWeight = 1);
    // A goal inside another goal's network, or a variable's value inside a calculation.
    DNode* Holder(DNode* aParent, DBossNode* aTopic, double aWeight = 1);
    DNode* Value(DNode* aParent, const QString& aValue);

private:
    template <typename T>
    T* Add(T* aTopic);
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
    fKB.SetName(fTexts.Original(kKnowledgeBaseSection, QStringLiteral("display")));
    fTexts.Translate(fKB.DisplayName(), kKnowledgeBaseSection, QStringLiteral("display"));
    fKB.SetHyperlink(aHyperlink);
    Document(fKB, kKnowledgeBaseSection);
    for (const auto& [name, value] : someConstants) {
        fKB.AddConstant(name);
        fKB.SetConstant(name, value);
    }
}

template <typename T>
T* TKbBuilder::Add(T* aTopic)
{
    if (!fKB.AddTopic(aTopic)) {
        const QString name = aTopic->GetName();
        delete aTopic;
        throw EDemoContentError(QStringLiteral("The topic name \"%1\" is used twice").arg(name));
    }
    const QString section = aTopic->GetName();
    fTexts.Translate(aTopic->DisplayName(), section, QStringLiteral("display"));
    fTexts.Translate(aTopic->Hint(), section, QStringLiteral("hint"));
    if (fTexts.Has(section, QStringLiteral("units")))
        fTexts.Translate(aTopic->Units(), section, QStringLiteral("units"));
    if (fTexts.Has(section, QStringLiteral("doc.title")))
        Document(*aTopic, section);
    return aTopic;
}

void TKbBuilder::Document(DDocuObject& anObject, const QString& aSection)
{
    const auto rtf = [](const QString& aText) {
        return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0 ") + RtfText(aText) + '}';
    };
    const QString key = fTexts.Original(aSection, QStringLiteral("doc.title"));
    const QString text = fTexts.Original(aSection, QStringLiteral("doc.text"));
    TMemoryStream original(rtf(text));
    anObject.SetDoc(key, key, text, QString(), &original);
    for (const QString& lang : fTexts.Languages()) {
        const QString translated = fTexts.Translation(lang, aSection, QStringLiteral("doc.text"));
        TMemoryStream version(rtf(translated));
        anObject.SetDoc(key, fTexts.Translation(lang, aSection, QStringLiteral("doc.title")), translated, lang, &version);
    }
}

DChoiceItem* TKbBuilder::TranslatedChoice(DChoiceItem* aChoice, const QString& aSection, const QString& aKey)
{
    const QString hintKey = QStringLiteral("hint.") + aKey;
    if (fTexts.Has(aSection, hintKey))
        fTexts.Translate(aChoice->Hint(), aSection, hintKey);
    return aChoice;
}

DSimpleVarNode* TKbBuilder::Numbers(const QString& aName, const QList<int>& someValues)
{
    auto* topic = Add(new DSimpleVarNode(&fKB, aName));
    for (const int value : someValues) {
        topic->AddChoice(TranslatedChoice(new DChoiceItem(double(value), QString(), QString(), KV_ArgumentOperators::EQ),
                                          aName, QString::number(value)));
    }
    return topic;
}

DSimpleVarNode* TKbBuilder::Choices(const QString& aName, const QList<TChoice>& someChoices)
{
    CheckDistinct(aName, someChoices);
    auto* topic = Add(new DSimpleVarNode(&fKB, aName));
    for (const TChoice& choice : someChoices) {
        const QString textKey = QStringLiteral("choice.") + choice.key;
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
    for (const bool yes : {true, false}) {
        const QString key = yes ? QStringLiteral("yes") : QStringLiteral("no");
        const QString textKey = QStringLiteral("choice.") + key;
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
    Add(new DGoalGroupNode(&fKB, aName, members, true));
}

// A text answer is matched against the choice's words in every language, so
// an answer given in one language still counts after a switch to another.
// The argument's own text is one list of all of them: its name stays the same
// whatever the current language, which a saved proxy needs to find it again.
QStringList TKbBuilder::Labels(const QString& aSection, const QString& aKey) const
{
    const QString textKey = QStringLiteral("choice.") + aKey;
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
            if (choice.key == other.key)
                continue;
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
    auto* arg = static_cast<DFuzzyArgNode*>(TCreateNode::CreateNode(kvFARG, aVar));
    arg->SetName(aName);
    QStringList xs;
    QStringList ys;
    for (const TPoint& point : somePoints) {
        xs << point.x;
        ys << point.y;
    }
    arg->SetPoints(xs, ys);
    return arg;
}

DArgNode* TKbBuilder::AtLeast(DSimpleVarNode* aVar, int aValue)
{
    auto* arg = static_cast<DCrispArgNode*>(TCreateNode::CreateNode(kvCARG, aVar));
    arg->AddOp(new DChoiceItem(double(aValue), QString(), QString(), KV_ArgumentOperators::GE));
    return arg;
}

DArgNode* TKbBuilder::Is(DSimpleVarNode* aVar, const QString& aKey)
{
    DArgNode*& known = fChoiceArgs[{aVar, aKey}];
    if (known)
        return known;
    auto* arg = static_cast<DCrispArgNode*>(TCreateNode::CreateNode(kvCARG, aVar));
    if (aKey == QStringLiteral("yes") || aKey == QStringLiteral("no")) {
        arg->AddOp(new DChoiceItem(aKey == QStringLiteral("yes"), aKey, QString(), QString(), KV_ArgumentOperators::EQ));
    } else {
        const QString words = Labels(aVar->GetName(), aKey).join(u'|');
        arg->AddOp(new DChoiceItem(words, QString(), QString(), false, KV_ArgumentOperators::IS_IN, false));
    }
    known = arg;
    return arg;
}

DNode* TKbBuilder::Node(qint32 aClassID, DNode* aParent, double aWeight)
{
    DNode* node = TCreateNode::CreateNode(aClassID, aParent);
    node->SetWeight(aWeight);
    return node;
}

DNode* TKbBuilder::Evidence(DNode* aParent, DSimpleVarNode* aVar, DArgNode* anArg, double aWeight)
{
    auto* holder = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvVARH, aParent, aVar));
    holder->AddArg(anArg);
    holder->SetWeight(aWeight);
    return holder;
}

DNode* TKbBuilder::Switch(DNode* aParent, DSimpleVarNode* aVar, const QList<TBranch>& someBranches,
                          const QString& aDefault, double aWeight)
{
    auto* choice = static_cast<DProxyNode*>(TCreateNode::CreateNode(kvSWITCH, aParent, aVar));
    choice->SetWeight(aWeight);
    for (const TBranch& branch : someBranches) {
        choice->AddArg(branch.arg);
        Value(choice, branch.value);
    }
    Value(choice, aDefault);
    return choice;
}

DNode* TKbBuilder::Curve(DNode* aParent, DBossNode* aTopic, const QList<TPoint>& somePoints, double aWeight)
{
    DNode* curve = TCreateNode::CreateNode(kvFCURVE, aParent, aTopic);
    curve->SetWeight(aWeight);
    for (const TPoint& point : somePoints) {
        DNode* pair = TCreateNode::CreateNode(kvCOORPAIR, curve);
        Value(pair, point.x);
        Value(pair, point.y);
    }
    return curve;
}

DNode* TKbBuilder::Holder(DNode* aParent, DBossNode* aTopic, double aWeight)
{
    const qint32 kind = dynamic_cast<DGoalNode*>(aTopic) ? kvGOALH : kvVARH;
    DNode* holder = TCreateNode::CreateNode(kind, aParent, aTopic);
    holder->SetWeight(aWeight);
    return holder;
}

DNode* TKbBuilder::Value(DNode* aParent, const QString& aValue)
{
    if (aValue == QStringLiteral("true"))
        return TCreateNode::CreateNode(kvTRUE, aParent);
    if (aValue == QStringLiteral("false"))
        return TCreateNode::CreateNode(kvFALSE, aParent);
    if (aValue == QStringLiteral("undetermined"))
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
    TQuestions q{};
    q.floorArea = b.Numbers(QStringLiteral("Floor area"), {50, 80, 120, 160, 220});
    q.floorArea->SetRequired(true);
    q.yearBuilt = b.Numbers(QStringLiteral("Year built"), {1955, 1975, 1990, 2005, 2020});
    q.homeType = b.Choices(QStringLiteral("Home type"), {{QStringLiteral("flat"), {}},
                                                         {QStringLiteral("terraced"), {}},
                                                         {QStringLiteral("semi"), {}},
                                                         {QStringLiteral("detached"), {}}});
    q.heatingSystem = b.Choices(QStringLiteral("Heating system"),
                                {{QStringLiteral("gas"), QStringLiteral("heating_gas")},
                                 {QStringLiteral("oil"), QStringLiteral("heating_oil")},
                                 {QStringLiteral("heatpump"), QStringLiteral("heating_heatpump")},
                                 {QStringLiteral("wood"), QStringLiteral("heating_wood")},
                                 {QStringLiteral("electric"), QStringLiteral("heating_electric")}});
    q.heatingSystem->SetHyperlink(QStringLiteral("{10}heating-guide.rtf"));
    q.heatingAge = b.Numbers(QStringLiteral("Heating system age"), {2, 8, 15, 25});
    q.thermostat = b.Numbers(QStringLiteral("Thermostat setting"), {18, 19, 20, 21, 22, 23});
    q.heatingHours = b.Numbers(QStringLiteral("Heating hours"), {6, 10, 14, 18, 24});
    q.valves = b.YesNo(QStringLiteral("Thermostatic valves"));
    q.wallInsulation = b.Choices(QStringLiteral("Wall insulation"), {{QStringLiteral("none"), {}},
                                                                     {QStringLiteral("partial"), {}},
                                                                     {QStringLiteral("full"), {}}});
    q.roofInsulation = b.Numbers(QStringLiteral("Roof insulation"), {0, 5, 10, 20, 30});
    q.glazing = b.Choices(QStringLiteral("Window glazing"),
                          {{QStringLiteral("single"), QStringLiteral("glazing_single_*")},
                           {QStringLiteral("double"), QStringLiteral("glazing_double")},
                           {QStringLiteral("triple"), QStringLiteral("glazing_triple")}});
    q.glazing->SetHyperlink(QStringLiteral("{02}saving-tips.html"));
    q.draughts = b.YesNo(QStringLiteral("Draughts"));
    q.curtains = b.YesNo(QStringLiteral("Curtains at night"));
    q.heatingEnergy = b.Numbers(QStringLiteral("Heating energy"), {5000, 10000, 15000, 20000, 30000});
    q.heatingEnergy->SetHyperlink(QStringLiteral("{03}meter-reading.rtf"));
    q.electricity = b.Numbers(QStringLiteral("Electricity use"), {1500, 2500, 3500, 5000, 7000});
    q.electricity->SetHyperlink(QStringLiteral("{03}meter-reading.rtf"));
    q.occupants = b.Numbers(QStringLiteral("Occupants"), {1, 2, 3, 4, 5});
    q.showerMinutes = b.Numbers(QStringLiteral("Shower minutes"), {5, 8, 10, 15, 20});
    q.hotWaterFromHeating = b.YesNo(QStringLiteral("Hot water from heating"));
    q.tankInsulated = b.YesNo(QStringLiteral("Hot water tank insulated"));
    q.ledLighting = b.Numbers(QStringLiteral("LED lighting"), {0, 25, 50, 75, 100});
    q.applianceAge = b.Numbers(QStringLiteral("Appliance age"), {3, 8, 12, 18});
    q.standby = b.Numbers(QStringLiteral("Standby devices"), {0, 3, 6, 10});
    q.dryerLoads = b.Numbers(QStringLiteral("Tumble dryer loads"), {0, 2, 4, 7});
    q.solarPanels = b.YesNo(QStringLiteral("Solar panels"));
    q.airing = b.Choices(QStringLiteral("Airing habit"), {{QStringLiteral("tilted"), {}},
                                                          {QStringLiteral("bursts"), {}},
                                                          {QStringLiteral("rarely"), {}}});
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
    const QStringList systems{QStringLiteral("gas"), QStringLiteral("oil"), QStringLiteral("heatpump"),
                              QStringLiteral("wood"), QStringLiteral("electric")};
    QList<TBranch> branches;
    for (int i = 0; i < systems.size(); ++i)
        branches.append({b.Is(q.heatingSystem, systems[i]), someFactors[i]});
    b.Switch(heating, q.heatingSystem, branches, aDefaultFactor);
    DNode* electricity = b.Node(kvMULT, sum);
    b.Holder(electricity, q.electricity);
    b.Value(electricity, anElectricityFactor);
}

TCalculations Calculations(TKbBuilder& b, const TQuestions& q)
{
    TCalculations c{};
    c.heatingPerArea = Ratio(b, QStringLiteral("Heating energy per square metre"), q.heatingEnergy, q.floorArea);
    c.electricityPerPerson = Ratio(b, QStringLiteral("Electricity per person"), q.electricity, q.occupants);
    HeatingAndElectricity(b, q, QStringLiteral("Yearly energy cost"),
                          {QStringLiteral("price_gas"), QStringLiteral("price_oil"), QStringLiteral("price_electricity"),
                           QStringLiteral("price_wood"), QStringLiteral("price_electricity")},
                          QStringLiteral("price_heating_average"), QStringLiteral("price_electricity"));
    HeatingAndElectricity(b, q, QStringLiteral("Yearly CO2 emissions"),
                          {QStringLiteral("co2_gas"), QStringLiteral("co2_oil"), QStringLiteral("co2_electricity"),
                           QStringLiteral("co2_wood"), QStringLiteral("co2_electricity")},
                          QStringLiteral("co2_heating_average"), QStringLiteral("co2_electricity"));
    return c;
}

// The evidence of every goal is a weighted mean: an unanswered question
// counts as undetermined, so partial answers give a partial result.
DNode* Evidence(TKbBuilder& b, DGoalNode* aGoal)
{
    return b.Node(kvUNION, aGoal->itsNetwork());
}

// kWh per square metre and year: 50 is a very good building, 250 a poor one.
const QList<TPoint> kHeatingPerAreaScale{{QStringLiteral("50"), QStringLiteral("1")},
                                         {QStringLiteral("120"), QStringLiteral("0")},
                                         {QStringLiteral("250"), QStringLiteral("-1")}};

DGoalNode* KeepsTheHeat(TKbBuilder& b, const TQuestions& q, const TCalculations& c)
{
    DGoalNode* goal = b.Goal(QStringLiteral("Building keeps the heat"));
    DNode* evidence = Evidence(b, goal);
    b.Switch(evidence, q.wallInsulation,
             {{b.Is(q.wallInsulation, QStringLiteral("none")), QStringLiteral("false")},
              {b.Is(q.wallInsulation, QStringLiteral("partial")), QStringLiteral("0.2")},
              {b.Is(q.wallInsulation, QStringLiteral("full")), QStringLiteral("true")}},
             QStringLiteral("undetermined"), 1.5);
    b.Evidence(evidence, q.roofInsulation,
               b.Fuzzy(q.roofInsulation, QStringLiteral("well insulated"),
                       {{QStringLiteral("0"), QStringLiteral("-1")},
                        {QStringLiteral("10"), QStringLiteral("0")},
                        {QStringLiteral("24"), QStringLiteral("1")}}));
    b.Switch(evidence, q.glazing,
             {{b.Is(q.glazing, QStringLiteral("single")), QStringLiteral("false")},
              {b.Is(q.glazing, QStringLiteral("double")), QStringLiteral("0.5")},
              {b.Is(q.glazing, QStringLiteral("triple")), QStringLiteral("true")}},
             QStringLiteral("undetermined"));
    DNode* noDraughts = b.Node(kvNOT, evidence);
    b.Evidence(noDraughts, q.draughts, b.Is(q.draughts, QStringLiteral("yes")));
    b.Switch(evidence, q.curtains,
             {{b.Is(q.curtains, QStringLiteral("yes")), QStringLiteral("0.5")},
              {b.Is(q.curtains, QStringLiteral("no")), QStringLiteral("-0.2")}},
             QStringLiteral("undetermined"), 0.5);
    b.Evidence(evidence, q.yearBuilt,
               b.Fuzzy(q.yearBuilt, QStringLiteral("recent building"),
                       {{QStringLiteral("1960"), QStringLiteral("-1")},
                        {QStringLiteral("1995"), QStringLiteral("0")},
                        {QStringLiteral("2015"), QStringLiteral("1")}}),
               0.5);
    b.Switch(evidence, q.homeType,
             {{b.Is(q.homeType, QStringLiteral("flat")), QStringLiteral("0.5")},
              {b.Is(q.homeType, QStringLiteral("terraced")), QStringLiteral("0.3")},
              {b.Is(q.homeType, QStringLiteral("semi")), QStringLiteral("-0.2")},
              {b.Is(q.homeType, QStringLiteral("detached")), QStringLiteral("-0.5")}},
             QStringLiteral("undetermined"), 0.5);
    b.Curve(evidence, c.heatingPerArea, kHeatingPerAreaScale, 2);
    return goal;
}

DGoalNode* EfficientHeating(TKbBuilder& b, const TQuestions& q, const TCalculations& c)
{
    DGoalNode* goal = b.Goal(QStringLiteral("Heating runs efficiently"));
    DNode* evidence = Evidence(b, goal);
    b.Switch(evidence, q.heatingSystem,
             {{b.Is(q.heatingSystem, QStringLiteral("gas")), QStringLiteral("0.3")},
              {b.Is(q.heatingSystem, QStringLiteral("oil")), QStringLiteral("-0.5")},
              {b.Is(q.heatingSystem, QStringLiteral("heatpump")), QStringLiteral("true")},
              {b.Is(q.heatingSystem, QStringLiteral("wood")), QStringLiteral("0.5")},
              {b.Is(q.heatingSystem, QStringLiteral("electric")), QStringLiteral("false")}},
             QStringLiteral("undetermined"), 1.5);
    b.Evidence(evidence, q.heatingAge,
               b.Fuzzy(q.heatingAge, QStringLiteral("recent system"),
                       {{QStringLiteral("5"), QStringLiteral("1")},
                        {QStringLiteral("15"), QStringLiteral("0")},
                        {QStringLiteral("25"), QStringLiteral("-1")}}));
    b.Evidence(evidence, q.valves, b.Is(q.valves, QStringLiteral("yes")), 0.5);
    b.Evidence(evidence, q.thermostat,
               b.Fuzzy(q.thermostat, QStringLiteral("economical"),
                       {{QStringLiteral("19"), QStringLiteral("1")},
                        {QStringLiteral("21"), QStringLiteral("0")},
                        {QStringLiteral("24"), QStringLiteral("-1")}}));
    b.Evidence(evidence, q.heatingHours,
               b.Fuzzy(q.heatingHours, QStringLiteral("moderate hours"),
                       {{QStringLiteral("8"), QStringLiteral("1")},
                        {QStringLiteral("16"), QStringLiteral("0")},
                        {QStringLiteral("24"), QStringLiteral("-1")}}),
               0.5);
    b.Curve(evidence, c.heatingPerArea, kHeatingPerAreaScale);
    return goal;
}

DGoalNode* ModestElectricity(TKbBuilder& b, const TQuestions& q, const TCalculations& c)
{
    DGoalNode* goal = b.Goal(QStringLiteral("Electricity use is modest"));
    DNode* evidence = Evidence(b, goal);
    b.Curve(evidence, c.electricityPerPerson,
            {{QStringLiteral("800"), QStringLiteral("1")},
             {QStringLiteral("1500"), QStringLiteral("0")},
             {QStringLiteral("2500"), QStringLiteral("-1")}},
            2);
    b.Evidence(evidence, q.ledLighting,
               b.Fuzzy(q.ledLighting, QStringLiteral("mostly LED"),
                       {{QStringLiteral("0"), QStringLiteral("-1")},
                        {QStringLiteral("50"), QStringLiteral("0")},
                        {QStringLiteral("100"), QStringLiteral("1")}}));
    b.Evidence(evidence, q.standby,
               b.Fuzzy(q.standby, QStringLiteral("few on standby"),
                       {{QStringLiteral("0"), QStringLiteral("1")},
                        {QStringLiteral("5"), QStringLiteral("0")},
                        {QStringLiteral("12"), QStringLiteral("-1")}}),
               0.5);
    b.Evidence(evidence, q.applianceAge,
               b.Fuzzy(q.applianceAge, QStringLiteral("efficient appliances"),
                       {{QStringLiteral("5"), QStringLiteral("1")},
                        {QStringLiteral("12"), QStringLiteral("0")},
                        {QStringLiteral("20"), QStringLiteral("-1")}}));
    b.Evidence(evidence, q.dryerLoads,
               b.Fuzzy(q.dryerLoads, QStringLiteral("little drying"),
                       {{QStringLiteral("0"), QStringLiteral("1")},
                        {QStringLiteral("3"), QStringLiteral("0")},
                        {QStringLiteral("7"), QStringLiteral("-1")}}),
               0.5);
    // Solar panels help; having none is no fault.
    b.Switch(evidence, q.solarPanels, {{b.Is(q.solarPanels, QStringLiteral("yes")), QStringLiteral("true")}},
             QStringLiteral("undetermined"), 0.5);
    return goal;
}

DGoalNode* SparingHotWater(TKbBuilder& b, const TQuestions& q)
{
    DGoalNode* goal = b.Goal(QStringLiteral("Hot water use is sparing"));
    DNode* evidence = Evidence(b, goal);
    b.Evidence(evidence, q.showerMinutes,
               b.Fuzzy(q.showerMinutes, QStringLiteral("short showers"),
                       {{QStringLiteral("5"), QStringLiteral("1")},
                        {QStringLiteral("10"), QStringLiteral("0")},
                        {QStringLiteral("20"), QStringLiteral("-1")}}),
               1.5);
    b.Evidence(evidence, q.tankInsulated, b.Is(q.tankInsulated, QStringLiteral("yes")));
    b.Switch(evidence, q.hotWaterFromHeating,
             {{b.Is(q.hotWaterFromHeating, QStringLiteral("yes")), QStringLiteral("0.5")},
              {b.Is(q.hotWaterFromHeating, QStringLiteral("no")), QStringLiteral("-0.5")}},
             QStringLiteral("undetermined"), 0.5);
    return goal;
}

DGoalNode* Comfortable(TKbBuilder& b, const TQuestions& q)
{
    DGoalNode* goal = b.Goal(QStringLiteral("Home is comfortable"));
    DNode* evidence = Evidence(b, goal);
    b.Evidence(evidence, q.thermostat,
               b.Fuzzy(q.thermostat, QStringLiteral("comfortable"),
                       {{QStringLiteral("17"), QStringLiteral("-1")},
                        {QStringLiteral("comfort_low"), QStringLiteral("1")},
                        {QStringLiteral("comfort_high"), QStringLiteral("1")},
                        {QStringLiteral("25"), QStringLiteral("-1")}}),
               1.5);
    DNode* noDraughts = b.Node(kvNOT, evidence);
    b.Evidence(noDraughts, q.draughts, b.Is(q.draughts, QStringLiteral("yes")));
    b.Switch(evidence, q.airing,
             {{b.Is(q.airing, QStringLiteral("tilted")), QStringLiteral("-0.5")},
              {b.Is(q.airing, QStringLiteral("bursts")), QStringLiteral("true")},
              {b.Is(q.airing, QStringLiteral("rarely")), QStringLiteral("false")}},
             QStringLiteral("undetermined"));
    b.Switch(evidence, q.wallInsulation,
             {{b.Is(q.wallInsulation, QStringLiteral("none")), QStringLiteral("-0.5")},
              {b.Is(q.wallInsulation, QStringLiteral("partial")), QStringLiteral("0.3")},
              {b.Is(q.wallInsulation, QStringLiteral("full")), QStringLiteral("true")}},
             QStringLiteral("undetermined"), 0.5);
    b.Evidence(evidence, q.heatingHours, b.AtLeast(q.heatingHours, 10), 0.5);
    return goal;
}

// The weakest area is the first step: each priority is the opposite of its
// area's goal, and a group in discrete mode names the strongest priority.
void FirstStep(TKbBuilder& b, const QList<QPair<QString, DGoalNode*>>& someAreas)
{
    QList<DGoalNode*> priorities;
    for (const auto& [name, area] : someAreas) {
        DGoalNode* priority = b.Goal(name);
        b.Holder(b.Node(kvNOT, priority->itsNetwork()), area);
        priorities << priority;
    }
    b.Group(QStringLiteral("First step"), priorities);
}

}  // namespace

std::unique_ptr<DKnowledgeBase> BuildHomeEnergyKb(const TKbTexts& aTexts)
{
    auto kb = std::make_unique<DKnowledgeBase>();
    TKbBuilder b(*kb, aTexts);
    // Prices in euros and emissions in kg CO2 per kWh bought; comfortable room temperatures in °C.
    b.Describe(QStringLiteral("{01}about-this-demo.rtf"),
               {{QStringLiteral("price_gas"), 0.10},       {QStringLiteral("price_oil"), 0.11},
                {QStringLiteral("price_wood"), 0.07},      {QStringLiteral("price_electricity"), 0.35},
                {QStringLiteral("price_heating_average"), 0.12},
                {QStringLiteral("co2_gas"), 0.20},         {QStringLiteral("co2_oil"), 0.27},
                {QStringLiteral("co2_wood"), 0.03},        {QStringLiteral("co2_electricity"), 0.38},
                {QStringLiteral("co2_heating_average"), 0.24},
                {QStringLiteral("comfort_low"), 19},       {QStringLiteral("comfort_high"), 22}});
    const TQuestions q = Questions(b);
    const TCalculations c = Calculations(b, q);
    DGoalNode* heat = KeepsTheHeat(b, q, c);
    DGoalNode* heating = EfficientHeating(b, q, c);
    DGoalNode* electricity = ModestElectricity(b, q, c);
    DGoalNode* hotWater = SparingHotWater(b, q);
    Comfortable(b, q);

    DGoalNode* overall = b.Goal(QStringLiteral("Home is energy efficient"));
    DNode* areas = Evidence(b, overall);
    b.Holder(areas, heat, 2);
    b.Holder(areas, heating, 2);
    b.Holder(areas, electricity);
    b.Holder(areas, hotWater);

    FirstStep(b, {{QStringLiteral("Priority insulation"), heat},
                  {QStringLiteral("Priority heating"), heating},
                  {QStringLiteral("Priority electricity"), electricity},
                  {QStringLiteral("Priority hot water"), hotWater}});
    return kb;
}
