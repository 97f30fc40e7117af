// Session variables and the session file of a project: the answers of the
// data items, the current page, the history and the variables whose names
// begin with "_", so that a later run can continue where this one stopped.

#include "engine/core/DChoiceItem.h"
#include "foundation/ZorvDataServer.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"
#include "runtime/TKvRuntimeModule.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Every key of the session file lives in this one section, named by a single dot.
const QString kDot = QStringLiteral(".");
// The answer of MessageDlg that lets a restore go on.
constexpr quint8 kGoOn = 3;
constexpr quint16 kAskButtons = 24;

// Wraps a text as a new DChoiceItem that holds a session variable's value.
std::unique_ptr<DChoiceItem> textValue(const QString& aValue)
{
    return std::make_unique<DChoiceItem>(aValue, QString(), QString(), false, KV_ArgumentOperators::EQ, false);
}

// A count read from the session file, never above the keys that section
// holds (a damaged file cannot make a reader loop for ever).
int boundedCount(const TZorvMemIniFile& anIni, const QString& aKey)
{
    // Counts every key in the section, not only the ones this count indexes, so the bound is loose
    // but finite: a stored 1000 with 7 keys present gives 7, and a negative count gives 0.
    QStringList keys;
    anIni.ReadSection(kDot, keys);
    return std::clamp(anIni.ReadInteger(kDot, aKey, 0), 0, static_cast<int>(keys.size()));
}

// The first variable whose name does not go before aName.
template <typename TVariables>
auto VariablePlace(TVariables& someVariables, const QString& aName)
{
    // The search is binary, so it holds only while fSessionVariables stays sorted by AsciiCompare;
    // PutVariable inserts at this very place to keep that order.
    return std::lower_bound(someVariables.begin(), someVariables.end(), aName, [](const auto& v, const QString& n) {
        return TZorvTextCompare::AsciiCompare(v.name, n) < 0;
    });
}

}  // namespace

// ---- Session variables ----

std::vector<TKvRuntimeModule::TSessionVariable>::const_iterator TKvRuntimeModule::FindVariable(
    const QString& aName) const
{
    // Finds the place by order, then lets AsciiSame decide whether the name there is the one
    // sought; a miss returns end() rather than the neighbour.
    const auto found = VariablePlace(fSessionVariables, aName);
    return found != fSessionVariables.end() && TZorvTextCompare::AsciiSame(found->name, aName)
               ? found
               : fSessionVariables.end();
}

// Replaces the value of an existing name, or inserts a new entry at its sorted place, so each name
// appears at most once.
void TKvRuntimeModule::PutVariable(const QString& aName, std::unique_ptr<DChoiceItem> aValue)
{
    const auto at = VariablePlace(fSessionVariables, aName);
    if (at != fSessionVariables.end() && TZorvTextCompare::AsciiSame(at->name, aName))
        at->value = std::move(aValue);
    else
        fSessionVariables.insert(at, TSessionVariable{aName, std::move(aValue)});
}

QString TKvRuntimeModule::EnvironmentValue(const QString& aName)
{
    // Only names with the runtime's own prefix reach the environment, so a
    // page or a form cannot read the process's other variables.
    if (!aName.startsWith(QLatin1StringView(kEnvironmentPrefix)))
        return QString();
    // The name is passed in the local 8-bit encoding; an unset variable gives an empty text.
    return qEnvironmentVariable(aName.toLocal8Bit().constData());
}

bool TKvRuntimeModule::GetSessionVariableExists(const QString& aName) const
{
    // Only variables the session holds count; a name that only the environment supplies is not
    // reported as existing.
    return FindVariable(aName) != fSessionVariables.end();
}

QString TKvRuntimeModule::GetSessionVariableName(int anIndex) const
{
    // at() throws std::out_of_range for an index outside the list; indices follow the sorted order
    // of names.
    return fSessionVariables.at(anIndex).name;
}

QString TKvRuntimeModule::GetSessionVariableAsString(const QString& aName) const
{
    const auto found = FindVariable(aName);
    // A held variable wins; otherwise the environment is asked, which yields text only for names
    // with the runtime's prefix.
    return found != fSessionVariables.end() ? found->value->AsString() : EnvironmentValue(aName);
}

double TKvRuntimeModule::GetSessionVariableAsFloat(const QString& aName) const
{
    const auto found = FindVariable(aName);
    if (found != fSessionVariables.end())
        return found->value->AsFloat();
    return TZorvMathUtils::StrToFloat(EnvironmentValue(aName));
}

