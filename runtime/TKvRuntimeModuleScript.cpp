// The runtime module's command language: a script runs line by line, each
// line taken apart by TKvRuntimeScriptLine and its command chosen by its
// place in scriptCommands. Here the commands of pages, topics, messages,
// scripts and values; the data-link table commands and the export are in
// TKvRuntimeModuleScriptData.cpp, the file commands in
// TKvRuntimeModuleScriptFiles.cpp.

#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ActionController.h"
#include "engine/uKVEng_Exceptions.h"
#include "engine/uKVEng_NodeCodes.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvFormat.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTime.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimeScriptLine.h"

#include <QDateTime>
#include <cmath>

namespace {

// The line without its comment: cut at ";", then at "//", then at "#".
QString withoutComment(const QString& aLine)
{
    // Each marker cuts what the previous cut left: "x = 1 // a ; b" becomes "x = 1 // a" at ";"
    // and then "x = 1" at "//"; a marker inside quoted text cuts the line as well.
    QString line = TZorvStringUtils::Trim(aLine);
    for (const QStringView marker : {QStringView(u";"), QStringView(u"//"), QStringView(u"#")}) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            line = TZorvStringUtils::Trim(line.left(at));
    }
    return line;
}

// May be null; every command here that opens something checks it first and does nothing without
// it.
KVEng_ActionController* host()
{
    return KVEng_ActionController::fActiveController;
}

// Counts a script under way for as long as it runs.
class TScriptDepth {
public:
    // Incremented on entry and decremented on every exit, throws included, so fScriptDepth counts
    // only the scripts still running.
    explicit TScriptDepth(int& aDepth) : fDepth(aDepth) { ++fDepth; }
    ~TScriptDepth() { --fDepth; }
    TScriptDepth(const TScriptDepth&) = delete;
    TScriptDepth& operator=(const TScriptDepth&) = delete;

private:
    int& fDepth;
};

}  // namespace

void TKvRuntimeModule::RunScript(const QString& aScript)
{
    // Checked before the increment, so at most kMaxScriptDepth scripts run nested, and the throw
    // unwinds every enclosing script.
    if (fScriptDepth >= kMaxScriptDepth)
        throw KalvorinRuntimeException(
            t::FormattedTranslation(QStringLiteral("msgScriptNestedTooDeeply"), {qint64(kMaxScriptDepth)}));
    const TScriptDepth depth(fScriptDepth);
    // A false from DoScriptAction, which only a one-parameter If whose condition is false gives,
    // ends this script but not the scripts around it.
    for (const QString& line : TZorvStringUtils::SplitLines(aScript)) {
        const QString action = withoutComment(line);
        if (!action.isEmpty() && !DoScriptAction(action))
            return;
    }
}

bool TKvRuntimeModule::DoScriptAction(const QString& anAction)
{
    TKvRuntimeScriptLine line(*this, anAction);
    // IndexOf gives -1 for a name that is not a command.
    const int command = scriptCommands.IndexOf(line.Name());
    switch (command) {
    // An unknown name and ReplaceDbRow both end here; a line with no result variable only shows
    // the error, and the script goes on.
    case -1:
    case scReplaceDbRow:
        // Not a command: "$x = 5" stores the number 5, "$name = Smith" the text.
        if (line.HasResult()) {
            double number = 0;
            if (TZorvMathUtils::ZorvVal(line.CommandText(), number))
                line.StoreResult(number);
            else
                line.StoreResult(line.CommandText());
        } else {
            TZorvDialogs::ShowError(
                t::FormattedTranslation(QStringLiteral("msgScriptCommandNotUnderstood"), {line.Name()}));
        }
        return true;
    case scExportCurrentKbData:
    case scMoveToDbRecord:
    case scCopyDbTable:
    case scEditDbTable:
    case scAppendDbRow:
    case scRefreshDbTable:
    case scDbGetFieldValue:
    case scDbSetFieldValue:
        DoDbCommand(command, line);
        return true;
    case scSaveSessionVariable:
    case scLoadSessionVariable:
    case scShellExecute:
        DoFileCommand(command, line);
        return true;
    default:
        return DoCommand(command, line);
    }
}

