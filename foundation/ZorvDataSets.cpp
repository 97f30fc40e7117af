/*
 * Implements in-memory data sets. Open has Load fill the field definitions and every row, keeps
 * them in vectors, and moves a cursor index over them with First, MoveBy and Locate, calling the
 * AfterOpen, AfterScroll, AfterClose and AfterPost hooks. TField reads the current or a given row
 * through its data set and converts the stored QVariant (invalid for null, or a bool, qint64,
 * double or text) to the type asked for, raising EConvertError when the text cannot be read.
 * PostRecord passes a row to StoreRecord before updating the cached rows.
 * TDbConnection::OpenReadOnly picks a back end by database kind and file extension.
 */
#include "foundation/ZorvDataSets.h"

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvFieldText.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvMessageText.h"
#include "foundation/ZorvSqlite.h"
#include "foundation/ZorvTextCompare.h"

#include <QFileInfo>
#include <cmath>

// Fields

namespace {

bool isDateTimeType(TFieldType aType)
{
    // A double in a field of these types is a date-time value, so AsStringOfRow formats it as date
    // text rather than as a number.
    return aType == TFieldType::ftDate || aType == TFieldType::ftTime || aType == TFieldType::ftDateTime ||
           aType == TFieldType::ftTimeStamp || aType == TFieldType::ftTimeStampOffset;
}

[[noreturn]] void notConvertible(const QVariant& aValue, const char* aKind)
{
    throw EConvertError(QStringLiteral("\"%1\" is not a valid %2")
                            .arg(ZorvMessageText::Clipped(aValue.toString()), QLatin1String(aKind)));
}

}  // namespace

const QString& TField::FieldName() const { return fDataSet.FieldDef(fIndex).name; }
TFieldType TField::DataType() const { return fDataSet.FieldDef(fIndex).type; }
bool TField::Required() const { return fDataSet.FieldDef(fIndex).required; }
// Null is an invalid QVariant. RowValue also gives one when the set is closed or the row or index
// is out of range.
bool TField::IsNull() const { return !Value().isValid(); }
QVariant TField::Value() const { return fDataSet.CurrentValue(fIndex); }

QString TField::AsString() const
{
    return AsStringOfRow(fDataSet.RecNo());
}

QString TField::AsStringOfRow(int aRecNo) const
{
    const QVariant value = fDataSet.RowValue(aRecNo, fIndex);
    // Null gives an empty string and a bool gives "True" or "False". Any type not listed falls
    // back to QVariant's own text.
    switch (value.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::Double:
        if (isDateTimeType(DataType()))
            return TZorvFieldText::DateTimeToText(value.toDouble());
        return TZorvMathUtils::FloatToStr(value.toDouble());
    default: return value.toString();
    }
}

double TField::AsFloat() const
{
    const QVariant value = Value();
    switch (value.typeId()) {
    // Null reads as 0 here and in the other As methods, except AsBoolean, which gives false.
    case QMetaType::UnknownType: return 0;
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::LongLong: return double(value.toLongLong());
    case QMetaType::Double: return value.toDouble();
    default: {
        double x = 0;
        if (!TZorvMathUtils::ZorvVal(value.toString(), x))
            notConvertible(value, "floating point value");
        return x;
    }
    }
}

qint64 TField::AsLargeInt() const
{
    const QVariant value = Value();
    switch (value.typeId()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::Bool: return value.toBool() ? 1 : 0;
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::Double: {
        // nearbyint uses the current rounding mode; under the default, halves go to the even
        // integer, so 2.5 gives 2.
        const double rounded = std::nearbyint(value.toDouble());
        // The negated test also rejects NaN, which fails every comparison. 9.2e18 stays below 2^63
        // (about 9.22e18), so the cast cannot overflow.
        if (!(std::fabs(rounded) < 9.2e18))
            notConvertible(value, "integer value");
        return static_cast<qint64>(rounded);
    }
    default: {
        qint64 n = 0;
        if (!TZorvFieldText::TextToInteger(value.toString(), n))
            notConvertible(value, "integer value");
        return n;
    }
    }
}

