/*
 * Builds one analysis of the knowledge base from two layers of ini settings: the result topics,
 * the data topics beneath them in a chosen order, and a script engine loaded with both. Data
 * topics are asked in turn through GetNextTopic, which passes over those with no positive impact.
 * DataImpacts works the impacts out and keeps them until the knowledge base's notice mark changes.
 * A page comes either from a section's plain text or from a script whose printed output gathers in
 * fSB and is then expanded by the application's parser.
 */
#include "app/uKVEng_Analysis.h"

#include "app/KvMessageBox.h"
#include "app/ZorvBesenUtils.h"
#include "app/uKVEng_App.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"

#include <vector>

namespace {

// The ini section that holds every option, read by ReadOption, Option and the constructor.
const QString kOptions = QStringLiteral("options");

// The number the impact's text of 15 significant digits reads back to, so
// that impacts that differ only in their last bits sort as equal.
double roundedImpact(double anImpact)
{
    double rounded = anImpact;
    // Formatting and reading back use the same dot settings, so the locale's decimal separator
    // plays no part in the rounding.
    TZorvMathUtils::TextToFloat(TZorvMathUtils::FloatToStr(anImpact, TZorvMathUtils::fDotFormatSettings()), rounded,
                                TZorvMathUtils::fDotFormatSettings());
    return rounded;
}

DSimpleVarNode* asDataTopic(DBossNode* aTopic)
{
    // Null for a null topic or any topic whose class is not kvSVAR; the cast is made only after
    // the class check.
    return aTopic && aTopic->ClassID() == kvSVAR ? static_cast<DSimpleVarNode*>(aTopic) : nullptr;
}

}  // namespace

DKalvorinAnalysis::DKalvorinAnalysis(DKalvorinApp& anApp, const QString& anID) : fApp(anApp), fID(anID)
{
    // fKB may be null; each step below that walks the knowledge base is guarded by it.
    fKB = fApp.GetKnowledgeBase();
    fIni.SetHungryRead(true);
    // Two layers of settings: the text stored under this analysis's ID and the text stored under
    // "analysis".
    fIni.OverrideIniFile().SetAsString(fApp.GetAppSetting(anID));
    fIni.DefaultIniFile().SetAsString(fApp.GetAppSetting(QStringLiteral("analysis")));
    fTitle = fApp.Parse(fIni.ReadString(QStringLiteral("meta"), QStringLiteral("title"), anID));
    fHidden = ReadOption(QStringLiteral("hidden"));
    fAutoCalcStats = ReadOption(QStringLiteral("auto calc stats"));
    fResultsFilename = fIni.ReadString(kOptions, QStringLiteral("results filename"), QStringLiteral("results"));
    QStringList noLinkImages;
    fIni.ReadSectionValues(QStringLiteral("no-link images"), noLinkImages, true);
    for (const QString& line : noLinkImages) {
        // Blank lines are dropped; each name is kept trimmed.
        if (const QString name = TZorvStringUtils::Trim(line); !name.isEmpty())
            fNolinkImageNames.append(name);
    }
    if (fKB) {
        CollectResultTopics();
        CollectDataTopics();
        // When result topics are listed and no data sort is set, the empty value matches no case
        // of SortDataTopics, so data topics keep the order their antecedents were collected in;
        // otherwise the default is alphabetical.
        const QString defaultSort = fResultTopicsListed ? QString() : QStringLiteral("alpha");
        SortDataTopics(fIni.ReadString(kOptions, QStringLiteral("data sort"), defaultSort).toLower());
        // Refilled after sorting, so fDataImpactTopics holds the same topics as fDataTopics in the
        // new order; an impact sort has already used the unsorted list, and its cached impacts are
        // keyed by topic, not by position.
        fDataImpactTopics.Clear();
        for (DSimpleVarNode* topic : fDataTopics)
            fDataImpactTopics.Add(topic);
    }
    // Functions are registered before the set-up script runs, since that script calls Device and
    // include.
    fBesen = std::make_unique<TBesenEngine>();
    RegisterScriptFunctions();
    TBesenHelper::ExecuteScript(*fBesen, SetUpScript());
}

