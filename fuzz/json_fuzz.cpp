// JSON text is outside input (the knowledge base's JSON import): any bytes,
// decoded as a file is, either read as a value or give none, never an
// exception. What was read writes a compact text that reads back to the same
// text, and so does its pretty text. The import into a small knowledge base
// raises nothing but the named conversion and range errors, and afterwards
// every export of that knowledge base is readable by our own reader.

#include "engine/core/DChoiceItem.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ConstantNodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvJSON.h"
#include "foundation/ZorvTextEncoding.h"

#include <cstdlib>
#include <memory>

namespace {

using enum KV_JsonOutputOptions;

// Every reading accessor on every value; conversions of strings may raise.
void readEverything(TJsonValue& aValue)
{
    aValue.AsString();
    aValue.AsEscapedString();
    try {
        aValue.AsFloat();
        aValue.AsInteger();
        aValue.AsBoolean();
    } catch (const EConvertError&) {
    }
    if (aValue.IsArray()) {
        for (TJsonValue* element : aValue.AsArray())
            readEverything(*element);
    } else if (aValue.IsObject()) {
        for (int i = 0; i < aValue.Fields().Count(); ++i)
            readEverything(*aValue.Fields().Value(i));
    }
}

void checkReader(const QString& aText)
{
    const std::unique_ptr<TJsonValue> value = TJsonValue::ParseJSON(aText);
    if (!value || value->IsNull())
        return;
    const QString compact = value->EmitJSON();
    const std::unique_ptr<TJsonValue> again = TJsonValue::ParseJSON(compact);
    if (!again || again->EmitJSON() != compact)
        std::abort();
    const std::unique_ptr<TJsonValue> pretty = TJsonValue::ParseJSON(value->EmitPrettyJSON());
    if (!pretty || pretty->EmitJSON() != compact)
        std::abort();
    readEverything(*value);
}

// x, a text variable, a calculation of the constant pi, a goal and a group.
void fillKnowledgeBase(DKnowledgeBase& aKB)
{
    auto* x = new DSimpleVarNode(&aKB, QStringLiteral("x"));
    aKB.AddTopic(x);
    aKB.AddTopic(new DSimpleVarNode(&aKB, QStringLiteral("text")));
    auto* area = new DCalcedVarNode(&aKB, QStringLiteral("area"));
    aKB.AddTopic(area);
    new DKNode(QStringLiteral("pi"), area->Equation());
    auto* goal = new DGoalNode(&aKB, QStringLiteral("goal"));
    aKB.AddTopic(goal);
    DBossNodeList goals(false);
    goals.Add(goal);
    aKB.CreateGroup(QStringLiteral("group"), goals, true, false);
    const DChoiceItem three(3.0, QString(), QString(), KV_ArgumentOperators::EQ);
    x->SetValue(&three);
}

void checkImport(const QString& aText)
{
    DKnowledgeBase kb;
    fillKnowledgeBase(kb);
    try {
        kb.SetDataAsJSON(aText);
    } catch (const EConvertError&) {
    } catch (const EArgumentOutOfRangeException&) {
    }
    const KV_JsonOutputOptionsSet everything = {joIncludeID,     joIncludeName,      joIncludeHint,
                                                joIncludeTopicType, joIncludeData,   joIncludeNulls,
                                                joIncludeConstants, joIncludeCalcs,  joIncludeGoals,
                                                joIncludeGroups};
    if (!TJsonValue::ParseJSON(kb.GetDataAsJSON()) || !TJsonValue::ParseJSON(kb.ExportValuesToJSON(everything)))
        std::abort();
    kb.CurrentDataAsCSV(QString());
    kb.CurrentDataAsTSV(QString());
    kb.CurrentDataAsXml(QString());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TFormatSettings::InitUser();
    DSession::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QString text =
        TZorvTextEncoding::DecodeText(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    checkReader(text);
    checkImport(text);
    DSession::ClearPendingChangeNotices();
    return 0;
}
