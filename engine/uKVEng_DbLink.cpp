/*
 * Ties a topic to a field of a database table and feeds the field's current record into the topic.
 * A value item type is chosen from the owner's kind and the field's type. For variables, a
 * DChoiceItem of that type is made and installed as the persistent value, then filled from the
 * record or the default, or cleared. Setters keep the table's link and association lists in step
 * with fTable and fField, mark dirt through the session and rerun Init. Records go to a stream,
 * and optionally an ini section, in one fixed order that LoadFromStream reads back.
 */
#include "engine/uKVEng_DbLink.h"

#include "engine/core/DBossNode.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_NodeCodes.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvDbUtils.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvLevenshteinDistance.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"

#include <QLocale>
#include <cmath>

using enum TDbLinkInfoValueItemType;

// A null owner leaves every field at its default and skips Clear. With an owner, Clear resets the
// settings and Init builds, installs and fills the value item.
TDbLinkInfo::TDbLinkInfo(DBossNode* anOwner) : fOwner(anOwner)
{
    if (!fOwner)
        return;
    const qint32 classId = fOwner->ClassID();
    fIsCalc = classId == kvCVAR;
    fIsGoal = classId == kvGOAL;
    fIsGroup = classId == kvGROUP;
    Clear();
    fDirty = false;
    fLegendDirty = true;
}

// Produces the state IsUnused checks for. The null-owner constructor skips Clear and Init, so
// nothing is installed on the variable and no change is tracked. Owner and defaults are then set
// by hand. anOwner must not be null, since its ClassID is read.
std::unique_ptr<TDbLinkInfo> TDbLinkInfo::MakeUnused(DBossNode* anOwner)
{
    auto link = std::make_unique<TDbLinkInfo>(nullptr);
    link->fOwner = anOwner;
    const qint32 classId = anOwner->ClassID();
    link->fIsCalc = classId == kvCVAR;
    link->fIsGoal = classId == kvGOAL;
    link->fIsGroup = classId == kvGROUP;
    link->fFactor = 1;
    link->fDefaultValueX = ERROR_FLAG;
    link->fLegendDirty = true;
    // Made with its topic, a link saw a variable that had no arguments yet,
    // so not always numeric; its item was installed and at once taken back.
    link->fValueItemType = link->TypeFor(false);
    link->MakeValueItem();
    return link;
}

// Deletes the item directly rather than through ReleaseValueItem, so the owner's value is not
// reset here.
TDbLinkInfo::~TDbLinkInfo()
{
    if (fTable) {
        fTable->RemoveDbLinkInfo(this);
        fTable->RemoveAssociation(this);
    }
    delete fValueItem;
}

void TDbLinkInfo::Release()
{
    if (fTable) {
        fTable->RemoveDbLinkInfo(this);
        fTable->RemoveAssociation(this);
    }
    fTable = nullptr;
    fField = nullptr;
    ReleaseValueItem();
}

// True only when the link looks exactly as MakeUnused left it. For vtGlobalString, an item must
// exist, hold empty text and not be the variable's current value, since MakeUnused never installs
// it. Other types made no item.
bool TDbLinkInfo::IsUnused() const
{
    // A link typed for an always-numeric variable (vtGlobalFloat) never equals TypeFor(false), so
    // it counts as used.
    if (!fOwner || fValueItemType != TypeFor(false))
        return false;
    const DVarNode* variable = AsVariable(fOwner);
    const bool itemAsMade = fValueItemType == vtGlobalString
                                ? fValueItem && fValueItem->AsString().isEmpty() && variable->GetValue() != fValueItem
                                : !fValueItem;
    const bool settingsAsMade = !fDirty && fLegendDirty && !fTable && !fDQTable && !fField && !fDQField &&
                                !fHasDefaultValue && fDefaultValue.isEmpty() && fDefaultValueX == ERROR_FLAG &&
                                fFactor == 1 && fFieldname.isEmpty() && fDisplayName.isEmpty() &&
                                fRenColorsStr.isEmpty() && fRenBreaksStr.isEmpty() && fRenLabelsStr.isEmpty() &&
                                alias.isEmpty() && !isResult && !isOutlineRoot && !hasMapOutline && !selected;
    const bool statisticsAsMade = fnClasses == 0 && min == 0 && max == 0 && mean == 0 && stdDev == 0 &&
                                  weightSum == 0 && ddMean == 0 && dqMean == 0 && ddSum == 0 && dqSum == 0 &&
                                  xSum == 0 && x2Sum == 0 && tMin == 0 && tMax == 0 && classes.empty() &&
                                  breaks.empty() && colors.empty() && labels.empty() && ShapeInfos.empty();
    return itemAsMade && settingsAsMade && statisticsAsMade;
}