DKalvorinAnalysis::~DKalvorinAnalysis() = default;

bool DKalvorinAnalysis::ReadOption(const QString& aKey)
{
    try {
        // A value that is not a boolean makes ReadBool throw EConvertError; it is reported, logged
        // and read as false, so the analysis still opens.
        return fIni.ReadBool(kOptions, aKey, false);
    } catch (const EConvertError&) {
        const QString message =
            QStringLiteral("The option \"%1\" of the analysis \"%2\" is neither true nor false.").arg(aKey, fID);
        TKvMessageBox::ShowMessage(message);
        fApp.Log(QStringLiteral("eaten exception"), message);
        return false;
    }
}

DBossNode* DKalvorinAnalysis::ResolveTopic(const QString& aLine) const
{
    // A name wins; otherwise a line like "42=Fever" resolves by the number before the first '=',
    // here node 42. A leading '=' or a non-numeric prefix gives null.
    if (DBossNode* named = fKB->GetNamedObject(aLine))
        return named;
    const qsizetype equals = aLine.indexOf(u'=');
    qint32 id = 0;
    if (equals > 0 && TZorvMathUtils::ZorvVal(aLine.left(equals), id))
        return fKB->GetNodeFromID(id);
    return nullptr;
}

void DKalvorinAnalysis::ReadTopicSection(const QString& aSection, DBossNodeList& aTopics) const
{
    QStringList lines;
    fIni.ReadSectionValues(aSection, lines, false);
    for (const QString& line : lines) {
        const QString trimmed = TZorvStringUtils::Trim(line);
        if (trimmed.isEmpty())
            continue;
        // Each line that resolves to nothing is reported in a box of its own and left out.
        if (DBossNode* topic = ResolveTopic(trimmed))
            aTopics.Add(topic);
        else
            TKvMessageBox::ShowMessage(QStringLiteral("Topic \"%1\" not found in knowledge base.").arg(trimmed));
    }
}

void DKalvorinAnalysis::CollectResultTopics()
{
    QStringList lines;
    fIni.ReadSectionValues(QStringLiteral("result topics"), lines, false);
    // The flag goes by lines read, not topics found: a section whose lines all fail to resolve
    // still counts as listed and leaves fTopics empty.
    fResultTopicsListed = !lines.isEmpty();
    if (fResultTopicsListed) {
        ReadTopicSection(QStringLiteral("result topics"), fTopics);
        return;
    }
    // Without a list, every group, goal and calculation is a result, in that order; variables
    // never are.
    for (int i = 0; i < fKB->GroupCount(); ++i)
        fTopics.Add(fKB->GetGroup(i));
    for (int i = 0; i < fKB->GoalCount(); ++i)
        fTopics.Add(fKB->GetGoal(i));
    for (int i = 0; i < fKB->CalcCount(); ++i)
        fTopics.Add(fKB->GetCalc(i));
}

void DKalvorinAnalysis::CollectDataTopics()
{
    DBossNodeList antecedents(false);
    // Antecedents of every result go into one list; only the kvSVAR ones among them become data
    // topics, added to both lists in the same order.
    for (DBossNode* topic : fTopics)
        topic->CollectAntecedents(antecedents);
    for (DBossNode* topic : antecedents) {
        if (DSimpleVarNode* data = asDataTopic(topic)) {
            fDataTopics.Add(data);
            fDataImpactTopics.Add(data);
        }
    }
}

