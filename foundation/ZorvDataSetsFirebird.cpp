// Firebird and InterBase database files behind the data-access layer, read
// through Firebird's embedded engine: no server and no network, since the
// engine is the only provider an attachment may use. The engine holds a file
// for itself while attached, so a connection attaches only while it reads.
// Every read runs in a read-only transaction with database triggers and
// garbage collection off. A database marked read-only (gfix -mode read_only)
// is therefore never written; on one in read-write mode each attachment
// still updates the header and transaction pages, as every Firebird reader
// does, while no row changes. Queries run only as one SELECT statement.

#include "foundation/ZorvApplicationAccess.h"
#include "foundation/ZorvDataSetsBackEnds.h"
#include "foundation/ZorvPath.h"
#include "foundation/ZorvTextCompare.h"
#include "foundation/ZorvTextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <firebird/Interface.h>
#include <sys/stat.h>

namespace {

using Firebird::IAttachment;
using Firebird::IBlob;
using Firebird::IMaster;
using Firebird::IMessageMetadata;
using Firebird::IProvider;
using Firebird::IResultSet;
using Firebird::IStatement;
using Firebird::IStatus;
using Firebird::ITransaction;
using Firebird::IXpbBuilder;

// A text blob holds more than a data-link field can sensibly show.
constexpr qsizetype kMaxBlobBytes = 16 * 1024 * 1024;
// Character set id of OCTETS: bytes, not text.
constexpr unsigned kOctets = 1;
// Blob sub-type of text.
constexpr int kTextBlob = 1;
// Firebird dates count days from 1858-11-17, which is day -15018 here.
constexpr int kDateDelta = 15018;
constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

// The folder for the engine's lock and sort files, in the user's cache
// folder, made on first use for the user alone.
QString makeEngineFolder()
{
    const QString folder = TZorvPath::UserFolder(QStandardPaths::GenericCacheLocation) + u'/' +
                           QFileInfo(TZorvApplicationAccess::AppExeName()).completeBaseName() +
                           QStringLiteral("/firebird");
    QDir().mkpath(QFileInfo(folder).absolutePath());
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST)
        throw EDataSetError(QStringLiteral("The folder \"%1\" for the Firebird engine cannot be made").arg(folder));
    return folder;
}

// Another user who could write there could take over the engine's lock files.
void checkPrivate(const QString& aFolder)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(aFolder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw EDataSetError(
            QStringLiteral("The folder \"%1\" for the Firebird engine must belong to the user and be open to the user "
                           "alone")
                .arg(aFolder));
    }
}

struct TEngine {
    QString folder;
    IMaster* master = nullptr;
};

// The engine reads its lock and temporary folders from the environment once,
// when it starts; they are set before the first call into it.
const TEngine& engine()
{
    static const TEngine instance = [] {
        const QString folder = makeEngineFolder();
        checkPrivate(folder);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
        qputenv("FIREBIRD_TMP", QFile::encodeName(folder));
        return TEngine{folder, Firebird::fb_get_master_interface()};
    }();
    return instance;
}

IMaster* master()
{
    return engine().master;
}

QString statusText(IStatus* aStatus)
{
    char buffer[2048] = {};
    master()->getUtilInterface()->formatStatus(buffer, sizeof buffer, aStatus);
    QStringList lines = TZorvTextEncoding::FromAnsi(QByteArray(buffer)).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines) {
        if (line.startsWith(u'-'))
            line.remove(0, 1);
    }
    return lines.join(QStringLiteral("; "));
}

// A status that raises Firebird::FbException on failure, disposed with it.
class TFbStatus : public Firebird::ThrowStatusWrapper {
public:
    TFbStatus() : ThrowStatusWrapper(master()->getStatus()) {}
    ~TFbStatus() { dispose(); }
    TFbStatus(const TFbStatus&) = delete;
    TFbStatus& operator=(const TFbStatus&) = delete;
};

// Runs aRead, turning the engine's failures into EDataSetError.
template <class TRead>
auto guarded(const QString& aWhat, TRead aRead)
{
    try {
        return aRead();
    } catch (const Firebird::FbException& e) {
        throw EDataSetError(aWhat + QStringLiteral(": ") + statusText(e.getStatus()));
    }
}