bool TKvRuntimeModule::IsScriptActionNavigationAction(const QString& anAction) const
{
    // Relies on the commands from scGoHome to scGotoTopic lying next to each other in
    // scriptCommands, so any command placed in that range counts as navigation.
    const int command = scriptCommands.IndexOf(TKvRuntimeScriptLine::CommandName(anAction));
    return command >= scGoHome && command <= scGotoTopic;
}

bool TKvRuntimeModule::DoCommand(int aCommand, TKvRuntimeScriptLine& aLine)
{
    // Null when there is no knowledge base, no argument, or no object of that name, and the topic
    // commands then do nothing.
    const auto namedTopic = [this, &aLine]() -> DBossNode* {
        return fKB && !aLine.Arguments().isEmpty() ? fKB->GetNamedObject(aLine.AsText(1)) : nullptr;
    };
    switch (aCommand) {
    case scGoHome:
        MoveHome();
        break;
    case scGotoNextPage:
        MoveNext();
        break;
    case scGotoPrevPage:
        MovePrev();
        break;
    case scGotoPage:
        GotoPage(aLine);
        break;
    case scGotoTopic:
        if (DBossNode* topic = namedTopic())
            MoveToTopic(topic);
        break;
    case scOpenTopic:
        if (DBossNode* topic = namedTopic(); topic && host())
            host()->OpenTopic(topic, 0);
        break;
    case scOpenTopicHyperlink:
        if (fCurrItem && fCurrItem->propTopic()) {
            // Sets the shared cTopic even when the topic has no hyperlink, and OpenTopicDoc reads
            // it later.
            cTopic = fCurrItem->Topic();
            if (cTopic && cTopic->HasHyperLink() && host())
                host()->OpenHyperLink(cTopic->GetHyperLink());
        }
        break;
    case scOpenTopicDoc:
        OpenTopicDoc(aLine.Arguments());
        break;
    case scOpenKbDoc:
        if (fKB && host())
            host()->OpenDocs(fKB, aLine.Arguments(), 1, 0);
        break;
    case scOpenKbHyperLink:
        if (fKB && fKB->HasHyperLink() && host())
            host()->OpenHyperLink(fKB->GetHyperLink());
        break;
    case scRunScript:
        RunScriptTag(aLine.Arguments());
        break;
    case scMessage:
        TZorvDialogs::Inform(aLine.AsText(1));
        break;
    case scIf:
        // If's result is the only one here that can end the script.
        return DoIf(aLine);
    case scMath:
        aLine.StoreResult(Math(aLine));
        break;
    case scTopicValue:
    case scTopicValueX:
        // TopicValueX asks for the value as a number, TopicValue for it as text.
        TopicValue(aLine, aCommand == scTopicValueX);
        break;
    case scFormat:
        if (aLine.HasResult())
            aLine.StoreResult(TZorvFormat::Format(aLine.AsText(1), {aLine.AsNumber(2)}));
        break;
    case scToday:
        aLine.StoreResult(TZorvTime::LocalizedDate(QDate::currentDate()));
        break;
    case scNow:
        aLine.StoreResult(TZorvTime::LocalizedDateTime(QDateTime::currentDateTime()));
        break;
    default:
        // SetDataLinkValue and SetDataLinkValueX have no effect.
        break;
    }
    return true;
}

void TKvRuntimeModule::GotoPage(TKvRuntimeScriptLine& aLine)
{
    // A missing or unknown page name changes nothing; an item name that is not found still moves
    // to the page.
    if (aLine.Arguments().isEmpty())
        return;
    TKvRuntimeSection* section = GetSection(aLine.AsText(1));
    if (!section)
        return;
    TKvRuntimeItem* item = aLine.ParamCount() > 1 ? section->GetItem(aLine.AsText(2)) : nullptr;
    SetCurrSection(section);
    if (item)
        SetCurrItem(item);
    UpdateHistory();
    Changed();
}

