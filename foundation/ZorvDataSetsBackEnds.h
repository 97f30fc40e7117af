#pragma once
// The back ends of the data-access layer (ZorvDataSets.h), for its own files
// and their fuzz targets only: each opens one kind of file by path through
// its native API.

#include "foundation/ZorvDataSets.h"

namespace ZorvDataSetsBackEnds {

// Rows times fields that one data set may hold: a hostile file must not
// exhaust memory.
constexpr qint64 kMaxCells = 5'000'000;
// Raises EDataSetError once aRows rows of aFields fields pass kMaxCells.
void CheckSize(qint64 aRows, qint64 aFields, const QString& aWhat);
// A table or field name in double quotes, as SQL writes it.
QString QuotedIdentifier(const QString& aName);
// Raises EDataSetError for a query text that is not one statement reading rows.
[[noreturn]] void RefuseQuery(const QString& aSql);

std::unique_ptr<TDbConnection> OpenSqlite(const QString& aPath, bool aWritable);
std::unique_ptr<TDbConnection> OpenAccess(const QString& aPath);
std::unique_ptr<TDbConnection> OpenXls(const QString& aPath);
// Excel workbooks of the zip form (.xlsx, .xlsm), by path or, for the fuzz
// target, from bytes held in memory (aName stands for the file in messages).
std::unique_ptr<TDbConnection> OpenXlsx(const QString& aPath);
std::unique_ptr<TDbConnection> OpenXlsxBytes(const QByteArray& aBytes, const QString& aName);

// A worksheet's table, made cell by cell straight into the rows a data set
// keeps, so that nothing but the table grows with the sheet. Its first row
// names the fields ("F" and the column's number where it is empty); a
// column of numbers is a float field, of dates a date-time field, of logical
// values a boolean field, and any other column a text field.
class TSheetBuilder {
public:
    // What a cell shows, which decides its field's type.
    enum class TKind : quint8 { Text, Number, Date, Logical };

    // aWhat names the sheet in messages.
    TSheetBuilder(std::vector<TDataRow>& aRows, const QString& aWhat) : fRows(aRows), fWhat(aWhat) {}

    // A value (not null) at a 0-based row and column; raises EDataSetError
    // when the table would pass kMaxCells, or when the cell has a value
    // already.
    void Put(qint64 aRow, qint64 aColumn, QVariant aValue, TKind aKind);
    // Makes the table at least this large.
    void Extend(qint64 aRows, qint64 aColumns);
    // Pads every row to the widest, takes the field names from the first
    // row, which then leaves the rows, and gives each field its type.
    void Finish(std::vector<TFieldDef>& aDefs);

private:
    struct TColumnKinds {
        bool anyValue = false;
        bool allNumbers = true;
        bool allDates = true;
        bool allBooleans = true;
    };

    std::vector<TDataRow>& fRows;
    QString fWhat;
    qint64 fWidth = 0;
    std::vector<TColumnKinds> fColumns;
};

// Whether a worksheet's name is the one a table names, as a spreadsheet
// matches sheet names: without regard to case (Unicode folding), with or
// without ODBC's quotes ('Data 2$', where '' stands for one quote) and its
// "$". 0 for the name as it stands, 1 once the quotes are off, 2 once the
// "$" is off as well; -1 when it is not.
int SheetNameMatch(const QString& aSheetName, const QString& aTableName);
// The index in aNames of the worksheet a table names: the best match, the
// first of equals; the first worksheet for an empty name; -1 for none.
int FindSheet(const QStringList& aNames, const QString& aTableName);
std::unique_ptr<TDbConnection> OpenFirebird(const QString& aPath);
// The folder of the Firebird engine's lock files, under the user's cache
// folder; asking starts the engine.
QString FirebirdEngineFolder();

}  // namespace ZorvDataSetsBackEnds
