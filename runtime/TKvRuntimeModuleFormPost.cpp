// A submitted form applied to the module: the answers of the current
// question, or of every question of a data page, or the session variables
// of a page without a question. A form may ask for a command (the field
// named by its action followed by "_cmd"), and the module runs it only when
// it is the very command the page built last put into that field, so that
// a forged post cannot choose commands.

#include "engine/core/DBossNode.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"
#include "runtime/TKvRuntimeModule.h"
#include "runtime/TKvRuntimeScriptLine.h"

#include <algorithm>
#include <array>

namespace {

enum class TSubmitKind { None, Cancel, Apply, Ok, Clear, Skip, Ignore, Login };

// The kinds in order after None, by their English words and their keys.
constexpr std::array<QStringView, 7> kSubmitWords = {u"cancel", u"apply", u"ok",    u"clear",
                                                      u"skip",   u"ignore", u"login"};
constexpr std::array<const char*, 7> kSubmitKeys = {"strCancel", "strApply",  "strOk",   "strClear",
                                                     "strSkip",   "strIgnore", "strLogin"};

TSubmitKind submitKind(const QString& aValue)
{
    const auto kindAt = [](std::size_t anIndex) { return static_cast<TSubmitKind>(anIndex + 1); };
    for (std::size_t i = 0; i < kSubmitWords.size(); ++i) {
        if (TZorvTextCompare::AsciiSame(aValue, kSubmitWords[i]))
            return kindAt(i);
    }
    for (std::size_t i = 0; i < kSubmitKeys.size(); ++i) {
        const QString text = t::GetTranslation(QString::fromLatin1(kSubmitKeys[i]));
        if (!aValue.isEmpty() && TZorvTextCompare::UnicodeSame(aValue, text))
            return kindAt(i);
    }
    return TSubmitKind::None;
}

// The submitted fields, name=value each, read by name (ASCII letters without
// case, the first of several); an absent field reads as the empty text.
class TFormFields {
public:
    explicit TFormFields(const QStringList& someLines) : fLines(someLines) {}

    bool Has(const QString& aName) const { return Find(aName) != fLines.cend(); }
    QString Value(const QString& aName) const
    {
        const auto found = Find(aName);
        return found == fLines.cend() ? QString() : ValueOf(*found);
    }
    const QStringList& Lines() const { return fLines; }

    // A line without "=" is a name with the empty value.
    static QString NameOf(const QString& aLine) { return aLine.left(aLine.indexOf(u'=')); }
    static QString ValueOf(const QString& aLine)
    {
        const qsizetype equals = aLine.indexOf(u'=');
        return equals < 0 ? QString() : aLine.mid(equals + 1);
    }

private:
    QStringList::const_iterator Find(const QString& aName) const
    {
        return std::find_if(fLines.cbegin(), fLines.cend(), [&aName](const QString& aLine) {
            return aLine.contains(u'=') && TZorvTextCompare::AsciiSame(NameOf(aLine), aName);
        });
    }