void DKalvorinAnalysis::SortDataTopics(const QString& aDataSort)
{
    // Any sort name other than these three leaves the order unchanged.
    if (aDataSort == u"alpha") {
        fDataTopics.SortOnNameAscending();
    } else if (aDataSort == u"impact") {
        // Each key is formed once, never inside the comparison.
        QHash<const DBossNode*, double> keys;
        for (const auto& [topic, impact] : DataImpacts().asKeyValueRange())
            keys.insert(topic, roundedImpact(impact));
        // Larger impacts come first; a topic missing from keys would count as 0.
        fDataTopics.Sort([&keys](const DSimpleVarNode* a, const DSimpleVarNode* b) { return keys.value(a) > keys.value(b); });
    } else if (aDataSort == u"custom") {
        DBossNodeList listed(false);
        ReadTopicSection(QStringLiteral("custom data order"), listed);
        // Walking the list from its end and moving each topic to the front leaves the listed
        // topics first, in listed order, with the rest behind in their old order: with A,B,C,D and
        // a list C,A, moving A gives A,B,C,D, then moving C gives C,A,B,D. Listed topics that are
        // not kvSVAR are skipped.
        for (int i = listed.Count() - 1; i >= 0; --i) {
            if (DSimpleVarNode* data = asDataTopic(listed[i])) {
                fDataTopics.Remove(data);
                fDataTopics.Insert(0, data);
            }
        }
    }
}

// Whether a topic of the knowledge base is required. Only through one can a
// data topic have an impact on a result it is no antecedent of.
bool DKalvorinAnalysis::AnyTopicRequired() const
{
    const auto anyOf = [](int aCount, const auto& aTopicAt) {
        for (int i = 0; i < aCount; ++i) {
            if (aTopicAt(i)->Required())
                return true;
        }
        return false;
    };
    // Stops at the first required topic; groups are checked first and variables last.
    return anyOf(fKB->GroupCount(), [this](int i) { return fKB->GetGroup(i); }) ||
           anyOf(fKB->GoalCount(), [this](int i) { return fKB->GetGoal(i); }) ||
           anyOf(fKB->CalcCount(), [this](int i) { return fKB->GetCalc(i); }) ||
           anyOf(fKB->VarCount(), [this](int i) { return fKB->GetVar(i); });
}

const QHash<const DBossNode*, double>& DKalvorinAnalysis::DataImpacts()
{
    // The cache holds while the notice mark equals the one recorded at the last computation; the
    // first call, with no mark yet, always computes.
    if (fImpactsMark && *fImpactsMark == fKB->NoticeMark())
        return fImpacts;
    fImpacts.clear();
    // Each data topic starts at 0, so one that no result reaches still has an entry.
    for (DBossNode* topic : fDataImpactTopics)
        fImpacts.insert(topic, 0);
    std::vector<double> impacts;
    // Adds one block of the flat vector, starting at aFirst, to each topic's sum; a topic gains
    // only where aBelow allows it and its impact is not ERROR_FLAG.
    const auto add = [this, &impacts](const DBossNodeList& theTopics, std::size_t aFirst, const auto& aBelow) {
        for (int i = 0; i < theTopics.Count(); ++i) {
            const double impact = impacts[aFirst + static_cast<std::size_t>(i)];
            if (aBelow(aFirst + static_cast<std::size_t>(i)) && impact != ERROR_FLAG)
                fImpacts[theTopics[i]] += impact;
        }
    };
    if (!AnyTopicRequired()) {
        // Without required topics nothing outside the part below a result
        // bears on its impacts, and data topics that are no antecedent of a
        // result have no impact on it: the impacts on all results are worked
        // out together, each over its own part.
        std::vector<char> below;
        // The vectors hold one row per result: with 3 data topics, the impact of data topic 1 on
        // result 2 sits at 2 * 3 + 1 = 7, and below tells whether that topic lies under that
        // result.
        DBossNode::CollectImpactsBelow(fTopics, fDataImpactTopics, impacts, below);
        for (int r = 0; r < fTopics.Count(); ++r)
            add(fDataImpactTopics, static_cast<std::size_t>(r) * static_cast<std::size_t>(fDataImpactTopics.Count()),
                [&below](std::size_t anAt) { return below[anAt] != 0; });
    } else {
        // With a required topic, each result is prepared and computed on its own; CollectImpacts
        // fills the vector from index 0 for that result, and every entry counts.
        DBossNodeList antecedents(false);
        for (DBossNode* result : fTopics) {
            result->PrepareImpacts(antecedents);
            result->CollectImpacts(fDataImpactTopics, impacts);
            add(fDataImpactTopics, 0, [](std::size_t) { return true; });
        }
    }
    fImpactsMark = fKB->NoticeMark();
    return fImpacts;
}