bool TKvRuntimeModule::GetSessionVariableAsBoolean(const QString& aName) const
{
    const auto found = FindVariable(aName);
    if (found != fSessionVariables.end())
        return found->value->AsBoolean();
    // From the environment, any text that converts to a nonzero number counts as true.
    return TZorvMathUtils::StrToFloat(EnvironmentValue(aName)) != 0;
}

void TKvRuntimeModule::SetSessionVariableAsString(const QString& aName, const QString& aValue)
{
    const auto found = FindVariable(aName);
    // An existing item keeps its object and gets the new text through SetValue; only a new name
    // creates a text item.
    if (found != fSessionVariables.end())
        found->value->SetValue(aValue);
    else
        PutVariable(aName, textValue(aValue));
}

void TKvRuntimeModule::SetSessionVariableAsFloat(const QString& aName, double aValue)
{
    const auto found = FindVariable(aName);
    if (found != fSessionVariables.end())
        found->value->SetValue(aValue);
    else
        PutVariable(aName, std::make_unique<DChoiceItem>(aValue, QString(), QString(), KV_ArgumentOperators::EQ));
}

void TKvRuntimeModule::SetSessionVariableAsBoolean(const QString& aName, bool aValue)
{
    // Unlike the text and number setters, this always builds a fresh item and replaces an existing
    // one whole, with "1" or "0" as its text beside the boolean.
    PutVariable(aName, std::make_unique<DChoiceItem>(aValue, aValue ? QStringLiteral("1") : QStringLiteral("0"),
                                                     QString(), QString(), KV_ArgumentOperators::EQ));
}

void TKvRuntimeModule::ClearSessionVariables()
{
    fSessionVariables.clear();
    // Persistent variables come back after the clear, and the font size is set last, so its value
    // wins over a persistent line of the same name.
    SetPersistentVariables();
    SetSessionVariableAsFloat(QStringLiteral("session_font_size_percent"), fFontSizePercent);
}

void TKvRuntimeModule::SetPersistentSessionVariables(const QStringList& someLines)
{
    fPersistentSessionVariables = someLines;
    // SetPersistentVariables applies the lines in this sorted order, so of two lines with one name
    // the later one sets the value.
    std::sort(fPersistentSessionVariables.begin(), fPersistentSessionVariables.end(),
              [](const QString& a, const QString& b) { return TZorvTextCompare::AsciiCompare(a, b) < 0; });
    SetPersistentVariables();
}

void TKvRuntimeModule::SetPersistentVariables()
{
    for (const QString& line : fPersistentSessionVariables) {
        // "name=value", split at the first "=".
        const qsizetype at = line.indexOf(u'=');
        // For example "a=b=c" gives name "a" and value "b=c", "flag" gives "flag" with an empty
        // value, and "=v" is skipped because its name is empty.
        const QString name = at < 0 ? line : line.left(at);
        if (!name.isEmpty())
            SetSessionVariableAsString(name, at < 0 ? QString() : line.mid(at + 1));
    }
}

void TKvRuntimeModule::ResetSkips()
{
    for (TKvRuntimeDataItem* item : fDataItems)
        item->UnSkip();
}

bool TKvRuntimeModule::HasSkips() const
{
    return std::any_of(fDataItems.begin(), fDataItems.end(), [](const TKvRuntimeDataItem* item) { return item->Skipped(); });
}

// ---- The session file ----

bool TKvRuntimeModule::IsGuidShaped(const QString& aText)
{
    // Anchored whole: "$" alone would also match before a final line break.
    static const QRegularExpression guidShape(QRegularExpression::anchoredPattern(
        QStringLiteral("\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}")));
    // Accepts the form NewGuidText makes, braces included, with upper- or lower-case digits.
    return guidShape.match(aText).hasMatch();
}

QString TKvRuntimeModule::SessionFilename() const
{
    // The identifier comes from the module file: only a GUID may name a
    // file, so that it cannot lead out of the session folder.
    const QString guid = fPropProjectGuid.Value();
    // The folder text is joined to the name without a separator, so it has to end with one; every
    // identifier not shaped as a GUID shares the one file named temp.
    return fKvRtLocalAppDataDir + (IsGuidShaped(guid) ? guid : QStringLiteral("temp"));
}

void TKvRuntimeModule::CreateSession()
{
    // The folder is made first so the file can be written there later; this only creates the file
    // object and writes nothing.
    QDir().mkpath(fKvRtLocalAppDataDir);
    fSession = std::make_unique<TZorvMemIniFile>(SessionFilename(), TZorvIniEncoding::Utf8);
}