bool TField::AsBoolean() const
{
    const QVariant value = Value();
    switch (value.typeId()) {
    case QMetaType::UnknownType: return false;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::LongLong: return value.toLongLong() != 0;
    case QMetaType::Double: return value.toDouble() != 0;
    default: {
        bool b = false;
        if (!TZorvFieldText::TextToBoolean(value.toString(), b))
            notConvertible(value, "boolean value");
        return b;
    }
    }
}

TDateTime TField::AsDateTime() const
{
    const QVariant value = Value();
    switch (value.typeId()) {
    // Integers and doubles are taken as date-time values directly; only text is parsed.
    case QMetaType::UnknownType: return 0;
    case QMetaType::LongLong: return double(value.toLongLong());
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QString: {
        TDateTime when = 0;
        if (!TZorvFieldText::TextToDateTime(value.toString(), when))
            notConvertible(value, "date and time");
        return when;
    }
    // A bool or any other non-text type is refused.
    default: notConvertible(value, "date and time");
    }
}

// Data sets

TDataSet::~TDataSet() = default;

void TDataSet::Open()
{
    // Opening an open set does nothing and fires no hooks.
    if (fActive)
        return;
    // Load fills locals, so a failed load leaves the set's previous definitions and rows as they
    // were.
    std::vector<TFieldDef> defs;
    std::vector<TDataRow> rows;
    try {
        Load(defs, rows);
    } catch (const EDataSetError&) {
        throw;
    } catch (const Exception& e) {
        throw EDataSetError(Describe() + QStringLiteral(": ") + e.Message());
    }
    fDefs = std::move(defs);
    fRows = std::move(rows);
    // Field objects live as long as the data set: a caller may still hold
    // one from before a close, and it then reads null.
    for (int i = static_cast<int>(fFields.size()); i < static_cast<int>(fDefs.size()); ++i)
        fFields.push_back(std::make_unique<TField>(*this, i));
    // Eof is already true for an empty set, so a loop that runs until Eof reads nothing.
    fActive = true;
    fCurrent = 0;
    fBof = true;
    fEof = fRows.empty();
    if (AfterOpen)
        AfterOpen(*this);
    // AfterScroll runs after AfterOpen, for the first row.
    Scrolled();
}

void TDataSet::Close()
{
    if (!fActive)
        return;
    // Definitions and field objects stay; only the rows go, so TField pointers held by callers
    // read null.
    fActive = false;
    fRows.clear();
    fCurrent = 0;
    fEof = fBof = true;
    if (AfterClose)
        AfterClose(*this);
}