// Type and item

TDbLinkInfoValueItemType TDbLinkInfo::TypeFor(bool anAlwaysNumeric) const
{
    if (fIsCalc)
        return vtCalc;
    if (fIsGoal)
        return vtGoal;
    if (fIsGroup)
        return vtGroup;
    if (!AsVariable(fOwner))
        return vtBogus;
    if (!fField)
        return anAlwaysNumeric ? vtGlobalFloat : vtGlobalString;
    if (TDbUtils::IsStringField(*fField))
        return vtString;
    if (TDbUtils::IsFloatField(*fField))
        return vtFloat;
    if (TDbUtils::IsIntField(*fField))
        return vtInt;
    if (TDbUtils::IsBoolField(*fField))
        return vtBool;
    if (TDbUtils::IsDateTimeField(*fField))
        return vtDateTime;
    return vtBogus;
}

// String types get a text item, numeric and date-time types a 0.0 item, bool a false item; other
// types leave fValueItem untouched. The old item is not freed here, so callers release it first.
void TDbLinkInfo::MakeValueItem()
{
    switch (fValueItemType) {
    case vtGlobalString:
    case vtString:
        fValueItem = new DChoiceItem(QString(), QString(), QString(), false, KV_ArgumentOperators::EQ, false);
        break;
    case vtGlobalFloat:
    case vtFloat:
    case vtInt:
    case vtDateTime: fValueItem = new DChoiceItem(0.0, QString(), QString(), KV_ArgumentOperators::EQ); break;
    case vtBool:
        fValueItem = new DChoiceItem(false, QString(), QString(), QString(), KV_ArgumentOperators::EQ);
        break;
    default: break;
    }
}

// The variable is reset before the delete because it can hold this very item as its value.
void TDbLinkInfo::ReleaseValueItem()
{
    if (!fValueItem)
        return;
    if (DVarNode* variable = fOwner ? AsVariable(fOwner) : nullptr)
        variable->SetValue(nullptr);
    delete std::exchange(fValueItem, nullptr);
}

void TDbLinkInfo::Clear()
{
    fFactor = 1;
    SetTable(nullptr);
    SetField(nullptr);
    SetDQTable(nullptr);
    SetDQField(nullptr);
    fDefaultValue.clear();
    fDefaultValueX = ERROR_FLAG;
    fHasDefaultValue = false;
    fnClasses = 0;
    fDisplayName.clear();
    isResult = isOutlineRoot = false;
    fRenColorsStr.clear();
    fRenBreaksStr.clear();
    fRenLabelsStr.clear();
    ShapeInfos.clear();
    ddMean = dqMean = min = max = mean = stdDev = 0;
    ReleaseValueItem();
    fDirty = false;
    Init();
}

// An item is only made for variable types, so variable is non-null whenever fValueItem is.
// ApplyValue then fills the item from the record or the default, or clears the owner.
void TDbLinkInfo::Init()
{
    fValueItemType = vtBogus;
    if (!fOwner)
        return;
    DVarNode* variable = AsVariable(fOwner);
    fValueItemType = TypeFor(variable && variable->AlwaysNumeric());
    ReleaseValueItem();
    MakeValueItem();
    if (fValueItem)
        variable->SetPersistentValue(fValueItem);
    ApplyValue();
}