void TKvRuntimeModule::UpdateSession()
{
    if (!fSession)
        return;
    // The identity, language and UTC time go first, then the module's own variables, then each
    // data item adds its part; nothing reaches the disk here.
    fSession->WriteString(kDot, QStringLiteral("project_guid"), fPropProjectGuid.Value());
    fSession->WriteString(kDot, QStringLiteral("session_lang"), GetCurrentLanguage());
    fSession->WriteString(kDot, QStringLiteral("session_update_time"),
                          TZorvDataServer::TimeStamp(QDateTime::currentDateTimeUtc(), TFormatSettings::User().TimeSeparator) +
                              QStringLiteral(" UTC"));
    SaveSessionData(*fSession);
    for (TKvRuntimeDataItem* item : fDataItems)
        item->SaveSessionData(*fSession);
}

void TKvRuntimeModule::SaveSession()
{
    if (!fSession)
        return;
    // Refreshes the in-memory file before UpdateFile writes it out, so the disk copy carries the
    // current answers.
    UpdateSession();
    fSession->UpdateFile();
}

void TKvRuntimeModule::SaveSessionData(TZorvMemIniFile& anIni)
{
    int saved = 0;
    for (const TSessionVariable& variable : fSessionVariables) {
        // Only names that begin with "_" are stored; the others last for one run.
        if (!variable.name.startsWith(u'_'))
            continue;
        // Entries are numbered by saved, not by list position, so the numbers have no gaps:
        // variables "_a", "b", "_c" give name0 "_a", name1 "_c" and a count of 2.
        anIni.WriteString(kDot, QStringLiteral("session_variable_name%1").arg(saved), variable.name);
        anIni.WriteString(kDot, QStringLiteral("session_variable_value%1").arg(saved),
                          StoredVariableText(variable.name));
        ++saved;
    }
    anIni.WriteInteger(kDot, QStringLiteral("session_variable_count"), saved);
}

void TKvRuntimeModule::LoadSessionData(TZorvMemIniFile& anIni)
{
    const int count = boundedCount(anIni, QStringLiteral("session_variable_count"));
    for (int k = 0; k < count; ++k) {
        // Reads pairs 0 to count-1 and sets each as text, whatever type the variable had when it
        // was saved; a missing entry reads as empty.
        const QString value = anIni.ReadString(kDot, QStringLiteral("session_variable_value%1").arg(k), QString());
        SetSessionVariableAsString(anIni.ReadString(kDot, QStringLiteral("session_variable_name%1").arg(k), QString()),
                                   VariableTextFromStore(value));
    }
}

void TKvRuntimeModule::RestoreSession()
{
    if (!fSession)
        return;
    LoadSessionData(*fSession);
    // Both flags are reset in the in-memory file, so a restored session counts as neither
    // completed nor reported until they are set again.
    fSession->WriteBool(kDot, QStringLiteral("session_completed"), false);
    fSession->WriteBool(kDot, QStringLiteral("session_reported"), false);
    // Data items read their answers after the module's variables have been set.
    for (TKvRuntimeDataItem* item : fDataItems)
        item->LoadSessionData(*fSession);

    TKvRuntimeSection* section = nullptr;
    TKvRuntimeItem* item = nullptr;
    // A missing key gives "_", which decodes to no section.
    StringToPage(fSession->ReadString(kDot, QStringLiteral("session_onpage"), QStringLiteral("_")), section, item);
    if (section) {
        // The current item is set only together with a found section; the item may be none when
        // the page named only a section.
        SetCurrSection(section);
        SetCurrItem(item);
    }
    // With no recorded history the existing history is kept; otherwise it is rebuilt from scratch.
    const int count = boundedCount(*fSession, QStringLiteral("session_history_count"));
    if (count > 0) {
        fHistory.Clear();
        for (int i = 0; i < count; ++i) {
            TKvRuntimeSection* visitedSection = nullptr;
            TKvRuntimeItem* visitedItem = nullptr;
            StringToPage(fSession->ReadString(kDot, QStringLiteral("session_history_%1").arg(i), QStringLiteral("_")),
                         visitedSection, visitedItem);
            // An entry naming an item adds the item rather than its section; an entry that decodes
            // to nothing is dropped.
            if (visitedItem)
                fHistory.Add(visitedItem);
            else if (visitedSection)
                fHistory.Add(visitedSection);
        }
    }
    // Without a valid stored page the run starts at home, after the variables and answers have
    // already been restored.
    if (!section)
        MoveHome();
}