void TDataSet::Scrolled()
{
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::First()
{
    if (!fActive)
        return;
    fCurrent = 0;
    fBof = true;
    fEof = fRows.empty();
    Scrolled();
}

void TDataSet::Next()
{
    MoveBy(1);
}

// With 5 rows and fCurrent 3, MoveBy(3) moves min(3, 5 - 1 - 3) = 1 and sets Eof, because 1 < 3.
// From fCurrent 1, MoveBy(-3) moves -1 and sets Bof. The distance actually moved is returned.
int TDataSet::MoveBy(int aDistance)
{
    if (!fActive || aDistance == 0)
        return 0;
    int moved = 0;
    if (aDistance > 0) {
        // Forward moves at Eof do nothing and fire no scroll; an active empty set has Eof set
        // since Open.
        if (fEof)
            return 0;
        // Landing exactly on the last row leaves Eof false; only asking to go past it sets Eof.
        moved = std::min(aDistance, RecordCount() - 1 - fCurrent);
        fCurrent += moved;
        fBof = false;
        fEof = moved < aDistance;
    } else {
        if (fBof)
            return 0;
        moved = -std::min(-aDistance, fCurrent);
        fCurrent += moved;
        fEof = false;
        fBof = moved > aDistance;
    }
    Scrolled();
    return moved;
}

TField* TDataSet::FindField(const QString& aName) const
{
    for (int i = 0; i < FieldCount(); ++i) {
        // Names compare with AsciiSame, and the first matching definition wins when names repeat.
        if (TZorvTextCompare::AsciiSame(fDefs[i].name, aName))
            return fFields[i].get();
    }
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& aName) const
{
    TField* field = FindField(aName);
    if (!field)
        throw EDataSetError(QStringLiteral("%1: field \"%2\" not found").arg(Describe(), aName));
    return *field;
}

namespace {

bool sameValue(const QVariant& aStored, const QVariant& aWanted, bool aCaseInsensitive)
{
    // Two nulls match each other; a null never matches a value.
    if (!aStored.isValid() || !aWanted.isValid())
        return !aStored.isValid() && !aWanted.isValid();
    // When either side is text, both compare as text, so the integer 5 matches "5" but not "5.0".
    if (aStored.typeId() == QMetaType::QString || aWanted.typeId() == QMetaType::QString) {
        return aCaseInsensitive ? TZorvTextCompare::UnicodeSame(aStored.toString(), aWanted.toString())
                                : aStored.toString() == aWanted.toString();
    }
    // Two integers compare exactly, which avoids double's loss of precision above 2^53. Every
    // other pair compares as doubles, a bool counting as 0 or 1.
    if (aStored.typeId() == QMetaType::LongLong && aWanted.typeId() == QMetaType::LongLong)
        return aStored.toLongLong() == aWanted.toLongLong();
    return aStored.toDouble() == aWanted.toDouble();
}

}  // namespace

bool TDataSet::Locate(const QString& aFieldName, const QVariant& aValue, bool aCaseInsensitive)
{
    const TField* field = FindField(aFieldName);
    if (!fActive || !field)
        return false;
    // Scans from the first row and makes the first match current. With no match the cursor stays
    // put and no scroll hook fires.
    for (int row = 0; row < RecordCount(); ++row) {
        if (sameValue(fRows[row][field->Index()], aValue, aCaseInsensitive)) {
            fCurrent = row;
            fBof = fEof = false;
            Scrolled();
            return true;
        }
    }
    return false;
}

void TDataSet::PostRecord(const TDataRow& aValues, int aReplaceRecNo)
{
    if (!fActive)
        throw EDataSetError(Describe() + QStringLiteral(" is not open"));
    if (!CanModify())
        throw EDataSetError(Describe() + QStringLiteral(" is open read-only: no row can be stored"));
    // aReplaceRecNo 0 appends a row; 1 to RecordCount replaces that record.
    if (static_cast<int>(aValues.size()) != FieldCount() || aReplaceRecNo < 0 || aReplaceRecNo > RecordCount())
        throw EDataSetError(Describe() + QStringLiteral(": a row that does not fit the table"));
    // Storing comes first, so a throwing StoreRecord leaves the cached rows untouched. It gets the
    // 0-based index, or -1 for an append.
    StoreRecord(aValues, aReplaceRecNo - 1);
    // A replaced row is removed and the new one appended at the end; replacing record 2 of 4 makes
    // it record 4, the current one. Only AfterPost fires, not AfterScroll.
    if (aReplaceRecNo > 0)
        fRows.erase(fRows.begin() + (aReplaceRecNo - 1));
    fRows.push_back(aValues);
    fCurrent = RecordCount() - 1;
    fBof = fEof = false;
    if (AfterPost)
        AfterPost(*this);
}

void TDataSet::StoreRecord(const TDataRow&, int)
{
    // The base class refuses every store.
    throw EDataSetError(Describe() + QStringLiteral(" is open read-only: no row can be stored"));
}

const QVariant& TDataSet::CurrentValue(int aFieldIndex) const
{
    return RowValue(RecNo(), aFieldIndex);
}

const QVariant& TDataSet::RowValue(int aRecNo, int aFieldIndex) const
{
    // A static null lets every path return a reference, including for a closed set or an
    // out-of-range row or field.
    static const QVariant null;
    // The field index is checked against that row's own size, so a short row reads null past its
    // end.
    if (!fActive || aRecNo < 1 || aRecNo > RecordCount() || aFieldIndex < 0 ||
        aFieldIndex >= static_cast<int>(fRows[aRecNo - 1].size()))
        return null;
    return fRows[aRecNo - 1][aFieldIndex];
}

QString TQuery::Describe() const
{
    return QStringLiteral("query \"%1\"").arg(ZorvMessageText::Clipped(fSql));
}

// Connections

std::unique_ptr<TQuery> TDbConnection::NewQuery()
{
    // The base connection runs no SQL and names its path in the refusal.
    throw EDataSetError(QStringLiteral("SQL queries run on SQLite and Firebird files only, not on \"%1\"").arg(fPath));
}

std::unique_ptr<TDbConnection> TDbConnection::OpenReadOnly(TDbType aKind, const QString& aPath)
{
    // Back ends get the absolute path; the suffix is lower-cased, so ".XLSX" matches as well.
    const QFileInfo file(aPath);
    const QString path = file.absoluteFilePath();
    const QString ext = file.suffix().toLower();
    switch (aKind) {
    case TDbType::dbtSqlite:
    case TDbType::dbtAccess:
    case TDbType::dbtExcel:
    case TDbType::dbtFireBird:
    case TDbType::dbtInterbase:
        // For file-based kinds the file must exist before any back end is tried; every other kind
        // goes straight to the second switch.
        if (!file.isFile())
            throw EDataSetError(QStringLiteral("The database file \"%1\" does not exist").arg(aPath));
        break;
    default: break;
    }
    switch (aKind) {
    case TDbType::dbtSqlite: return ZorvDataSetsBackEnds::OpenSqlite(path, false);
    case TDbType::dbtAccess: return ZorvDataSetsBackEnds::OpenAccess(path);
    case TDbType::dbtExcel:
        // Excel readers are chosen by extension: xlsx and xlsm go to one reader and xls to the
        // other, and any other extension is refused with its name in the message.
        if (ext == u"xlsx" || ext == u"xlsm")
            return ZorvDataSetsBackEnds::OpenXlsx(path);
        if (ext != u"xls")
            throw EDataSetError(QStringLiteral("Excel workbooks of the .%1 form cannot be read here; save \"%2\" "
                                               "as an Excel workbook (.xlsx) or an Excel 97-2003 workbook (.xls)")
                                    .arg(ext, aPath));
        return ZorvDataSetsBackEnds::OpenXls(path);
    case TDbType::dbtFireBird:
    case TDbType::dbtInterbase: return ZorvDataSetsBackEnds::OpenFirebird(path);
    case TDbType::dbtXml:
        throw EDataSetError(QStringLiteral("XML tables cannot be opened here: \"%1\"").arg(aPath));
    case TDbType::dbtParadox:
        throw EDataSetError(QStringLiteral("Paradox tables cannot be opened here: \"%1\"").arg(aPath));
    default:
        throw EDataSetError(QStringLiteral("Databases of this kind cannot be opened here: \"%1\"").arg(aPath));
    }
}

std::unique_ptr<TDbConnection> TDbConnection::OpenForWriting(const QString& aSqlitePath)
{
    // The same SQLite back end as OpenReadOnly, with the second argument true instead of false.
    return ZorvDataSetsBackEnds::OpenSqlite(QFileInfo(aSqlitePath).absoluteFilePath(), true);
}

void ZorvDataSetsBackEnds::CheckSize(qint64 aRows, qint64 aFields, const QString& aWhat)
{
    // A field count of 0 counts as 1, so rows are still counted. 1000 rows of 20 fields make 20000
    // values, which are compared with kMaxCells.
    if (aRows * std::max<qint64>(aFields, 1) > kMaxCells)
        throw EDataSetError(
            QStringLiteral("%1 holds more than %2 values: too large to read").arg(aWhat, QString::number(kMaxCells)));
}

QString ZorvDataSetsBackEnds::QuotedIdentifier(const QString& aName)
{
    QString quoted = aName;
    // A copy is made because replace works in place. Inner quotes are doubled, so a"b becomes
    // "a""b".
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void ZorvDataSetsBackEnds::RefuseQuery(const QString& aSql)
{
    // Always throws, quoting the SQL through Clipped.
    throw EDataSetError(QStringLiteral("Only a query that reads rows is run: \"%1\"").arg(ZorvMessageText::Clipped(aSql)));
}