// Applying values

bool TDbLinkInfo::OnRecordOf(const TDbTableInfo* aTable, const TField* aField)
{
    return aTable && aField && aTable->IsValid() && !aTable->Eof() && aTable->OnRecord() && !aField->IsNull();
}

void TDbLinkInfo::Install()
{
    AsVariable(fOwner)->SetPersistentValue(fValueItem);
}

void TDbLinkInfo::ClearOwnerValue()
{
    if (DVarNode* variable = AsVariable(fOwner))
        variable->SetPersistentValue(nullptr);
}

// Calc, goal and group owners have no item. They are forced to the field's float value, and no
// record or a failing conversion clears them.
void TDbLinkInfo::ApplyValue()
{
    if (!fOwner)
        return;
    const bool onRecord = OnRecordOf(fTable, fField);
    if (fValueItemType == vtGroup || fValueItemType == vtCalc || fValueItemType == vtGoal) {
        if (onRecord) {
            try {
                fOwner->ForceValue(fField->AsFloat());
                return;
            } catch (const Exception&) {
                // A value that is no number clears the topic below.
            }
        }
        fOwner->ClearValue();
        return;
    }
    if (onRecord)
        ApplyRecord();
    else
        ApplyDefault();
}

// Quality is 1 unless a data-quality field is on a record and reads as a number. A string field
// with a factor other than 1 is read as a number: with factor 100, " 0.25 " is trimmed, parsed and
// stored as 25, and unparsable text clears the owner.
void TDbLinkInfo::ApplyRecord()
{
    double q = 1;
    if (OnRecordOf(fDQTable, fDQField)) {
        try {
            q = fDQField->AsFloat();
        } catch (const Exception&) {
            q = 1;
        }
    }
    switch (fValueItemType) {
    case vtString: {
        const QString text = TZorvStringUtils::Trim(fField->AsString());
        if (fFactor != 1) {
            double x = 0;
            if (!TZorvMathUtils::ZorvVal(text, x))
                return ClearOwnerValue();
            fValueItem->SetValue(x * fFactor, q);
            return Install();
        }
        fValueItem->SetValue(text, q);
        return text.isEmpty() ? ClearOwnerValue() : Install();
    }
    case vtFloat: fValueItem->SetValue(fField->AsFloat() * fFactor, q); return Install();
    case vtInt: fValueItem->SetValue(double(fField->AsLargeInt()) * fFactor, q); return Install();
    case vtBool: fValueItem->SetValue(fField->AsBoolean(), q, QString()); return Install();
    // A zero date-time clears the owner even though the item was already set.
    case vtDateTime: {
        const TDateTime when = fField->AsDateTime();
        fValueItem->SetValue(when * fFactor, q);
        return when != 0 ? Install() : ClearOwnerValue();
    }
    default: return;
    }
}

// The numeric default wins over the text one, both with quality 1. With neither, or with no item,
// the owner is cleared.
void TDbLinkInfo::ApplyDefault()
{
    if (!fValueItem)
        return ClearOwnerValue();
    if (fDefaultValueX != ERROR_FLAG) {
        fValueItem->SetValue(fDefaultValueX, 1.0);
        Install();
    } else if (!fDefaultValue.isEmpty()) {
        fValueItem->SetValue(fDefaultValue, 1.0);
        Install();
    } else {
        ClearOwnerValue();
    }
}

// Returns quietly when there is nothing to write to; in every other case it raises.
void TDbLinkInfo::StoreValue()
{
    if (!fOwner || !fField || !fTable || fTable->Eof())
        return;
    throw EDataSetError(QStringLiteral("The value of \"%1\" cannot be written back: data-link tables are opened "
                                       "read-only")
                            .arg(fOwner->GetName()));
}