// Ends a Firebird object as its kind asks, which also releases it; when that
// fails it is only released, as nothing more can be done about it then.
struct TFbEnd {
    template <class T, class TEnd>
    static void End(T* anObject, TEnd anEnd)
    {
        Firebird::CheckStatusWrapper status(master()->getStatus());
        anEnd(&status);
        if (status.getState() & IStatus::STATE_ERRORS)
            anObject->release();
        status.dispose();
    }
    void operator()(IAttachment* p) const { End(p, [p](auto* s) { p->detach(s); }); }
    void operator()(ITransaction* p) const { End(p, [p](auto* s) { p->commit(s); }); }
    void operator()(IStatement* p) const { End(p, [p](auto* s) { p->free(s); }); }
    void operator()(IResultSet* p) const { End(p, [p](auto* s) { p->close(s); }); }
    void operator()(IBlob* p) const { End(p, [p](auto* s) { p->close(s); }); }
    void operator()(IMessageMetadata* p) const { p->release(); }
    void operator()(IProvider* p) const { p->release(); }
    void operator()(IXpbBuilder* p) const { p->dispose(); }
};
template <class T>
using TFbPtr = std::unique_ptr<T, TFbEnd>;

// One attachment and its read-only transaction, for one read.
class TFbSession {
public:
    explicit TFbSession(const QString& aPath)
    {
        checkPrivate(engine().folder);
        Firebird::IUtil* util = master()->getUtilInterface();
        const TFbPtr<IXpbBuilder> dpb(util->getXpbBuilder(&fStatus, IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(&fStatus, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&fStatus, isc_dpb_lc_ctype, "UTF8");
        dpb->insertString(&fStatus, isc_dpb_config, "Providers = Engine12");
        // The engine reads some of these switches as numbers: a bare tag would leave them off.
        for (const unsigned char option : {isc_dpb_no_db_triggers, isc_dpb_no_garbage_collect, isc_dpb_nolinger})
            dpb->insertInt(&fStatus, option, 1);
        const TFbPtr<IProvider> provider(master()->getDispatcher());
        fAttachment.reset(provider->attachDatabase(&fStatus, QFile::encodeName(aPath).constData(),
                                                   dpb->getBufferLength(&fStatus), dpb->getBuffer(&fStatus)));
        const TFbPtr<IXpbBuilder> tpb(util->getXpbBuilder(&fStatus, IXpbBuilder::TPB, nullptr, 0));
        for (const unsigned char tag : {isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait})
            tpb->insertTag(&fStatus, tag);
        fTransaction.reset(
            fAttachment->startTransaction(&fStatus, tpb->getBufferLength(&fStatus), tpb->getBuffer(&fStatus)));
    }

    TFbStatus& Status() { return fStatus; }
    IAttachment* Attachment() const { return fAttachment.get(); }
    ITransaction* Transaction() const { return fTransaction.get(); }

    TFbPtr<IStatement> Prepare(const QString& aSql)
    {
        const QByteArray sql = aSql.toUtf8();
        return TFbPtr<IStatement>(fAttachment->prepare(&fStatus, fTransaction.get(), sql.size(), sql.constData(),
                                                        SQL_DIALECT_CURRENT, IStatement::PREPARE_PREFETCH_METADATA));
    }

private:
    TFbStatus fStatus;
    TFbPtr<IAttachment> fAttachment;
    TFbPtr<ITransaction> fTransaction;
};

// Where a column's value and null flag lie in a fetched row, and its kind.
struct TColumn {
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned charSet = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

TFieldType fieldTypeOf(const TColumn& aColumn)
{
    switch (aColumn.type) {
    case SQL_TEXT: return aColumn.charSet == kOctets ? TFieldType::ftBytes : TFieldType::ftFixedChar;
    case SQL_VARYING: return aColumn.charSet == kOctets ? TFieldType::ftVarBytes : TFieldType::ftWideString;
    case SQL_SHORT: return aColumn.scale ? TFieldType::ftBCD : TFieldType::ftSmallint;
    case SQL_LONG: return aColumn.scale ? TFieldType::ftBCD : TFieldType::ftInteger;
    case SQL_INT64: return aColumn.scale ? TFieldType::ftFMTBcd : TFieldType::ftLargeint;
    case SQL_FLOAT: return TFieldType::ftSingle;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return TFieldType::ftFloat;
    case SQL_BOOLEAN: return TFieldType::ftBoolean;
    case SQL_TYPE_DATE: return TFieldType::ftDate;
    case SQL_TYPE_TIME: return TFieldType::ftTime;
    case SQL_TIMESTAMP: return TFieldType::ftDateTime;
    case SQL_BLOB: return aColumn.subType == kTextBlob ? TFieldType::ftMemo : TFieldType::ftBlob;
    case SQL_ARRAY: return TFieldType::ftArray;
    default: return TFieldType::ftUnknown;
    }
}

template <class T>
T at(const unsigned char* aPlace)
{
    T value;
    std::memcpy(&value, aPlace, sizeof value);
    return value;
}

// An exact number: an integer without a scale, else the decimal it stands for.
QVariant numberOf(qint64 aValue, int aScale)
{
    if (aScale == 0)
        return aValue;
    const double power = std::pow(10.0, std::abs(aScale));
    return aScale < 0 ? double(aValue) / power : double(aValue) * power;
}

QVariant textOf(const QByteArray& aBytes, unsigned aCharSet)
{
    return aCharSet == kOctets ? QVariant(aBytes) : QVariant(TZorvTextEncoding::FromAnsi(aBytes));
}

TDateTime dateTimeOf(ISC_DATE aDate, ISC_TIME aTime)
{
    return double(aDate - kDateDelta) + aTime / kTimeUnitsPerDay;
}

QVariant blobOf(TFbSession& aSession, ISC_QUAD anId, const TColumn& aColumn, const QString& aWhat)
{
    TFbStatus& status = aSession.Status();
    const TFbPtr<IBlob> blob(aSession.Attachment()->openBlob(&status, aSession.Transaction(), &anId, 0, nullptr));
    QByteArray bytes;
    char segment[16384];
    for (;;) {
        unsigned length = 0;
        const int result = blob->getSegment(&status, sizeof segment, segment, &length);
        if (result != IStatus::RESULT_OK && result != IStatus::RESULT_SEGMENT)
            break;
        if (bytes.size() + length > kMaxBlobBytes)
            throw EDataSetError(
                QStringLiteral("%1 holds a value of more than %2 bytes").arg(aWhat, QString::number(kMaxBlobBytes)));
        bytes.append(segment, length);
    }
    return aColumn.subType == kTextBlob ? textOf(bytes, aColumn.charSet) : QVariant(bytes);
}

QVariant valueOf(TFbSession& aSession, const TColumn& aColumn, const unsigned char* aRow, const QString& aWhat)
{
    if (at<short>(aRow + aColumn.nullOffset))
        return QVariant();
    const unsigned char* data = aRow + aColumn.offset;
    switch (aColumn.type) {
    case SQL_TEXT: {
        // Fixed-length texts come padded with blanks, which are no part of the value.
        qsizetype length = aColumn.length;
        while (aColumn.charSet != kOctets && length > 0 && data[length - 1] == ' ')
            --length;
        return textOf(QByteArray(reinterpret_cast<const char*>(data), length), aColumn.charSet);
    }
    case SQL_VARYING:
        return textOf(QByteArray(reinterpret_cast<const char*>(data) + sizeof(ISC_USHORT), at<ISC_USHORT>(data)),
                      aColumn.charSet);
    case SQL_SHORT: return numberOf(at<ISC_SHORT>(data), aColumn.scale);
    case SQL_LONG: return numberOf(at<ISC_LONG>(data), aColumn.scale);
    case SQL_INT64: return numberOf(at<ISC_INT64>(data), aColumn.scale);
    case SQL_FLOAT: return double(at<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return at<double>(data);
    case SQL_BOOLEAN: return at<FB_BOOLEAN>(data) != 0;
    case SQL_TYPE_DATE: return dateTimeOf(at<ISC_DATE>(data), 0);
    case SQL_TYPE_TIME: return at<ISC_TIME>(data) / kTimeUnitsPerDay;
    case SQL_TIMESTAMP: {
        const auto stamp = at<ISC_TIMESTAMP>(data);
        return dateTimeOf(stamp.timestamp_date, stamp.timestamp_time);
    }
    case SQL_BLOB: return blobOf(aSession, at<ISC_QUAD>(data), aColumn, aWhat);
    default: return QVariant();
    }
}

// Reads every row a prepared statement gives, with the engine's own types.
void readAll(TFbSession& aSession, IStatement* aStatement, std::vector<TFieldDef>& aDefs,
             std::vector<TDataRow>& aRows, const QString& aWhat)
{
    TFbStatus& status = aSession.Status();
    const TFbPtr<IMessageMetadata> format(aStatement->getOutputMetadata(&status));
    std::vector<TColumn> columns;
    for (unsigned i = 0; i < format->getCount(&status); ++i) {
        TColumn column;
        column.type = format->getType(&status, i) & ~1u;
        column.subType = format->getSubType(&status, i);
        column.scale = format->getScale(&status, i);
        column.charSet = format->getCharSet(&status, i);
        column.length = format->getLength(&status, i);
        column.offset = format->getOffset(&status, i);
        column.nullOffset = format->getNullOffset(&status, i);
        columns.push_back(column);
        aDefs.push_back({QString::fromUtf8(format->getAlias(&status, i)), fieldTypeOf(column),
                         !format->isNullable(&status, i)});
    }
    // Whole doubles keep every value of the row aligned.
    std::vector<double> buffer(format->getMessageLength(&status) / sizeof(double) + 1);
    auto* row = reinterpret_cast<unsigned char*>(buffer.data());
    const TFbPtr<IResultSet> cursor(
        aStatement->openCursor(&status, aSession.Transaction(), nullptr, nullptr, format.get(), 0));
    while (cursor->fetchNext(&status, row) == IStatus::RESULT_OK) {
        ZorvDataSetsBackEnds::CheckSize(qint64(aRows.size()) + 1, qint64(columns.size()), aWhat);
        TDataRow values;
        for (const TColumn& column : columns)
            values.push_back(valueOf(aSession, column, row, aWhat));
        aRows.push_back(std::move(values));
    }
}

class TFirebirdTable : public TDataSet {
public:
    TFirebirdTable(const QString& aPath, const QString& aTableName) : fPath(aPath), fTableName(aTableName) {}

protected:
    QString Describe() const override { return QStringLiteral("Firebird table \"%1\"").arg(fTableName); }

    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override
    {
        guarded(Describe(), [&] {
            TFbSession session(fPath);
            const TFbPtr<IStatement> select = session.Prepare(
                QStringLiteral("SELECT * FROM ") + ZorvDataSetsBackEnds::QuotedIdentifier(StoredName(session)));
            readAll(session, select.get(), aDefs, aRows, Describe());
        });
    }

private:
    // The name as the catalog holds it: Firebird stores unquoted names in
    // capitals, so a name that matches no table exactly is matched ignoring case.
    QString StoredName(TFbSession& aSession) const
    {
        std::vector<TFieldDef> defs;
        std::vector<TDataRow> rows;
        const TFbPtr<IStatement> catalog =
            aSession.Prepare(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"));
        readAll(aSession, catalog.get(), defs, rows, Describe());
        QString found;
        for (const TDataRow& row : rows) {
            const QString stored = row[0].toString();
            if (stored == fTableName)
                return stored;
            if (found.isEmpty() && TZorvTextCompare::UnicodeSame(stored, fTableName))
                found = stored;
        }
        if (found.isEmpty())
            throw EDataSetError(QStringLiteral("No table \"%1\" in \"%2\"").arg(fTableName, fPath));
        return found;
    }

    QString fPath;
    QString fTableName;
};

class TFirebirdQuery : public TQuery {
public:
    explicit TFirebirdQuery(const QString& aPath) : fPath(aPath) {}

protected:
    void Load(std::vector<TFieldDef>& aDefs, std::vector<TDataRow>& aRows) override
    {
        guarded(Describe(), [&] {
            TFbSession session(fPath);
            const TFbPtr<IStatement> statement = session.Prepare(SQL());
            if (statement->getType(&session.Status()) != isc_info_sql_stmt_select)
                ZorvDataSetsBackEnds::RefuseQuery(SQL());
            readAll(session, statement.get(), aDefs, aRows, Describe());
        });
    }

private:
    QString fPath;
};

class TFirebirdConnection : public TDbConnection {
public:
    explicit TFirebirdConnection(const QString& aPath) : TDbConnection(aPath) {}

    std::unique_ptr<TDataSet> NewTable(const QString& aTableName) override
    {
        return std::make_unique<TFirebirdTable>(Path(), aTableName);
    }
    std::unique_ptr<TQuery> NewQuery() override { return std::make_unique<TFirebirdQuery>(Path()); }
};

}  // namespace

QString ZorvDataSetsBackEnds::FirebirdEngineFolder()
{
    return engine().folder;
}

std::unique_ptr<TDbConnection> ZorvDataSetsBackEnds::OpenFirebird(const QString& aPath)
{
    guarded(QStringLiteral("\"%1\" cannot be opened as a Firebird database").arg(aPath),
            [&] { const TFbSession check(aPath); });
    return std::make_unique<TFirebirdConnection>(aPath);
}