    const QStringList& fLines;
};

void warn(const char* aKey, const QString& aTopicName)
{
    TZorvDialogs::Warn(t::FormattedTranslation(QString::fromLatin1(aKey), {aTopicName}));
}

// The answer of one question of a form that answers a whole page: its
// value tried or cleared, its ignore taken, and left empty it is skipped,
// unless it must be answered.
bool applyPageAnswer(TKvRuntimeDataItem& anItem, DBossNode& aTopic, const TFormFields& aFields)
{
    const QString id = QString::number(aTopic.GetID());
    const QString value = TZorvStringUtils::Trim(aFields.Value(QStringLiteral("topic_choice_") + id));
    const bool ignore = TZorvStringUtils::Trim(aFields.Value(QStringLiteral("topic_ignore_") + id)) == u"1";
    bool accepted = true;
    if (!value.isEmpty())
        accepted = anItem.TryValue(value);
    else
        aTopic.ClearValue();
    if (!aTopic.Required())
        aTopic.SetIgnore(ignore);
    if (value.isEmpty() && !ignore) {
        if (anItem.propRequired().AsBoolean()) {
            warn("msgTopicSkipFailure", aTopic.GetName());
            return false;
        }
        anItem.Skip();
    }
    return accepted;
}

// Runs the command the form asks for in aField when the page offered that
// very command there.
void runOfferedCommand(TKvRuntimeModule& aModule, const TFormFields& someFields, const QString& aField)
{
    const QString command = someFields.Value(aField);
    if (!aModule.PageOffersCommand(aField, command))
        return;
    // The command may name fields of this form as variables (a record
    // picker's "$table_recordno_choice"): they take the submitted values
    // first, so that it acts on what was chosen.
    const TKvRuntimeScriptLine line(aModule, command);
    for (const QString& parameter : line.Parameters()) {
        const QString name = parameter.mid(1);
        if (parameter.startsWith(u'$') && someFields.Has(name))
            aModule.SetSessionVariableAsString(name, someFields.Value(name));
    }
    aModule.DoScriptAction(command);
}

// The answer of the current question by the kind of submit.
bool answerQuestion(TKvRuntimeModule& aModule, TKvRuntimeDataItem& anItem, DBossNode& aTopic, TSubmitKind aKind,
                    const TFormFields& someFields)
{
    switch (aKind) {
    case TSubmitKind::Apply:
    case TSubmitKind::Ok: {
        const QString value = TZorvStringUtils::Trim(someFields.Value(QStringLiteral("topic_choice")));
        if (!value.isEmpty())
            return anItem.TryValue(value);
        anItem.ClearValue();
        return true;
    }
    case TSubmitKind::Clear:
        aTopic.ClearValue();
        aModule.MoveToTopic(&aTopic);
        return false;
    case TSubmitKind::Skip:
        if (anItem.propRequired().AsBoolean()) {
            warn("msgTopicSkipFailure", aTopic.GetName());
            return false;
        }
        anItem.Skip();
        return true;
    case TSubmitKind::Ignore:
        if (anItem.propRequired().AsBoolean()) {
            warn("msgTopicIgnoreFailure", aTopic.GetName());
            return false;
        }
        aTopic.SetIgnore(true);
        return true;
    case TSubmitKind::Login:
        return aModule.Login(someFields.Value(QStringLiteral("user_id")), someFields.Value(QStringLiteral("user_pwd")));
    default:
        return false;
    }
}

}  // namespace

bool TKvRuntimeModule::ProcessFormPost(const QStringList& someFields)
{
    const TFormFields fields(someFields);
    const QString action = fields.Value(QStringLiteral("action"));
    const QString commandField = action + QStringLiteral("_cmd");
    if (!fields.Value(commandField).isEmpty()) {
        runOfferedCommand(*this, fields, commandField);
        return false;
    }

    const TSubmitKind allKind = submitKind(fields.Value(QStringLiteral("action_all")));
    if (allKind == TSubmitKind::Apply || allKind == TSubmitKind::Ok) {
        bool accepted = true;
        for (int i = 0; fCurrSection && i < fCurrSection->ItemCount(); ++i) {
            auto* pageItem = dynamic_cast<TKvRuntimeDataItem*>(fCurrSection->GetItem(i));
            if (DBossNode* pageTopic = pageItem ? pageItem->Topic() : nullptr)
                accepted = applyPageAnswer(*pageItem, *pageTopic, fields) && accepted;
        }
        return accepted;
    }
    if (allKind == TSubmitKind::Cancel)
        return true;

    const TSubmitKind kind = submitKind(action);
    auto* item = dynamic_cast<TKvRuntimeDataItem*>(fCurrItem);
    if (DBossNode* topic = item ? item->Topic() : nullptr)
        return answerQuestion(*this, *item, *topic, kind, fields);
    switch (kind) {
    case TSubmitKind::Apply:
    case TSubmitKind::Ok:
        for (const QString& line : fields.Lines())
            SetSessionVariableAsString(TFormFields::NameOf(line), TFormFields::ValueOf(line));
        return true;
    case TSubmitKind::Skip:
    case TSubmitKind::Ignore:
        return true;
    case TSubmitKind::Login:
        return Login(fields.Value(QStringLiteral("user_id")), fields.Value(QStringLiteral("user_pwd")));
    default:
        return false;
    }
}