// Setters

void TDbLinkInfo::SetDirty(bool aDirtiness)
{
    fDirty = aDirtiness;
    if (aDirtiness)
        DSession::TrackChange(KV_ChangeType::changed_dblink, fOwner);
}

// Moves the registration from the old table to the new one, then drops the field (SetField reruns
// Init when one was set). Passing the same table keeps the field.
void TDbLinkInfo::SetTable(TDbTableInfo* aTable)
{
    if (aTable == fTable)
        return;
    if (fTable) {
        fTable->RemoveDbLinkInfo(this);
        fTable->RemoveAssociation(this);
    }
    fTable = aTable;
    if (fTable)
        fTable->AddDbLinkInfo(this);
    SetField(nullptr);
    SetDirty(true);
}

// An association exists only while both table and field are set. Init follows because the field
// type decides the item type.
void TDbLinkInfo::SetField(TField* aField)
{
    if (aField == fField)
        return;
    fField = aField;
    if (fTable) {
        if (fField)
            fTable->AddAssociation(this);
        else
            fTable->RemoveAssociation(this);
    }
    SetDirty(true);
    Init();
}

// The data-quality field belonged to the old table, so it is dropped.
void TDbLinkInfo::SetDQTable(TDbTableInfo* aTable)
{
    if (aTable == fDQTable)
        return;
    fDQTable = aTable;
    fDQField = nullptr;
    SetDirty(true);
}

void TDbLinkInfo::SetDQField(TField* aField)
{
    if (aField == fDQField)
        return;
    fDQField = aField;
    SetDirty(true);
}

QString TDbLinkInfo::GetFieldName() const
{
    return fField ? fField->FieldName() : fFieldname;
}

// Dirty only when the name changes, but UpdateField always runs, so even an unchanged name is
// looked up again.
void TDbLinkInfo::SetFieldName(const QString& aName)
{
    if (aName != fFieldname)
        SetDirty(true);
    fFieldname = aName;
    UpdateField();
}

// Sets fField directly rather than through SetField, so no dirt is recorded. The data-quality
// field is matched by name only when its table is a different valid table.
void TDbLinkInfo::UpdateField()
{
    if (!fTable || !fTable->IsValid() || fFieldname.isEmpty())
        return;
    fField = fTable->dataset()->FindField(fFieldname);
    if (fField)
        fTable->AddAssociation(this);
    else
        fTable->RemoveAssociation(this);
    if (fDQTable && fDQTable != fTable && fDQTable->IsValid())
        fDQField = fDQTable->dataset()->FindField(fFieldname);
    Init();
}

// Reapplied at once so the installed value reflects the new factor.
void TDbLinkInfo::SetFactor(double x)
{
    if (x == fFactor)
        return;
    fFactor = x;
    SetDirty(true);
    ApplyValue();
}

// Keeps the text and its numeric reading: "12" gives 12, while unparsable text gives ERROR_FLAG,
// so ApplyDefault uses the text. The default is applied at once only when no field is linked.
void TDbLinkInfo::SetDefaultValue(const QString& aText)
{
    fHasDefaultValue = !aText.isEmpty();
    fDefaultValue = aText;
    double x = 0;
    fDefaultValueX = TZorvMathUtils::ZorvVal(aText, x) ? x : ERROR_FLAG;
    SetDirty(true);
    if (!fField)
        ApplyValue();
}

QString TDbLinkInfo::GetTableName() const
{
    return fTable ? fTable->tableName() : QString();
}

QString TDbLinkInfo::GetDisplayName() const
{
    return fDisplayName.isEmpty() && fOwner ? fOwner->GetName() : fDisplayName;
}

// A name equal to the owner's is stored empty, so GetDisplayName keeps following the owner's name
// after a rename.
void TDbLinkInfo::SetDisplayName(const QString& aName)
{
    fDisplayName = fOwner && aName == fOwner->GetName() ? QString() : aName;
}