double DKalvorinAnalysis::PlainDataImpact(DBossNode* aTopic)
{
    // Used for topics outside the data topics: GetImpact's answer for each result is summed,
    // ERROR_FLAG left out.
    double sum = 0;
    DBossNodeList scratch(false);
    for (DBossNode* result : fTopics) {
        result->CollectAntecedentImpact(scratch);
        const double impact = aTopic->GetImpact(result);
        if (impact != ERROR_FLAG)
            sum += impact;
    }
    return sum;
}

double DKalvorinAnalysis::DataImpact(DBossNode* aTopic)
{
    // Without a knowledge base no topic has an impact.
    if (!fKB)
        return 0;
    const QHash<const DBossNode*, double>& impacts = DataImpacts();
    // Data topics take the cached sum; any other topic is worked out afresh on each call.
    if (const auto known = impacts.constFind(aTopic); known != impacts.constEnd())
        return *known;
    return PlainDataImpact(aTopic);
}

DSimpleVarNode* DKalvorinAnalysis::GetNextTopic()
{
    // The search starts just after the current topic, or at the first topic when there is no
    // current one.
    const int current = fCurrentDataTopic ? fDataTopics.IndexOf(fCurrentDataTopic) : -1;
    for (int i = current + 1; i < fDataTopics.Count(); ++i) {
        DSimpleVarNode* topic = fDataTopics[i];
        // A topic is asked only if it has no data, was not skipped or ignored, and still has a
        // positive impact; null means nothing is left to ask.
        if (!topic->HasData() && !topic->Skipped() && !topic->GetIgnore() && DataImpact(topic) > 0)
            return topic;
    }
    return nullptr;
}

bool DKalvorinAnalysis::GetHasData()
{
    for (DSimpleVarNode* topic : fDataTopics) {
        // A skipped topic counts as answered here.
        if (topic->HasData() || topic->Skipped())
            return true;
    }
    return false;
}

void DKalvorinAnalysis::ClearData()
{
    // The batch object lives through the whole loop, so every clear and unskip takes place within
    // it.
    const TUpdateBatch batch;
    for (DSimpleVarNode* topic : fDataTopics) {
        topic->ClearValue();
        topic->SetSkipped(false);
    }
}

void DKalvorinAnalysis::UnSkipAll()
{
    for (DSimpleVarNode* topic : fDataTopics)
        topic->SetSkipped(false);
}

void DKalvorinAnalysis::UpdateStatsData()
{
    int withData = 0;
    int needed = 0;
    for (DSimpleVarNode* topic : fDataTopics) {
        // Topics with data count as needed whatever their impact; those without count only when
        // their impact is positive. For example, 3 with data and 1 more still needed give 3 / 4 =
        // 0.75.
        if (topic->HasData()) {
            ++withData;
            ++needed;
        } else if (DataImpact(topic) > 0) {
            ++needed;
        }
    }
    fApp.SetUserSettingAsInt(fID + QStringLiteral(".nTopics"), needed);
    fApp.SetUserSettingAsInt(fID + QStringLiteral(".nTopicsWithData"), withData);
    // When nothing is needed the ratio is 0 rather than a division by zero.
    fApp.SetUserSettingAsDouble(fID + QStringLiteral(".data_satisfaction"),
                                needed == 0 ? 0.0 : static_cast<double>(withData) / needed);
}

// Scripts and pages

