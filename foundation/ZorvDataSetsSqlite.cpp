// SQLite files behind the data-access layer, through the one SQLite wrapper.
// A read-only connection never creates, writes or deletes the file, nor
// anything beside it: it opens the file only while a data set reads, and
// reads it again when it changed meanwhile. Its queries run only as a single
// statement that cannot change the database and returns rows.

#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvFieldText.h"
#include "foundation/ZorvMessageText.h"
#include "foundation/ZorvSqlite.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <functional>
#include <sys/stat.h>

namespace {

using TColumnType = TSqliteStatement::TColumnType;

using ZorvDataSetsBackEnds::QuotedIdentifier;

bool isDateTimeType(TFieldType aType)
{
    return aType == TFieldType::ftDate || aType == TFieldType::ftTime || aType == TFieldType::ftDateTime;
}

// The field type of a declared column type, by the rules SQLite uses for
// its column affinities, refined for the kinds the layer distinguishes.
TFieldType typeOfDeclared(const QString& aDeclared)
{
    const QString t = aDeclared.toUpper();
    if (t.isEmpty())
        return TFieldType::ftUnknown;
    if (t.contains(u"BOOL"))
        return TFieldType::ftBoolean;
    if (t.contains(u"INT"))
        return t.contains(u"BIG") ? TFieldType::ftLargeint : t.contains(u"SMALL") ? TFieldType::ftSmallint
                                                                                    : TFieldType::ftInteger;
    if (t.contains(u"DATETIME") || t.contains(u"TIMESTAMP"))
        return TFieldType::ftDateTime;
    if (t.contains(u"DATE"))
        return TFieldType::ftDate;
    if (t.contains(u"TIME"))
        return TFieldType::ftTime;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT"))
        return TFieldType::ftWideString;
    if (t.contains(u"BLOB"))
        return TFieldType::ftBlob;
    if (t.contains(u"MONEY") || t.contains(u"CURRENCY"))
        return TFieldType::ftCurrency;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB"))
        return TFieldType::ftFloat;
    if (t.contains(u"NUM") || t.contains(u"DEC"))
        return TFieldType::ftFMTBcd;
    return TFieldType::ftWideString;
}

// A column without a declared type (an expression of a query) takes the
// kind of the values it holds.
TFieldType typeOfValues(const std::vector<TDataRow>& aRows, int aColumn)
{
    bool anyValue = false, allIntegers = true, allNumbers = true;
    for (const TDataRow& row : aRows) {
        const QVariant& value = row[aColumn];
        if (!value.isValid())
            continue;
        anyValue = true;
        allIntegers = allIntegers && value.typeId() == QMetaType::LongLong;
        allNumbers = allNumbers && (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double);
    }
    if (!anyValue)
        return TFieldType::ftWideString;
    return allIntegers ? TFieldType::ftLargeint : allNumbers ? TFieldType::ftFloat : TFieldType::ftWideString;
}

QVariant readValue(const TSqliteStatement& aStatement, int aColumn)
{
    switch (aStatement.ColumnType(aColumn)) {
    case TColumnType::Integer: return aStatement.ColumnInt64(aColumn);
    case TColumnType::Float: return aStatement.ColumnDouble(aColumn);
    case TColumnType::Text: return aStatement.ColumnText(aColumn);
    case TColumnType::Blob: return aStatement.ColumnBlob(aColumn);
    default: return QVariant();
    }
}

// Dates as SQLite holds them (ISO text, Julian day numbers or Unix seconds)
// become day numbers; logical values become bool.
QVariant normalized(const QVariant& aValue, TFieldType aType)
{
    if (!aValue.isValid())
        return aValue;
    if (aType == TFieldType::ftBoolean && aValue.typeId() == QMetaType::LongLong)
        return aValue.toLongLong() != 0;
    if (!isDateTimeType(aType))
        return aValue;
    switch (aValue.typeId()) {
    case QMetaType::LongLong: return TZorvTime::UnixDateDelta + double(aValue.toLongLong()) / 86400.0;
    case QMetaType::Double: return aValue.toDouble() - 2415018.5;
    case QMetaType::QString: {
        TDateTime when = 0;
        return TZorvFieldText::TextToDateTime(aValue.toString(), when) ? QVariant(when) : aValue;
    }
    default: return aValue;
    }
}

void bindValue(TSqliteStatement& aStatement, int anIndex, const QVariant& aValue, TFieldType aType)
{
    switch (aValue.typeId()) {
    case QMetaType::UnknownType: aStatement.BindNull(anIndex); break;
    case QMetaType::Bool: aStatement.Bind(anIndex, qint64(aValue.toBool() ? 1 : 0)); break;
    case QMetaType::LongLong: aStatement.Bind(anIndex, aValue.toLongLong()); break;
    case QMetaType::Double:
        if (isDateTimeType(aType))
            aStatement.Bind(anIndex, TZorvFieldText::DateTimeToText(aValue.toDouble()));
        else
            aStatement.Bind(anIndex, aValue.toDouble());
        break;
    case QMetaType::QByteArray: aStatement.BindBlob(anIndex, aValue.toByteArray()); break;
    default: aStatement.Bind(anIndex, aValue.toString()); break;
    }
}

// Reads every row of a prepared statement; with aRowIdFirst the first
// column is the row id, kept apart.
void readAll(TSqliteStatement& aStatement, bool aRowIdFirst, std::vector<TFieldDef>& aDefs,
             std::vector<TDataRow>& aRows, std::vector<qint64>* aRowIds, const QString& aWhat)
{
    const int first = aRowIdFirst ? 1 : 0;
    for (int column = first; column < aStatement.ColumnCount(); ++column)
        aDefs.push_back({aStatement.ColumnName(column), typeOfDeclared(aStatement.ColumnDeclaredType(column)), false});
    while (aStatement.Step()) {
        ZorvDataSetsBackEnds::CheckSize(qint64(aRows.size()) + 1, qint64(aDefs.size()), aWhat);
        TDataRow row;
        for (int column = first; column < aStatement.ColumnCount(); ++column)
            row.push_back(readValue(aStatement, column));
        aRows.push_back(std::move(row));
        if (aRowIds)
            aRowIds->push_back(aStatement.ColumnInt64(0));
    }
    for (int i = 0; i < static_cast<int>(aDefs.size()); ++i) {
        if (aDefs[i].type == TFieldType::ftUnknown)
            aDefs[i].type = typeOfValues(aRows, i);
        for (TDataRow& row : aRows)
            row[i] = normalized(row[i], aDefs[i].type);
    }
}

// What tells a change of a file: its identity, size and times.
struct TFileStamp {
    qint64 Inode = -1;
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    qint64 ChangedNs = 0;