QString TDbLinkInfo::GetCValue() const
{
    return fValueItem && fOwner->HasData() ? fValueItem->AsString() : QString();
}

double TDbLinkInfo::GetCValueX() const
{
    return fValueItem && fOwner->HasData() ? fValueItem->AsFloat() : ERROR_FLAG;
}

// Guessing the field

QString TDbLinkInfo::CleanupString(const QString& s)
{
    static const QString dropped = QStringLiteral(" -_&(){}<>:;+!?~@^*/\\|\"`'");
    QString cleaned;
    for (const QChar c : QLocale().toLower(s)) {
        if (!dropped.contains(c))
            cleaned += c;
    }
    return cleaned;
}

// A field the link already names wins outright. Otherwise each usable, non-excluded field is
// scored by the lower edit distance from the cleaned owner name to its cleaned name or to the
// table name followed by it. The first field with the lowest score is taken if it is close enough.
void TDbLinkInfo::GuessBestField(const TFieldList& excludeTheseFields)
{
    if (!fOwner || !fTable || !fTable->dataset())
        return;
    TDataSet& dataset = *fTable->dataset();
    if (TField* named = dataset.FindField(GetFieldName())) {
        SetField(named);
        return;
    }
    const QString base = CleanupString(fOwner->GetName());
    TField* best = nullptr;
    int smallest = 999;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        TField& candidate = dataset.Fields(i);
        if (TDbUtils::IsUnusableField(candidate) || excludeTheseFields.Includes(&candidate))
            continue;
        const QString cleaned = CleanupString(candidate.FieldName().toLower());
        const int distance = std::min(TLevenshteinDistance::LevenshteinDistance(base, cleaned),
                                      TLevenshteinDistance::LevenshteinDistance(base, fTable->tableName() + cleaned));
        if (distance < smallest) {
            smallest = distance;
            best = &candidate;
        }
    }
    // Ten percent of the cleaned owner name's length, rounded, but at least 2: 12 characters give
    // 2, 30 give 3.
    const int threshold = std::max(2, static_cast<int>(std::nearbyint(base.size() * 0.1)));
    if (best && smallest <= threshold)
        SetField(best);
}

// Records

void TDbLinkInfo::SaveToStream(TStream& aStream, const TDbIniPlace* anIni)
{
    const auto text = [&aStream, anIni](const QString& aKey, const QString& aValue) {
        aStream.WriteString(aValue);
        if (anIni)
            anIni->ini->WriteString(anIni->section, aKey, aValue);
    };
    const auto flag = [&aStream, anIni](const QString& aKey, bool aValue) {
        aStream.WriteBool(aValue);
        if (anIni)
            anIni->ini->WriteBool(anIni->section, aKey, aValue);
    };
    const auto number = [&aStream, anIni](const QString& aKey, double aValue) {
        aStream.WriteDouble(aValue);
        if (anIni)
            anIni->ini->WriteFloat(anIni->section, aKey, aValue);
    };
    const qint32 ownerId = fOwner ? fOwner->GetID() : 0;
    aStream.WriteInt(ownerId);
    if (anIni)
        anIni->ini->WriteInteger(anIni->section, QStringLiteral("OwnerID"), ownerId);
    text(QStringLiteral("OwnerName"), fOwner ? fOwner->GetName() : QString());
    if (anIni)
        anIni->ini->WriteString(anIni->section, QStringLiteral("#tableName"), GetTableName());
    text(QStringLiteral("tableAlias"), fTable ? fTable->Alias() : QString());
    text(QStringLiteral("fieldname"), GetFieldName());
    text(QStringLiteral("DisplayName"), fDisplayName);
    text(QStringLiteral("alias"), alias);
    flag(QStringLiteral("isResult"), isResult);
    // A slot that LoadFromStream reads and discards.
    aStream.WriteString(QString());
    text(QStringLiteral("RenColorsStr"), fRenColorsStr);
    text(QStringLiteral("RenBreaksStr"), fRenBreaksStr);
    text(QStringLiteral("RenLabelsStr"), fRenLabelsStr);
    flag(QStringLiteral("HasDefaultValue"), fHasDefaultValue);
    if (fHasDefaultValue) {
        text(QStringLiteral("DefaultValue"), fDefaultValue);
        number(QStringLiteral("DefaultValueX"), fDefaultValueX);
    }
    number(QStringLiteral("Factor"), fFactor);
    // Version 1; the loader reads isOutlineRoot only for a version above 0.
    aStream.WriteInt(1);
    flag(QStringLiteral("isOutlineRoot"), isOutlineRoot);
    fDirty = false;
}