void DKalvorinAnalysis::RegisterScriptFunctions()
{
    TBesenEngine& engine = *fBesen;
    engine.RegisterFunction(QStringLiteral("meta"), 1, [this](const TBesenArguments& a) { return Meta(a); });
    engine.RegisterFunction(QStringLiteral("option"), 1, [this](const TBesenArguments& a) { return Option(a); });
    // print and println write into fSB, which RunScript reads and empties; the tag form of print
    // expands its text with the application's parser.
    TBesenHelper::RegisterOutputFunctions(engine, fSB, [this](const QString& aText) { return fApp.Parse(aText); });
    engine.RegisterFunction(QStringLiteral("include"), 1, [this](const TBesenArguments& a) { return Include(a); });
    engine.RegisterFunction(QStringLiteral("parse"), 1, [this](const TBesenArguments& a) { return ParseText(a); });
    engine.RegisterFunction(QStringLiteral("UsingRTL"), 0, [this](const TBesenArguments& a) { return UsingRTL(a); });
    BesenRegisterHostClasses(engine, fApp.Handles());
}

QStringList DKalvorinAnalysis::SetUpScript()
{
    QStringList lines;
    fIni.ReadSectionValues(QStringLiteral("script init"), lines, false);
    // The ini's script init lines come first, then the Device object and the two shared includes,
    // which therefore run after device is defined.
    lines << QStringLiteral("var device = new Device();") << QStringLiteral("include(\"js.analysis\");")
          << QStringLiteral("include(\"js.analysis.local\");");
    TBesenHandleRegistry& handles = fApp.Handles();
    if (fKB)
        lines << QStringLiteral("var kb = %1;").arg(handles.NewKnowledgeBase(fKB));
    lines << QStringLiteral("resultTopics = [];");
    for (DBossNode* topic : fTopics)
        lines << QStringLiteral("resultTopics.push(%1);").arg(handles.NewTopic(topic));
    lines << QStringLiteral("dataTopics = [];");
    for (DSimpleVarNode* topic : fDataTopics)
        lines << QStringLiteral("dataTopics.push(%1);").arg(handles.NewTopic(topic));
    lines << QStringLiteral("topics = {};");
    // Without a knowledge base fTopics and fDataTopics are empty, so both arrays stay empty and
    // topics remains an empty object.
    if (!fKB)
        return lines;
    // Each topic is stored under its name as TopicKeyLiteral writes it, with a handle of its own
    // from NewTopic.
    const auto store = [&](DBossNode* aTopic) {
        lines << QStringLiteral("topics[%1] = %2;")
                     .arg(TBesenHandleRegistry::TopicKeyLiteral(aTopic->GetName()), handles.NewTopic(aTopic));
    };
    for (int i = 0; i < fKB->GroupCount(); ++i)
        store(fKB->GetGroup(i));
    for (int i = 0; i < fKB->GoalCount(); ++i)
        store(fKB->GetGoal(i));
    for (int i = 0; i < fKB->CalcCount(); ++i)
        store(fKB->GetCalc(i));
    for (int i = 0; i < fKB->VarCount(); ++i)
        store(fKB->GetVar(i));
    return lines;
}

TBesenValue DKalvorinAnalysis::Meta(const TBesenArguments& aArguments) const
{
    // A missing argument gives the default value; a missing key gives an empty string.
    if (aArguments.empty())
        return TBesenValue();
    return TBesenValue::String(
        fIni.ReadString(QStringLiteral("meta"), TBESENValueHelper::AsString(aArguments[0]), QString()));
}

TBesenValue DKalvorinAnalysis::Option(const TBesenArguments& aArguments) const
{
    if (aArguments.empty())
        return TBesenValue();
    const QString fallback = aArguments.size() > 1 ? TBESENValueHelper::AsString(aArguments[1]) : QString();
    return TBesenValue::String(fIni.ReadString(kOptions, TBESENValueHelper::AsString(aArguments[0]), fallback));
}

TBesenValue DKalvorinAnalysis::Include(const TBesenArguments& aArguments)
{
    if (aArguments.empty())
        return TBesenValue();
    const QString name = TBESENValueHelper::AsString(aArguments[0]);
    // Names compare case-insensitively and are recorded before their script runs, so a script that
    // includes itself, or a name already run (even one that failed), is not run again.
    if (fIncludedScripts.contains(name, Qt::CaseInsensitive))
        return TBesenValue();
    fIncludedScripts.append(name);
    // The text is expanded by the application's parser before it is split into lines and run; an
    // error is shown by ExecuteScript, and include returns nothing either way.
    TBesenHelper::ExecuteScript(*fBesen, TBesenHelper::ScriptLines(fApp.Parse(fApp.GetText(name))));
    return TBesenValue();
}