    bool operator==(const TFileStamp&) const = default;
};

TFileStamp stampOf(const QString& aPath)
{
    struct stat info {};
    if (::stat(QFile::encodeName(aPath).constData(), &info) != 0)
        return {};
    const auto ns = [](const timespec& aTime) { return qint64(aTime.tv_sec) * 1'000'000'000 + aTime.tv_nsec; };
    return {qint64(info.st_ino), qint64(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
}

QString logOf(const QString& aPath)
{
    return aPath + QStringLiteral("-wal");
}

QString sharedMemoryOf(const QString& aPath)
{
    return aPath + QStringLiteral("-shm");
}

// What a read depends on: the file, and which of a writer's files are
// there. A writer that comes while a log is indexed privately makes its
// shared-memory file first, so a read that saw none then is read again.
struct TFolderStamp {
    TFileStamp File;
    bool Log = false;
    bool SharedMemory = false;

    bool operator==(const TFolderStamp&) const = default;
};

TFolderStamp folderStampOf(const QString& aPath)
{
    return {stampOf(aPath), QFileInfo::exists(logOf(aPath)), QFileInfo::exists(sharedMemoryOf(aPath))};
}

// A file with neither log nor journal beside it holds every committed row:
// it is read immutable, without locks. Any other is read in place through
// SQLite's locks, which takes in what a writer keeps in its log; neither
// way creates, writes or deletes a file.
std::unique_ptr<TSqliteDatabase> openForReading(const QString& aPath)
{
    const bool inUse = QFileInfo::exists(logOf(aPath)) || QFileInfo::exists(aPath + QStringLiteral("-journal"));
    return std::make_unique<TSqliteDatabase>(aPath, inUse ? TSqliteDatabase::TOpenMode::InPlace
                                                         : TSqliteDatabase::TOpenMode::Immutable);
}

// A journal a writer left when it stopped mid-change: the file may hold half
// of that change, which only a connection that may write it can undo.
EDataSetError needsRecovery(const QString& aPath)
{
    return EDataSetError(QStringLiteral("\"%1\" needs recovery by the program that wrote it: that program stopped in "
                                        "the middle of a change, and opening the database there once undoes it")
                             .arg(aPath));
}

class TSqliteConnection : public TDbConnection {
public:
    // A read-only connection opens the file once here, so that a file that
    // is no database fails now.
    TSqliteConnection(const QString& aPath, bool aWritable) : TDbConnection(aPath)
    {
        if (aWritable) {
            fWritableDb = std::make_unique<TSqliteDatabase>(aPath, TSqliteDatabase::TOpenMode::CreateUtf16);
            return;
        }
        try {
            openForReading(aPath);
        } catch (const ESqliteError& e) {
            if (e.NeedsRecovery())
                throw needsRecovery(aPath);
            throw;
        }
    }

    std::unique_ptr<TDataSet> NewTable(const QString& aTableName) override;
    std::unique_ptr<TQuery> NewQuery() override;

    // Runs aRead on the database, which a read-only connection opens for
    // this read alone; when the file changed while it was read, it is read
    // again, since an immutable read may have mixed old and new pages.
    void Read(const std::function<void(TSqliteDatabase&)>& aRead)
    {
        if (fWritableDb) {
            aRead(*fWritableDb);
            return;
        }
        for (int attempt = 1;; ++attempt) {
            const TFolderStamp before = folderStampOf(Path());
            std::exception_ptr failure;
            try {
                aRead(*openForReading(Path()));
            } catch (const ESqliteError& e) {
                failure = e.NeedsRecovery() ? std::make_exception_ptr(needsRecovery(Path())) : std::current_exception();
            }
            if (folderStampOf(Path()) == before) {
                if (failure)
                    std::rethrow_exception(failure);
                return;
            }
            if (attempt == kReadAttempts)
                throw EDataSetError(QStringLiteral("\"%1\" kept changing while it was read").arg(Path()));
        }
    }

    TSqliteDatabase& WritableDb() { return *fWritableDb; }
    bool Writable() const { return fWritableDb != nullptr; }

private:
    static constexpr int kReadAttempts = 3;

    std::unique_ptr<TSqliteDatabase> fWritableDb;
};

class TSqliteTable : public TDataSet {
public:
    TSqliteTable(TSqliteConnection& aConnection, const QString& aTableName)
        : fConnection(aConnection), fTableName(aTableName)
    {
    }

    bool CanModify() const override { return fConnection.Writable(); }

protected:
    QString Describe() const override
    {
        return QStringLiteral("table \"%1\"").arg(ZorvMessageText::Clipped(fTableName));
    }

    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override
    {
        fConnection.Read([&](TSqliteDatabase& aDb) {
            aDefs.clear();
            aRows.clear();
            fRowIds.clear();
            if (!aDb.TableExists(fTableName))
                throw EDataSetError(QStringLiteral("No table \"%1\" in \"%2\"")
                                        .arg(ZorvMessageText::Clipped(fTableName), fConnection.Path()));
            const bool writable = fConnection.Writable();
            TSqliteStatement select =
                aDb.Prepare((writable ? QStringLiteral("SELECT _rowid_, * FROM ") : QStringLiteral("SELECT * FROM ")) +
                            QuotedIdentifier(fTableName));
            readAll(select, writable, aDefs, aRows, writable ? &fRowIds : nullptr, Describe());
            MarkRequired(aDb, aDefs);
        });
    }

    // Replaces the row in one transaction: the old row goes only together
    // with the new one coming in.
    void StoreRecord(const TDataRow& aValues, int aReplaceRow) override
    {
        TSqliteDatabase& db = fConnection.WritableDb();
        QStringList names, marks;
        for (int i = 0; i < FieldCount(); ++i) {
            names << QuotedIdentifier(FieldDef(i).name);
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        TSqliteTransaction transaction(db);
        if (aReplaceRow >= 0) {
            TSqliteStatement drop =
                db.Prepare(QStringLiteral("DELETE FROM %1 WHERE _rowid_ = ?1").arg(QuotedIdentifier(fTableName)));
            drop.Bind(1, fRowIds[aReplaceRow]);
            drop.Step();
        }
        TSqliteStatement insert = db.Prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                 .arg(QuotedIdentifier(fTableName), names.join(u','), marks.join(u',')));
        for (int i = 0; i < FieldCount(); ++i)
            bindValue(insert, i + 1, aValues[i], FieldDef(i).type);
        insert.Step();
        transaction.Commit();
        if (aReplaceRow >= 0)
            fRowIds.erase(fRowIds.begin() + aReplaceRow);
        fRowIds.push_back(db.LastInsertRowId());
    }

private:
    // A column that must not be null and has no default is required.
    void MarkRequired(const TSqliteDatabase& aDb, std::vector<TFieldDef>& aDefs) const
    {
        TSqliteStatement info = aDb.Prepare(
            QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE \"notnull\" AND dflt_value IS NULL"));
        info.Bind(1, fTableName);
        while (info.Step()) {
            for (TFieldDef& def : aDefs) {
                if (def.name == info.ColumnText(0))
                    def.required = true;
            }
        }
    }

    TSqliteConnection& fConnection;
    QString fTableName;
    std::vector<qint64> fRowIds;
};

class TSqliteQuery : public TQuery {
public:
    explicit TSqliteQuery(TSqliteConnection& aConnection) : fConnection(aConnection) {}

protected:
    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override
    {
        fConnection.Read([&](TSqliteDatabase& aDb) {
            aDefs.clear();
            aRows.clear();
            TSqliteStatement statement = aDb.Prepare(SQL());
            if (!statement.IsReadOnly() || statement.ColumnCount() == 0)
                ZorvDataSetsBackEnds::RefuseQuery(SQL());
            readAll(statement, false, aDefs, aRows, nullptr, Describe());
        });
    }

private:
    TSqliteConnection& fConnection;
};

std::unique_ptr<TDataSet> TSqliteConnection::NewTable(const QString& aTableName)
{
    return std::make_unique<TSqliteTable>(*this, aTableName);
}

std::unique_ptr<TQuery> TSqliteConnection::NewQuery()
{
    return std::make_unique<TSqliteQuery>(*this);
}

}  // namespace

std::unique_ptr<TDbConnection> ZorvDataSetsBackEnds::OpenSqlite(const QString& aPath, bool aWritable)
{
    try {
        return std::make_unique<TSqliteConnection>(aPath, aWritable);
    } catch (const ESqliteError& e) {
        throw EDataSetError(e.Message());
    }
}