void TKvRuntimeModule::OpenTopicDoc(const QString& aDocName)
{
    if (!host())
        return;
    // cTopic is set only while a template repeats over topics and by
    // OpenTopicHyperlink; a document link of an item's page means the
    // item's topic. A topic that left the knowledge base is none.
    DBossNode* topic = cTopic && fKB && fKB->Includes(cTopic) ? cTopic : nullptr;
    if (!topic && fCurrItem)
        topic = fCurrItem->Topic();
    // With neither a topic nor a current item, it raises with the document name.
    if (!topic)
        throw KalvorinRuntimeException(t::FormattedTranslation(QStringLiteral("msgNoTopicForDocument"), {aDocName}));
    host()->OpenDocs(topic, aDocName, 1, 0);
}

bool TKvRuntimeModule::DoIf(TKvRuntimeScriptLine& aLine)
{
    // With one parameter the condition becomes the line's result, so a false one ends the script;
    // with two, the tag runs when the condition is true; with three, the second or the third runs;
    // any other count does nothing.
    switch (aLine.ParamCount()) {
    case 1:
        return aLine.AsBoolean(1);
    case 2:
        if (aLine.AsBoolean(1))
            RunScriptTag(aLine.AsText(2));
        return true;
    case 3:
        RunScriptTag(aLine.AsText(aLine.AsBoolean(1) ? 2 : 3));
        return true;
    default:
        return true;
    }
}

double TKvRuntimeModule::Math(TKvRuntimeScriptLine& aLine)
{
    const QString function = aLine.AsText(1);
    double result = 0;
    // + and * fold every parameter from the second on, starting at 0 and 1: "*, 2, 3, 4" gives 24,
    // and "+" with no numbers gives 0.
    if (function == u"*" || function == u"+") {
        const bool product = function == u"*";
        result = product ? 1 : 0;
        for (int i = 2; i <= aLine.ParamCount(); ++i)
            result = product ? result * aLine.AsNumber(i) : result + aLine.AsNumber(i);
    } else if (function == u"-") {
        // - and / use only the second and third parameters; any other function leaves the result
        // 0.
        result = aLine.AsNumber(2) - aLine.AsNumber(3);
    } else if (function == u"/") {
        const double divisor = aLine.AsNumber(3);
        if (divisor == 0)
            throw KalvorinRuntimeException(t::GetTranslation(QStringLiteral("msgDivisionByZero")));
        result = aLine.AsNumber(2) / divisor;
    }
    // A result beyond the double range, such as an overflowing product, raises instead of being
    // stored.
    if (!std::isfinite(result))
        throw KalvorinRuntimeException(t::GetTranslation(QStringLiteral("msgNumberOutOfRange")));
    return result;
}

void TKvRuntimeModule::TopicValue(TKvRuntimeScriptLine& aLine, bool asNumber)
{
    const QString name = aLine.AsText(1);
    DBossNode* topic = fKB ? fKB->GetNamedObject(name) : nullptr;
    if (!topic)
        throw KalvorinRuntimeException(t::FormattedTranslation(QStringLiteral("msgTopicNotFound"), {name}));
    // A kvSVAR variable with a value stores that value as a number or as text; any other topic, or
    // a variable without a value, is evaluated, which always stores a number, and an ERROR_FLAG
    // result stores nothing.
    const DChoiceItem* value = topic->ClassID() == kvSVAR ? AsVariable(topic)->GetValue() : nullptr;
    if (value) {
        if (asNumber)
            aLine.StoreResultOrUnnamed(value->AsFloat());
        else
            aLine.StoreResultOrUnnamed(value->AsString());
    } else if (const double evaluated = topic->Evaluate(); evaluated != ERROR_FLAG) {
        aLine.StoreResultOrUnnamed(evaluated);
    }
}