// Reading starts at the table alias, so the owner id and name written first must already be
// consumed. Returns false with no owner, an alias not among aTables, or a non-SQL table lacking
// the field. Returns true when no table is named or the link resolved.
bool TDbLinkInfo::LoadFromStream(const TZorvObjectList<TDbTableInfo>& aTables, TStream* aStream,
                                 const TDbIniPlace* anIni)
{
    SetTable(nullptr);
    const auto text = [aStream, anIni](const QString& aKey) {
        return aStream ? aStream->ReadString() : anIni->ini->ReadString(anIni->section, aKey, QString());
    };
    const auto flag = [aStream, anIni](const QString& aKey) {
        if (aStream)
            return aStream->ReadBool();
        // Ini flags are stored as numbers: nonzero is true, and text that does not parse is false.
        double x = 0;
        return TZorvMathUtils::ZorvVal(anIni->ini->ReadString(anIni->section, aKey, QString()), x) && x != 0;
    };
    const auto number = [aStream, anIni](const QString& aKey, double aDefault) {
        return aStream ? aStream->ReadDouble() : anIni->ini->ReadFloat(anIni->section, aKey, aDefault);
    };
    const QString tableAlias = text(QStringLiteral("tableAlias"));
    fFieldname = text(QStringLiteral("fieldname"));
    fDisplayName = text(QStringLiteral("DisplayName"));
    alias = text(QStringLiteral("alias"));
    isResult = flag(QStringLiteral("isResult"));
    if (aStream)
        aStream->ReadString();
    SetRenColorsStr(text(QStringLiteral("RenColorsStr")));
    SetRenBreaksStr(text(QStringLiteral("RenBreaksStr")));
    SetRenLabelsStr(text(QStringLiteral("RenLabelsStr")));
    fHasDefaultValue = flag(QStringLiteral("HasDefaultValue"));
    if (fHasDefaultValue) {
        fDefaultValue = text(QStringLiteral("DefaultValue"));
        fDefaultValueX = number(QStringLiteral("DefaultValueX"), ERROR_FLAG);
    }
    fFactor = number(QStringLiteral("Factor"), 1);
    if (aStream) {
        if (aStream->ReadVersion(1, QStringLiteral("TDbLinkInfo.LoadFromStream")) > 0)
            isOutlineRoot = aStream->ReadBool();
    } else {
        isOutlineRoot = flag(QStringLiteral("isOutlineRoot"));
    }
    if (!fOwner)
        return false;
    if (tableAlias.isEmpty())
        return true;
    const auto found = std::find_if(aTables.begin(), aTables.end(),
                                    [&tableAlias](const TDbTableInfo* t) { return t->Alias() == tableAlias; });
    if (found == aTables.end())
        return false;
    // Set directly rather than through SetTable, which would mark the link dirty and drop the
    // field. UpdateField then finds the field by the loaded name.
    fTable = *found;
    fTable->AddDbLinkInfo(this);
    UpdateField();
    if (!fTable->IsSQL() && !fField)
        return false;
    fDirty = false;
    return true;
}