TBesenValue DKalvorinAnalysis::ParseText(const TBesenArguments& aArguments)
{
    if (aArguments.empty())
        return TBesenValue();
    const QString text = fApp.Parse(TBESENValueHelper::AsString(aArguments[0]));
    // Only an empty expansion falls back, and the fallback is returned unexpanded.
    if (text.isEmpty() && aArguments.size() > 1)
        return TBesenValue::String(TBESENValueHelper::AsString(aArguments[1]));
    return TBesenValue::String(text);
}

TBesenValue DKalvorinAnalysis::UsingRTL(const TBesenArguments&) const
{
    return TBesenValue::Boolean(fApp.UsingRtlLanguage());
}

QString DKalvorinAnalysis::RunScript(const QStringList& aLines)
{
    // Output left over from an earlier run is cleared, and exchange leaves fSB empty afterwards;
    // what a failing script printed before its error is still returned.
    fSB.clear();
    TBesenHelper::ExecuteScript(*fBesen, aLines);
    const QString printed = std::exchange(fSB, QString());
    return fApp.Parse(printed);
}

QString DKalvorinAnalysis::Page(const QString& aSection, const QString& aDefaultScript, bool anExpandPlain)
{
    QStringList lines;
    fIni.ReadSectionValues(aSection, lines, false);
    const QString text = TZorvStringUtils::Trim(lines.join(QStringLiteral("\r\n")));
    // A section of nothing but blank space counts as empty and runs the default script instead.
    if (text.isEmpty())
        return RunScript({aDefaultScript});
    // The first line as written: "// Script" marks a script, " // Script" does not.
    const QString& first = lines.first();
    if (first.startsWith(QStringLiteral("//"))) {
        qsizetype from = 0;
        qsizetype to = first.size();
        // Slashes and characters up to space are stripped from both ends, so "// Script for
        // results" leaves "Script for results", which matches once lowercased.
        const auto strippable = [](QChar c) { return c == u'/' || c.unicode() <= 32; };
        while (from < to && strippable(first[from]))
            ++from;
        while (to > from && strippable(first[to - 1]))
            --to;
        // A script page runs every line, including the marker line, which is a comment to the
        // script.
        if (first.mid(from, to - from).toLower().startsWith(QStringLiteral("script")))
            return RunScript(lines);
    }
    // Plain text is expanded only when asked: the intro page is, the results page is not.
    return anExpandPlain ? fApp.Parse(text) : text;
}

QString DKalvorinAnalysis::GetIntroPage()
{
    return Page(QStringLiteral("introduction"), QStringLiteral("PrintDefaultIntro();"), true);
}

QString DKalvorinAnalysis::GetResultsPage()
{
    return Page(QStringLiteral("results"), QStringLiteral("PrintDefaultResults();"), false);
}

QString DKalvorinAnalysis::QuestionPageHtml(bool aRightToLeft)
{
    DSimpleVarNode* topic = fCurrentDataTopic;
    // Without a current data topic the page is empty.
    if (!topic)
        return QString();
    QStringList lines;
    lines << QStringLiteral("<body") + (aRightToLeft ? QStringLiteral(" dir=\"rtl\"") : QString()) + u'>'
          << QStringLiteral("<div class=\"analysis-question\">") << QStringLiteral("<h2>") + topic->GetDisplayName();
    if (topic->HasHyperLink())
        lines << QStringLiteral(" <a id=\"ShowDocument(") + topic->GetHyperLink() +
                     QStringLiteral(")\"><img src=\"gui_imgInfo\"></a>");
    lines << QStringLiteral("</h2>") << QStringLiteral("<p>") + fApp.AddGlossaryLinks(topic->GetHint()) + QStringLiteral("</p>")
          << QStringLiteral("</div>") << QStringLiteral("</body>");
    // Lines are joined with CR LF, and one more CR LF ends the last line.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}
