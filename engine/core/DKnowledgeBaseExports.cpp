// The exports of a knowledge base's current state (constants file, tables,
// XML document, report, JSON) and the two imports (constants file, JSON).

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Finite.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvJSON.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextEncoding.h"
#include "foundation/ZorvXml.h"

#include <algorithm>
#include <vector>

namespace {

using enum KV_JsonOutputOptions;

// Each exported text line ends with this CR LF pair. withoutLineBreaks also matches the pair so
// that it can remove it.
const QString kCrLf = QStringLiteral("\r\n");

QString floatText(double x)
{
    // The one number format shared by the constants file, the tables, the XML document and the
    // report.
    return TZorvMathUtils::FloatToStr(x);
}

// The number, or nothing for ERROR_FLAG.
QString valueText(double x)
{
    return x == ERROR_FLAG ? QString() : floatText(x);
}

// Every line, the last included, gets a CR LF, so an empty list gives an empty text.
QString linesText(const QStringList& aLines)
{
    QString text;
    for (const QString& line : aLines)
        text += line + kCrLf;
    return text;
}

void saveAnsiText(const QString& fn, const QStringList& aLines)
{
    // The whole text is built and converted to ANSI before a single atomic save, so a reader never
    // sees a half-written file.
    TZorvFileUtils::SaveFileAtomically(fn, TZorvTextEncoding::ToAnsi(linesText(aLines)));
}

// Every line break (CR LF, LF, CR) as one space.
QString withoutLineBreaks(QString s)
{
    // The CR LF pair must go first. Otherwise "a\r\nb" would become "a  b" with two spaces, where
    // this gives "a b".
    return s.replace(kCrLf, QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
}

// A field of the tab-separated table. A line break would end the row, so it
// goes the way of the report's hints.
QString StripTabs(QString s)
{
    // A tab becomes two spaces before the line breaks are removed, so "x\ty" comes out as "x  y"
    // and the row keeps its six columns.
    return withoutLineBreaks(s.replace(u'\t', QStringLiteral("  ")));
}

// A field of the comma-separated table, quoted as RFC 4180 asks: when it
// holds a comma, a double quote or a line break, with its quotes doubled.
QString AddQuotes(QString s)
{
    // A field is left as it is unless it holds a comma, a quote or a line break. For example, say
    // "hi", ok becomes "say ""hi"", ok" with the outer quotes added.
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\r') && !s.contains(u'\n'))
        return s;
    return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString CleanHint(QString s)
{
    // Unlike StripTabs, a tab becomes a single space here. This is used for hints in the report.
    return withoutLineBreaks(s.replace(u'\t', u' '));
}

QString typeWord(const DBossNode* aTopic)
{
    // Goals, and any class not named in a case, are reported as "dependency network".
    switch (aTopic->ClassID()) {
    case kvSVAR: return QStringLiteral("data");
    case kvCVAR: return QStringLiteral("calculation");
    default: return QStringLiteral("dependency network");
    }
}

QString className(const DBossNode* aTopic)
{
    // Groups, and any ClassID not listed, take the group class name.
    switch (aTopic->ClassID()) {
    case kvSVAR: return QStringLiteral("DSimpleVarNode");
    case kvCVAR: return QStringLiteral("DCalcedVarNode");
    case kvGOAL: return QStringLiteral("DGoalNode");
    default: return QStringLiteral("DGoalGroupNode");
    }
}

QString variableText(const DVarNode* aVariable)
{
    // A variable with no value item gives an empty text.
    const DChoiceItem* item = aVariable->GetValue();
    return item ? item->AsString() : QString();
}

bool isForced(const DBossNode* aTopic)
{
    // Only whether the topic is forced is wanted; the forced value that Forced fills in is thrown
    // away.
    double ignored;
    return aTopic->Forced(ignored);
}

QString flagText(bool aFlag)
{
    // Flags come out as "1" or "0", the two values the XML header's DTD allows for forced and
    // ignored.
    return aFlag ? QStringLiteral("1") : QStringLiteral("0");
}

// One topic's line of the three tables.
struct TTopicRow {
    // The fields hold raw text. Each of the three table formats does its own escaping.
    QString name;
    QString hint;
    QString type;
    QString value;
    QString forced;
    QString ignored;
};

// Simple variables, calculated variables, goals, each list in name order.
std::vector<TTopicRow> tableRows(DKnowledgeBase& aKB)
{
    std::vector<TTopicRow> rows;
    auto add = [&rows](DBossNode* aTopic, const QString& aValue) {
        rows.push_back({aTopic->GetName(), aTopic->GetHint(), typeWord(aTopic), aValue, flagText(isForced(aTopic)),
                        flagText(aTopic->GetIgnore())});
    };
    // A simple variable's value is its item's text, or empty when it has no item.
    for (int i = 0; i < aKB.VarCount(); ++i)
        add(aKB.GetVar(i), variableText(aKB.GetVar(i)));
    for (int i = 0; i < aKB.CalcCount(); ++i) {
        // Each calculation is evaluated once. ERROR_FLAG reads "invalid" here, while the report
        // leaves that value empty.
        const double x = aKB.GetCalc(i)->Evaluate();
        add(aKB.GetCalc(i), x == ERROR_FLAG ? QStringLiteral("invalid") : floatText(x));
    }
    // A goal's value is always written as a number, ERROR_FLAG included.
    for (int i = 0; i < aKB.GoalCount(); ++i)
        add(aKB.GetGoal(i), floatText(aKB.GetGoal(i)->Evaluate()));
    return rows;
}

// These names are the header of both tables and also the element names of each topic in the XML
// document. Their order must match the TTopicRow fields.
const QStringList kTableHeader = {QStringLiteral("name"),  QStringLiteral("hint"),   QStringLiteral("type"),
                                  QStringLiteral("value"), QStringLiteral("forced"), QStringLiteral("ignored")};

const QStringList kStateHeaders = {
    QStringLiteral("<?xml version='1.0' encoding='utf-16'?>"),
    QStringLiteral("<!DOCTYPE Kalvorin_State["),
    QStringLiteral("<!ELEMENT Kalvorin_State (meta,topics)>"),
    QStringLiteral("<!ELEMENT meta (knowledgebase,user)>"),
    QStringLiteral("<!ELEMENT topics (topic+)>"),
    QStringLiteral("<!ATTLIST knowledgebase name CDATA #IMPLIED>"),
    QStringLiteral("<!ATTLIST user name CDATA #IMPLIED>"),
    QStringLiteral("<!ATTLIST user organization CDATA #IMPLIED>"),
    QStringLiteral("<!ATTLIST user email CDATA #IMPLIED>"),
    QStringLiteral("<!ATTLIST topic name CDATA #REQUIRED>"),
    QStringLiteral("<!ATTLIST topic hint CDATA #IMPLIED>"),
    QStringLiteral("<!ATTLIST topic type CDATA #REQUIRED>"),
    QStringLiteral("<!ATTLIST topic value CDATA #IMPLIED>"),
    QStringLiteral("<!ATTLIST topic forced ( 0 | 1 ) \"0\">"),
    QStringLiteral("<!ATTLIST topic ignored ( 0 | 1 ) \"0\">"),
    QStringLiteral("]>"),
};

// This is the header shared by the report's goal and equation sections.
const QString kReportColumns =
    QStringLiteral("Name\tHint\tValue\tData Needs% (0=has no data, 100=has all data needs met)");

// The report lines of a goal or a calculation.
QString resultLine(DBossNode* aTopic, const QString& aValue)
{
    // A negative dissatisfaction is clamped to zero, so the percentage never goes above 100. For
    // example, dd 0.25 gives 75 and dd -0.5 gives 100.
    const double dd = std::max(aTopic->DataDissatisfaction(), 0.0);
    // The hint is cleaned of tabs and breaks, but the name is written unchanged.
    return QStringList{aTopic->GetName(), CleanHint(aTopic->GetHint()), aValue, floatText((1 - dd) * 100)}.join(u'\t');
}

// JSON

void WriteTopicInfo(TJsonValue& anObject, DBossNode* aTopic, KV_JsonOutputOptionsSet someOptions)
{
    // The name is written when asked for or when the id is not, so every entry carries a name or
    // an id. With neither option set, only the name is written.
    if (someOptions.Contains(joIncludeName) || !someOptions.Contains(joIncludeID))
        anObject.GetValue(QStringLiteral("name"))->SetAsString(aTopic->GetName());
    if (someOptions.Contains(joIncludeID))
        anObject.GetValue(QStringLiteral("id"))->SetAsInteger(aTopic->GetID());
    if (someOptions.Contains(joIncludeHint))
        anObject.GetValue(QStringLiteral("hint"))->SetAsString(aTopic->GetHint());
    if (someOptions.Contains(joIncludeTopicType))
        anObject.GetValue(QStringLiteral("type"))->SetAsString(className(aTopic));
    // Ignore and forced are written only when true; a reader must take an absent key as false.
    if (aTopic->GetIgnore())
        anObject.GetValue(QStringLiteral("ignore"))->SetAsBoolean(true);
    if (isForced(aTopic))
        anObject.GetValue(QStringLiteral("forced"))->SetAsBoolean(true);
}

// A variable's value by the use of its value item. A variable that has data
// only by being ignored has no item, and its value is null.
void setDataValue(TJsonValue& aValue, const DSimpleVarNode* aVariable)
{
    const DChoiceItem* item = aVariable->GetValue();
    if (!item)
        return;
    // Numeric items become JSON numbers, affirmative and negative items become booleans, and every
    // other use is written as text.
    switch (item->Use()) {
    case KV_UseFlags::use_numeric: aValue.SetAsFloat(item->AsFloat()); break;
    case KV_UseFlags::use_affirmative:
    case KV_UseFlags::use_negative: aValue.SetAsBoolean(item->AsBoolean()); break;
    default: aValue.SetAsString(item->AsString());
    }
}

void addData(TJsonValue& aRoot, DKnowledgeBase& aKB, KV_JsonOutputOptionsSet someOptions)
{
    TJsonValue* data = aRoot.GetValue(QStringLiteral("data"));
    // The result is not used; the call is made for its effect on the member only.
    data->AsArray();
    for (int i = 0; i < aKB.VarCount(); ++i) {
        DSimpleVarNode* variable = aKB.GetVar(i);
        // Without joIncludeNulls, variables without data are left out. With it, they appear and
        // their value stays null.
        if (!variable->HasData() && !someOptions.Contains(joIncludeNulls))
            continue;
        auto entry = std::make_unique<TJsonValue>();
        WriteTopicInfo(*entry, variable, someOptions);
        // GetValue creates the "value" key before it is filled, so the key is present even when
        // setDataValue leaves it null.
        setDataValue(*entry->GetValue(QStringLiteral("value")), variable);
        data->Append(std::move(entry));
    }
}

void addConstants(TJsonValue& aRoot, const DKnowledgeBase& aKB)
{
    TJsonValue* constants = aRoot.GetValue(QStringLiteral("constants"));
    constants->AsArray();
    for (int i = 0; i < aKB.ConstantCount(); ++i) {
        double x;
        // GetConstantByIndex returns the name and fills x with the value.
        const QString name = aKB.GetConstantByIndex(i, x);
        auto entry = std::make_unique<TJsonValue>();
        entry->GetValue(QStringLiteral("name"))->SetAsString(name);
        TJsonValue* value = entry->GetValue(QStringLiteral("value"));
        // An ERROR_FLAG constant keeps a "value" key that is null.
        if (x != ERROR_FLAG)
            value->SetAsFloat(x);
        constants->Append(std::move(entry));
    }
}

// A calculation's ERROR_FLAG is written null; a goal's or a group's value
// always as the number.
void addResult(TJsonValue& aResults, DBossNode* aTopic, bool aNullForError, KV_JsonOutputOptionsSet someOptions)
{
    auto entry = std::make_unique<TJsonValue>();
    WriteTopicInfo(*entry, aTopic, someOptions);
    // The topic is evaluated once; the same evaluation gives the value written here.
    const double x = aTopic->Evaluate();
    TJsonValue* value = entry->GetValue(QStringLiteral("value"));
    if (!(aNullForError && x == ERROR_FLAG))
        value->SetAsFloat(x);
    // dd is written raw, without the clamp at zero that the report applies.
    entry->GetValue(QStringLiteral("dd"))->SetAsFloat(aTopic->DataDissatisfaction());
    aResults.Append(std::move(entry));
}

void addResults(TJsonValue& aRoot, DKnowledgeBase& aKB, KV_JsonOutputOptionsSet someOptions)
{
    TJsonValue* results = aRoot.GetValue(QStringLiteral("results"));
    results->AsArray();
    // Calculations, goals and groups share one array in that order. Only the "type" key, when
    // requested, tells them apart.
    if (someOptions.Contains(joIncludeCalcs)) {
        for (int i = 0; i < aKB.CalcCount(); ++i)
            addResult(*results, aKB.GetCalc(i), true, someOptions);
    }
    if (someOptions.Contains(joIncludeGoals)) {
        for (int i = 0; i < aKB.GoalCount(); ++i)
            addResult(*results, aKB.GetGoal(i), false, someOptions);
    }
    if (someOptions.Contains(joIncludeGroups)) {
        for (int i = 0; i < aKB.GroupCount(); ++i)
            addResult(*results, aKB.GetGroup(i), false, someOptions);
    }
}

// The member, or null when absent; never adds one.
TJsonValue* member(TJsonValue& anObject, const QString& aKey)
{
    return anObject.HasField(aKey) ? anObject.GetValue(aKey) : nullptr;
}

QString memberText(TJsonValue& anObject, const QString& aKey)
{
    TJsonValue* value = member(anObject, aKey);
    // An absent member gives an empty text.
    return value ? value->AsString() : QString();
}

// A number that is no finite one (an object's or an array's NaN) counts as
// no value, as it does when a stream is read.
double importedNumber(const TJsonValue& aValue)
{
    return Finite(aValue.AsFloat());
}

void importConstant(DKnowledgeBase& aKB, TJsonValue& anEntry)
{
    const QString name = memberText(anEntry, QStringLiteral("name"));
    TJsonValue* value = member(anEntry, QStringLiteral("value"));
    // A missing or null value sets the constant to ERROR_FLAG. A missing name is passed on as an
    // empty one.
    aKB.SetConstant(name, !value || value->IsNull() ? ERROR_FLAG : importedNumber(*value));
}

void importDataValue(DBossNode* aTopic, const TJsonValue& aValue)
{
    if (aValue.IsNull()) {
        aTopic->ClearValue();
        return;
    }
    // Calculations, goals and groups have no value item, so they take the number as a forced
    // value.
    DVarNode* variable = AsVariable(aTopic);
    if (!variable) {
        aTopic->ForceValue(importedNumber(aValue));
        return;
    }
    const KV_ArgumentOperators eq = KV_ArgumentOperators::EQ;
    // A JSON number becomes a numeric item; any other value is read through AsString as text. Both
    // are set with the EQ operator.
    if (aValue.IsNumber()) {
        const DChoiceItem item(aValue.AsFloat(), QString(), QString(), eq);
        variable->SetValue(&item);
    } else {
        const DChoiceItem item(aValue.AsString(), QString(), QString(), false, eq, false);
        variable->SetValue(&item);
    }
}

void importData(DKnowledgeBase& aKB, TJsonValue& anEntry)
{
    // When an entry has both keys, the id wins over the name.
    TJsonValue* id = member(anEntry, QStringLiteral("id"));
    DBossNode* topic = id ? aKB.GetNodeFromID(id->AsInteger())
                          : aKB.GetNamedObject(memberText(anEntry, QStringLiteral("name")));
    // An entry naming an unknown topic is skipped without error.
    if (!topic)
        return;
    // The ignore flag is applied after the value: clearing a value clears the
    // flag too, and the export writes an ignored variable without data with
    // "ignore" and a null value.
    if (TJsonValue* value = member(anEntry, QStringLiteral("value")))
        importDataValue(topic, *value);
    if (TJsonValue* ignore = member(anEntry, QStringLiteral("ignore")))
        topic->SetIgnore(ignore->AsBoolean());
}

}  // namespace

// Constants file

void DKnowledgeBase::ExportConstants(const QString& fn) const
{
    // Each constant becomes a "name=value" line. An ERROR_FLAG constant writes "name=" with
    // nothing after the sign.
    QStringList lines;
    for (int i = 0; i < ConstantCount(); ++i) {
        double x;
        const QString name = GetConstantByIndex(i, x);
        lines.append(name + u'=' + valueText(x));
    }
    saveAnsiText(fn, lines);
}

void DKnowledgeBase::ImportConstants(const QString& fn)
{
    // A line at a time: a file of many short lines costs no list of them.
    const QString text = TZorvStringUtils::ReadTextFile(fn);
    QStringView line;
    for (qsizetype at = 0; at < text.size();) {
        at = TZorvStringUtils::NextLine(text, at, line);
        // Only the first '=' splits the line, so the value may itself contain '='.
        const qsizetype equals = line.indexOf(u'=');
        // A line without '=' (index -1) or with an empty name (index 0) is skipped. For example,
        // "=5" is ignored while "pi=3.14" sets pi.
        if (equals <= 0)
            continue;
        double x;
        // A value that ZorvVal cannot parse stores ERROR_FLAG, so "x=abc" still creates the
        // constant x.
        SetConstant(line.left(equals).toString(),
                    TZorvMathUtils::ZorvVal(line.mid(equals + 1).toString(), x) ? x : ERROR_FLAG);
    }
}

// Tables

QString DKnowledgeBase::CurrentDataAsTSV(const QString&)
{
    // The parameter is unused. Type, forced and ignored are fixed words, so they go unescaped.
    QStringList lines{kTableHeader.join(u'\t')};
    for (const TTopicRow& row : tableRows(*this)) {
        lines.append(QStringList{StripTabs(row.name), StripTabs(row.hint), row.type, StripTabs(row.value),
                                 row.forced, row.ignored}
                         .join(u'\t'));
    }
    return linesText(lines);
}

QString DKnowledgeBase::CurrentDataAsCSV(const QString&)
{
    // The same rows as the TSV table; only name, hint and value can hold commas or quotes.
    QStringList lines{kTableHeader.join(u',')};
    for (const TTopicRow& row : tableRows(*this)) {
        lines.append(QStringList{AddQuotes(row.name), AddQuotes(row.hint), row.type, AddQuotes(row.value), row.forced,
                                 row.ignored}
                         .join(u','));
    }
    return linesText(lines);
}

QString DKnowledgeBase::CurrentDataAsXml(const QString&)
{
    TZorvXmlNode root;
    root.SetIndent(2);
    root.SetName(QStringLiteral("Kalvorin_State"));
    for (const QString& header : kStateHeaders)
        root.AddHeader(header);
    // The empty comments set the meta and topics sections apart in the output.
    root.AddComment(QString());
    TZorvXmlNode* meta = root.AddElement(QStringLiteral("meta"), QString());
    meta->AddElement(QStringLiteral("source"), QStringLiteral("Kalvorin auto-generated"));
    meta->AddElement(QStringLiteral("knowledgebase"), QString())->AddElement(QStringLiteral("name"), GetName());
    TZorvXmlNode* user = meta->AddElement(QStringLiteral("user"), QString());
    // User identity comes from the session-wide fields, not from the knowledge base.
    user->AddElement(QStringLiteral("name"), DSession::fUserName);
    user->AddElement(QStringLiteral("organization"), DSession::fUserOrganization);
    user->AddElement(QStringLiteral("email"), DSession::fUserEmailAddress);
    root.AddComment(QString());
    TZorvXmlNode* topics = root.AddElement(QStringLiteral("topics"), QString());
    for (const TTopicRow& row : tableRows(*this)) {
        TZorvXmlNode* topic = topics->AddElement(QStringLiteral("topic"), QString());
        // This order must match kTableHeader, whose entries name the elements one for one.
        const QStringList texts = {row.name, row.hint, row.type, row.value, row.forced, row.ignored};
        for (int i = 0; i < texts.size(); ++i)
            topic->AddElement(kTableHeader[i], texts[i]);
    }
    // The wide string matches the utf-16 encoding that the first header line declares.
    return root.AsWideString();
}

// Report

void DKnowledgeBase::ExportValuesToTabText(const QString& fn)
{
    QStringList lines;
    // Each section appears only when it has entries. Every section but the last, Constants, is
    // followed by a blank line.
    if (GoalCount() > 0) {
        lines << QStringLiteral("Dependency Networks") << kReportColumns;
        for (int i = 0; i < GoalCount(); ++i)
            lines << resultLine(GetGoal(i), floatText(GetGoal(i)->Evaluate()));
        lines << QString();
    }
    if (CalcCount() > 0) {
        lines << QStringLiteral("Equations") << kReportColumns;
        for (int i = 0; i < CalcCount(); ++i)
            lines << resultLine(GetCalc(i), valueText(GetCalc(i)->Evaluate()));
        lines << QString();
    }
    if (VarCount() > 0) {
        lines << QStringLiteral("Data") << QStringLiteral("Name\tHint\tValue");
        for (int i = 0; i < VarCount(); ++i) {
            DSimpleVarNode* variable = GetVar(i);
            // The data section has no Data Needs column.
            lines << QStringList{variable->GetName(), CleanHint(variable->GetHint()), variableText(variable)}.join(u'\t');
        }
        lines << QString();
    }
    if (ConstantCount() > 0) {
        lines << QStringLiteral("Constants") << QStringLiteral("Name\tValue");
        for (int i = 0; i < ConstantCount(); ++i) {
            double x;
            const QString name = GetConstantByIndex(i, x);
            lines << name + u'\t' + valueText(x);
        }
    }
    saveAnsiText(fn, lines);
}

// JSON

QString DKnowledgeBase::ExportValuesToJSON(KV_JsonOutputOptionsSet someOptions)
{
    TJsonValue root;
    root.Fields();  // with no member chosen, the empty object
    if (someOptions.Contains(joIncludeData))
        addData(root, *this, someOptions);
    if (someOptions.Contains(joIncludeConstants))
        addConstants(root, *this);
    // The results array exists only when at least one of the three result kinds is chosen.
    if (someOptions.Contains(joIncludeCalcs) || someOptions.Contains(joIncludeGoals) ||
        someOptions.Contains(joIncludeGroups))
        addResults(root, *this, someOptions);
    return someOptions.Contains(joPrettyOutput) ? root.EmitPrettyJSON() : root.EmitJSON();
}

QString DKnowledgeBase::GetDataAsJSON()
{
    // This gives data with nulls plus constants, keyed by name (no id is chosen) and compact.
    // SetDataAsJSON reads the same keys back.
    return ExportValuesToJSON({joIncludeData, joIncludeNulls, joIncludeConstants});
}

void DKnowledgeBase::SetDataAsJSON(const QString& aJson)
{
    const std::unique_ptr<TJsonValue> root = TJsonValue::ParseJSON(aJson);
    // Text that does not parse leaves the knowledge base untouched.
    if (!root)
        return;
    // The batch lives until the function returns, spanning the clear and every import.
    const TUpdateBatch batch;
    if (TJsonValue* options = member(*root, QStringLiteral("options"))) {
        // A true "clearall" option clears everything before constants and data are read, so the
        // import replaces the state instead of merging into it.
        TJsonValue* clearAll = member(*options, QStringLiteral("clearall"));
        if (clearAll && clearAll->AsBoolean())
            ClearAll();
    }
    // Constants are read before data.
    if (TJsonValue* constants = member(*root, QStringLiteral("constants"))) {
        for (TJsonValue* entry : constants->AsArray())
            importConstant(*this, *entry);
    }
    if (TJsonValue* data = member(*root, QStringLiteral("data"))) {
        for (TJsonValue* entry : data->AsArray())
            importData(*this, *entry);
    }
}