bool TKvRuntimeModule::MaybeRestoreSession()
{
    bool restore = false;
    // True only when the dialog returns kGoOn.
    const auto ask = [] {
        return TZorvDialogs::Confirm(t::GetTranslation(QStringLiteral("msgRestoreYourPreviousSession")), kAskButtons) ==
               kGoOn;
    };
    switch (fPropSessionDataRestore.AsInteger()) {
    // The setting chooses: 1 asks only for an unfinished session, 2 always asks, 3 restores
    // without asking, and any other value never restores.
    case 1: {
        // The stored variables are loaded before asking; if the answer is no,
        // ClearSessionVariables below drops them again.
        if (fSession)
            LoadSessionData(*fSession);
        const QString page =
            fSession ? fSession->ReadString(kDot, QStringLiteral("session_onpage"), QStringLiteral("_")) : QStringLiteral("_");
        const bool completed = fSession && fSession->ReadBool(kDot, QStringLiteral("session_completed"), false);
        const bool reported = fSession && fSession->ReadBool(kDot, QStringLiteral("session_reported"), false);
        // Asks only when the stored page is not section 0 with item 0 or 1 (as PageToString writes
        // them) and the session is not both completed and reported; with no session the page is
        // "_", so there is no question.
        if (page != u"_" && page != u"0_0" && page != u"0_1" && (!completed || !reported))
            restore = ask();
        break;
    }
    case 2:
        restore = ask();
        break;
    case 3:
        restore = true;
        break;
    default:
        break;
    }
    if (restore)
        RestoreSession();
    else
        ClearSessionVariables();
    return restore;
}

void TKvRuntimeModule::SaveSessionToFile(const QString& fn)
{
    // Without a session a new one is made so there is content to write; SaveSession then also
    // writes the session file itself.
    if (!fSession)
        CreateSession();
    SaveSession();
    // The copy at fn is the full text of the in-memory file in UTF-8.
    TZorvStringUtils::SaveAsUTF8(fSession->AsString(), fn);
}

void TKvRuntimeModule::LoadSessionFromFile(const QString& fn)
{
    // The file is scanned as raw lines first, so the identity can be checked before the current
    // session is touched.
    const QStringList lines = TZorvStringUtils::SplitLines(TZorvStringUtils::GetTextFileContents(fn));
    const QString key = QStringLiteral("project_guid=");
    const auto guidLine =
        std::find_if(lines.begin(), lines.end(), [&key](const QString& aLine) { return aLine.startsWith(key); });
    // The value is decoded as the ini file decodes it; with no such line it is an empty text.
    const QString guid = guidLine != lines.end() ? TZorvMemIniFile::Decoded(guidLine->mid(key.size())) : QString();
    // A different identity needs the user's go-ahead (kGoOn); if the user goes on, the file is
    // loaded over the current session anyway.
    if (guid != fPropProjectGuid.Value() &&
        TZorvDialogs::Warn(t::GetTranslation(QStringLiteral("msgSessionDataFromDifferentApp")), kAskButtons) != kGoOn)
        return;
    if (!fSession)
        CreateSession();
    // The lines replace the whole in-memory session, which RestoreSession then applies; the file
    // on disk is not rewritten here.
    fSession->SetStrings(lines);
    RestoreSession();
}

QString TKvRuntimeModule::PageToString(const TKvRuntimeSection* aSection, const TKvRuntimeItem* anItem) const
{
    if (!aSection)
        return QStringLiteral("_");
    // Section 3 with its item 5 gives "3_5", a section alone gives "3_", and no section gives "_".
    const QString item = anItem ? QString::number(aSection->ItemIndex(anItem)) : QString();
    return QString::number(SectionIndex(aSection)) + u'_' + item;
}

void TKvRuntimeModule::StringToPage(const QString& aText, TKvRuntimeSection*& aSection, TKvRuntimeItem*& anItem) const
{
    aSection = nullptr;
    anItem = nullptr;
    // A text without "_" leaves both as none.
    const qsizetype at = aText.indexOf(u'_');
    if (at < 0)
        return;
    qint32 index = -1;
    // The section index has to parse and lie within the sections; otherwise both stay none.
    if (!TZorvMathUtils::ZorvVal(aText.left(at), index) || index < 0 || index >= SectionCount())
        return;
    aSection = GetSection(index);
    // The item is kept only when the rest parses as an index inside the section's items; otherwise
    // the section is returned alone.
    if (TZorvMathUtils::ZorvVal(aText.mid(at + 1), index) && index >= 0 && index < aSection->ItemCount())
        anItem = aSection->GetItem(index);
}
