// Access files behind the data-access layer, read with mdbtools, opened
// without its writable flag, so the file is never written.

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvFieldText.h"
#include "foundation/ZorvMathUtils.h"

#include <QFile>
#include <mdbtools.h>

namespace {

// Deleter that lets std::unique_ptr close the handle from mdb_open with mdb_close when the owning
// TMdbConnection is destroyed.
struct TMdbCloser {
    void operator()(MdbHandle* aHandle) const { mdb_close(aHandle); }
};
// Deleter that frees the table definition on every exit from Load, including when a later step
// throws.
struct TMdbTableFreer {
    void operator()(MdbTableDef* aTable) const { mdb_free_tabledef(aTable); }
};

// MDB_BYTE and MDB_INT both become ftSmallint. Any column type not listed gives ftUnknown, which
// valueOf turns into null for every row of that column.
TFieldType fieldTypeOf(int aColumnType)
{
    switch (aColumnType) {
    case MDB_BOOL: return TFieldType::ftBoolean;
    case MDB_BYTE:
    case MDB_INT: return TFieldType::ftSmallint;
    case MDB_LONGINT: return TFieldType::ftInteger;
    case MDB_MONEY: return TFieldType::ftCurrency;
    case MDB_FLOAT: return TFieldType::ftSingle;
    case MDB_DOUBLE: return TFieldType::ftFloat;
    case MDB_NUMERIC: return TFieldType::ftFMTBcd;
    case MDB_DATETIME: return TFieldType::ftDateTime;
    case MDB_TEXT: return TFieldType::ftWideString;
    case MDB_MEMO: return TFieldType::ftMemo;
    case MDB_BINARY: return TFieldType::ftBytes;
    case MDB_OLE: return TFieldType::ftBlob;
    case MDB_REPID: return TFieldType::ftGuid;
    default: return TFieldType::ftUnknown;
    }
}

// mdbtools hands every value over as text.
QVariant valueOf(const QString& aText, TFieldType aType)
{
    switch (aType) {
    // The connection sets numeric boolean output, so values come as digits; any text other than
    // "0" counts as true.
    case TFieldType::ftBoolean: return aText != u"0";
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
        bool ok = false;
        // Small and long integers are both parsed as 64-bit. Text that does not parse, such as
        // "12a", gives null rather than 0.
        const qint64 n = aText.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case TFieldType::ftCurrency:
    case TFieldType::ftSingle:
    case TFieldType::ftFloat:
    case TFieldType::ftFMTBcd: {
        double x = 0;
        // Money, single, double and numeric all end up as a double; when ZorvVal reports failure
        // the value is null.
        return TZorvMathUtils::ZorvVal(aText, x) ? QVariant(x) : QVariant();
    }
    case TFieldType::ftDateTime: {
        TDateTime when = 0;
        // The text follows the date format set by TMdbConnection ("%Y-%m-%d %H:%M:%S"); text that
        // TextToDateTime cannot read gives null.
        return TZorvFieldText::TextToDateTime(aText, when) ? QVariant(when) : QVariant();
    }
    case TFieldType::ftWideString:
    case TFieldType::ftMemo: return aText;
    // Binary, OLE, GUID and unknown columns always come out null; their text is dropped.
    default: return QVariant();
    }
}

class TMdbConnection;

// The table borrows the raw handle without owning it, so it must not outlive the TMdbConnection
// that made it. Each Load reads the whole table again from the first row.
class TMdbTable : public TDataSet {
public:
    TMdbTable(MdbHandle* aMdb, const QString& aTableName) : fMdb(aMdb), fTableName(aTableName) {}

protected:
    QString Describe() const override { return QStringLiteral("Access table \"%1\"").arg(fTableName); }

    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override
    {
        // The name is kept in a local byte array because mdb_read_table_by_name takes a non-const
        // char pointer.
        QByteArray name = fTableName.toUtf8();
        const std::unique_ptr<MdbTableDef, TMdbTableFreer> table(
            mdb_read_table_by_name(fMdb, name.data(), MDB_TABLE));
        if (!table)
            throw EDataSetError(QStringLiteral("No table \"%1\" in the Access file").arg(fTableName));
        // Columns must be read before they can be bound. The rewind puts the cursor before the
        // first row, so a repeated Load starts over.
        mdb_read_columns(table.get());
        mdb_rewind_table(table.get());
        const int count = static_cast<int>(table->num_cols);
        // Each column gets one buffer of MDB_BIND_SIZE bytes, allocated before binding.
        // mdb_bind_column keeps pointers into buffers and lengths, so neither vector may be
        // resized while rows are fetched.
        std::vector<QByteArray> buffers(count, QByteArray(MDB_BIND_SIZE, '\0'));
        std::vector<int> lengths(count, 0);
        for (int i = 0; i < count; ++i) {
            const auto* column = static_cast<const MdbColumn*>(g_ptr_array_index(table->columns, i));
            aDefs.push_back({QString::fromUtf8(column->name), fieldTypeOf(column->col_type), false});
            // mdbtools numbers bound columns from 1, so column i is bound as i + 1.
            mdb_bind_column(table.get(), i + 1, buffers[i].data(), &lengths[i]);
        }
        while (mdb_fetch_row(table.get())) {
            // The grown size (rows so far plus this one, by the column count) is checked before
            // the row is built, so a table that is too large fails with this table's description.
            ZorvDataSetsBackEnds::CheckSize(qint64(aRows.size()) + 1, count, Describe());
            TDataRow row;
            for (int i = 0; i < count; ++i) {
                // A length of 0 means no value, so the field is null. Otherwise exactly lengths[i]
                // bytes are decoded, because the buffer keeps older bytes from longer earlier
                // values.
                row.push_back(lengths[i] > 0 ? valueOf(QString::fromUtf8(buffers[i].constData(), lengths[i]),
                                                        aDefs[i].type)
                                             : QVariant());
            }
            aRows.push_back(std::move(row));
        }
    }

private:
    MdbHandle* fMdb;
    QString fTableName;
};

class TMdbConnection : public TDbConnection {
public:
    // The connection takes ownership of aMdb. The date and boolean formats set here are the ones
    // valueOf parses, for every table of this connection.
    TMdbConnection(const QString& aPath, MdbHandle* aMdb) : TDbConnection(aPath), fMdb(aMdb)
    {
        mdb_set_date_fmt(fMdb.get(), "%Y-%m-%d %H:%M:%S");
        mdb_set_boolean_fmt_numbers(fMdb.get());
    }

    std::unique_ptr<TDataSet> NewTable(const QString& aTableName) override
    {
        return std::make_unique<TMdbTable>(fMdb.get(), aTableName);
    }

private:
    std::unique_ptr<MdbHandle, TMdbCloser> fMdb;
};

}  // namespace

std::unique_ptr<TDbConnection> ZorvDataSetsBackEnds::OpenAccess(const QString& aPath)
{
    MdbHandle* mdb = mdb_open(QFile::encodeName(aPath).constData(), MDB_NOFLAGS);
    if (!mdb)
        throw EDataSetError(QStringLiteral("\"%1\" cannot be read as an Access database").arg(aPath));
    // A file that opens but has no readable table catalog fails here. The handle is closed by hand
    // because nothing owns it yet.
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        throw EDataSetError(QStringLiteral("\"%1\" holds no readable Access catalog").arg(aPath));
    }
    return std::make_unique<TMdbConnection>(aPath, mdb);
}
