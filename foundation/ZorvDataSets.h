#pragma once
// A small data-access layer over external tables: a connection to one
// database file, data sets (tables and queries) with fields, a current row,
// scrolling, locating and the after-open, -scroll, -post and -close events.
//
// Every back end opens its file read-only through its native API, by path,
// never through a connection text: SQLite (queries are single read-only
// SELECT statements), dBase and shapefile attribute tables (shapelib),
// Access (mdbtools), Excel workbooks (.xls with freexl; .xlsx and .xlsm
// with libzip and Qt's XML reader), and Firebird and
// InterBase databases (Firebird's embedded engine; queries are single SELECT
// statements in read-only transactions). Kinds without a reader here fail to
// open with a message that says so.
//
// A data set reads all its rows when it opens and holds them; a connection
// owns nothing but its file handle (a read-only SQLite or a Firebird one not
// even that: it opens its file only while a data set reads), and a data set
// borrows its connection, which must outlive it. Only a data set of a
// writable SQLite connection (OpenForWriting) takes new rows; every other one
// refuses with EDataSetError.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvTime.h"
#include "foundation/ZorvTypes.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// A table or file that cannot be opened or read, or a write that cannot be made.
class EDataSetError : public Exception {
public:
    using Exception::Exception;
};

// The kinds of value a field holds, in the data-access platform's own order.
enum class TFieldType : quint8 {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, ftTime,
    ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle,
    ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
    ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended, ftConnection, ftParams,
    ftStream, ftTimeStampOffset, ftObject, ftSingle,
};

struct TFieldDef {
    QString name;
    TFieldType type = TFieldType::ftUnknown;
    bool required = false;
};

// One row: a value per field. A null value is an invalid QVariant; texts are
// QString, integers qint64, numbers and date-times (TDateTime) double,
// logical values bool.
using TDataRow = std::vector<QVariant>;

class TDataSet;

// A column of a data set, read in the data set's current row.
class TField {
public:
    TField(const TDataSet& aDataSet, int anIndex) : fDataSet(aDataSet), fIndex(anIndex) {}

    const QString& FieldName() const;
    TFieldType DataType() const;
    bool Required() const;
    int Index() const { return fIndex; }

    // Null also when the data set stands on no row.
    bool IsNull() const;
    QVariant Value() const;
    // The readers raise EConvertError for a value of another kind that does not convert.
    QString AsString() const;
    // The text of the field in the row aRecNo (1-based), without moving to it.
    QString AsStringOfRow(int aRecNo) const;
    double AsFloat() const;
    qint64 AsLargeInt() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

private:
    const TDataSet& fDataSet;
    int fIndex;
};

class TDataSet {
public:
    using TDataSetEvent = std::function<void(TDataSet&)>;

    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    TDataSetEvent AfterOpen;
    TDataSetEvent AfterClose;
    TDataSetEvent AfterScroll;
    TDataSetEvent AfterPost;

    // Reads the rows and stands on the first; raises EDataSetError, leaving
    // the data set closed, when they cannot be read.
    void Open();
    void Close();
    bool Active() const { return fActive; }

    // Each move runs AfterScroll. Moving past the last row sets Eof and
    // keeps the last row; moving before the first sets Bof.
    void First();
    void Next();
    // Returns the number of rows actually moved.
    int MoveBy(int aDistance);
    bool Eof() const { return fEof; }
    bool Bof() const { return fBof; }
    // 1-based number of the current row; 0 without rows.
    int RecNo() const { return fRows.empty() ? 0 : fCurrent + 1; }
    int RecordCount() const { return static_cast<int>(fRows.size()); }

    int FieldCount() const { return static_cast<int>(fFields.size()); }
    TField& Fields(int anIndex) { return *fFields.at(anIndex); }
    // By name without regard to ASCII case; null when there is none.
    TField* FindField(const QString& aName) const;
    TField& FieldByName(const QString& aName) const;

    // Moves to the first row whose field holds aValue (texts exactly or
    // without regard to case); false, and no move, when there is none.
    bool Locate(const QString& aFieldName, const QVariant& aValue, bool aCaseInsensitive);

    // Whether PostRecord can work here.
    virtual bool CanModify() const { return false; }
    // Stores a new row, replacing the row aReplaceRecNo (1-based; 0 for
    // none) in one step, so the old row goes only when the new one is in.
    // Then stands on the new row and runs AfterPost.
    void PostRecord(const TDataRow& aValues, int aReplaceRecNo);

    const QVariant& CurrentValue(int aFieldIndex) const;
    // The value in the row aRecNo (1-based); null outside the rows.
    const QVariant& RowValue(int aRecNo, int aFieldIndex) const;
    const TFieldDef& FieldDef(int aFieldIndex) const { return fDefs.at(aFieldIndex); }

protected:
    TDataSet() = default;
    // Reads the field definitions and every row.
    virtual void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) = 0;
    // Stores aValues, taking out the row aReplaceRow (0-based, -1 for none),
    // atomically; the default refuses.
    virtual void StoreRecord(const TDataRow& aValues, int aReplaceRow);
    // A name for messages.
    virtual QString Describe() const = 0;

private:
    void Scrolled();

    bool fActive = false;
    bool fEof = true;
    bool fBof = true;
    int fCurrent = 0;
    std::vector<TFieldDef> fDefs;
    std::vector<TDataRow> fRows;
    std::vector<std::unique_ptr<TField>> fFields;
};

// A data set that reads the result of a SQL text.
class TQuery : public TDataSet {
public:
    const QString& SQL() const { return fSql; }
    // Only while closed.
    void SetSQL(const QString& aSql) { fSql = aSql; }

protected:
    QString Describe() const override;

private:
    QString fSql;
};

// One open database file. The data sets it makes borrow it.
class TDbConnection {
public:
    virtual ~TDbConnection() = default;
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    // Opens aPath of kind aKind read-only; raises EDataSetError with the
    // reason when it cannot, or when the kind has no reader here.
    static std::unique_ptr<TDbConnection> OpenReadOnly(TDbType aKind, const QString& aPath);
    // An SQLite file opened for writing (created when missing).
    static std::unique_ptr<TDbConnection> OpenForWriting(const QString& aSqlitePath);

    // A closed data set over the table aTableName.
    virtual std::unique_ptr<TDataSet> NewTable(const QString& aTableName) = 0;
    // A closed query; only SQLite and Firebird files run SQL, others raise EDataSetError.
    virtual std::unique_ptr<TQuery> NewQuery();

    const QString& Path() const { return fPath; }

protected:
    explicit TDbConnection(const QString& aPath) : fPath(aPath) {}

private:
    QString fPath;
};

// A dBase table file read with shapelib: aTableName (with ".dbf") in aFolder.
std::unique_ptr<TDataSet> NewDbfTable(const QString& aFolder, const QString& aTableName);
