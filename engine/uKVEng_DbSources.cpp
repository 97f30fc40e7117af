/*
 * Opens the databases, tables and joins behind data links, and keeps linked topics in step with
 * each table's current row. A TDbInfo holds one database, connected read-only, except dBase
 * folders and in-memory data, which open no connection. A TDbTableInfo builds a dataset on it and
 * hooks its events. Each scroll sets the record number, applies every associated link and makes
 * each join's slave table locate its matching row, which carries on down the join chain. Links and
 * joins are detached when a table goes. Records are written to a stream and optionally to an ini
 * section; reading takes the stream when one is given.
 */
#include "engine/uKVEng_DbSources.h"

#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvDbUtils.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvFDConnections.h"
#include "foundation/ZorvFileUtils.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvProtectedStore.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"
#include "foundation/ZorvTextCompare.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString folderOf(const QString& aPath)
{
    // Only "/" counts as a separator, and the slash is kept: "data/shapes/roads.dbf" gives
    // "data/shapes/", and a name without a slash gives "".
    return aPath.left(aPath.lastIndexOf(u'/') + 1);
}

QString fileNamePart(const QString& aPath)
{
    return aPath.mid(aPath.lastIndexOf(u'/') + 1);
}

QString withExtension(const QString& aPath, const QString& anExt)
{
    // Only a dot after the last slash starts an extension: "v1.2/roads" with ".shp" gives
    // "v1.2/roads.shp", while "roads.dbf" gives "roads.shp".
    const qsizetype dot = aPath.lastIndexOf(u'.');
    const qsizetype slash = aPath.lastIndexOf(u'/');
    return (dot > slash ? aPath.left(dot) : aPath) + anExt;
}

QString extensionOf(const QString& aPath)
{
    const qsizetype dot = aPath.lastIndexOf(u'.');
    return dot > aPath.lastIndexOf(u'/') ? aPath.mid(dot).toLower() : QString();
}

// A file's last-write time as UTC day number; time 0 when it cannot be read.
TDateTime fileAgeUtc(const QString& aPath)
{
    const QFileInfo file(aPath);
    const QDateTime local = file.exists() ? file.lastModified()
                                          : QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
    return TZorvTime::FromQDateTime(local.toUTC());
}

QString readString(TStream* aStream, const TDbIniPlace* anIni, const QString& aKey)
{
    // The stream wins when given; otherwise anIni must be given, and the key is read from its
    // section.
    return aStream ? aStream->ReadString() : anIni->ini->ReadString(anIni->section, aKey, QString());
}

bool readBool(TStream* aStream, const TDbIniPlace* anIni, const QString& aKey)
{
    if (aStream)
        return aStream->ReadBool();
    double x = 0;
    // An ini value is true only when it reads as a nonzero number: "1" is true and "0" is false.
    return TZorvMathUtils::ZorvVal(anIni->ini->ReadString(anIni->section, aKey, QString()), x) && x != 0;
}

void writeString(TStream& aStream, const TDbIniPlace* anIni, const QString& aKey, const QString& aValue)
{
    // The stream always gets the value, so its layout is the same with or without an ini.
    aStream.WriteString(aValue);
    if (anIni)
        anIni->ini->WriteString(anIni->section, aKey, aValue);
}

void writeBool(TStream& aStream, const TDbIniPlace* anIni, const QString& aKey, bool aValue)
{
    aStream.WriteBool(aValue);
    if (anIni)
        anIni->ini->WriteBool(anIni->section, aKey, aValue);
}

}  // namespace

// Databases

TDbInfo::TDbInfo(const QString& aFilename, bool suppressLogin)
    : fFilename(aFilename), fDbType(TDbUtils::GetDbType(aFilename)), tFilename(aFilename)
{
    // A dBase database is its folder, whose .dbf files are opened one by one as tables.
    if (fDbType == TDbType::dbtInMemory) {
        fDbName = fConnectionString = QStringLiteral("memory");
    } else if (fDbType == TDbType::dbtDBase) {
        fDbName = fConnectionString = folderOf(fFilename);
    } else {
        fDirty = true;
        fNeedsLogin = !suppressLogin;
        fDbName = fileNamePart(fFilename);
        Connect();
    }
}

TDbInfo::~TDbInfo() = default;

// Opens the file by path and kind, read-only; the connection text is kept
// for IsSameDB only. Stored user ids and passwords are never used.
void TDbInfo::Connect()
{
    fConnectionString = TFDConnectionStrings::MakeConnString(fFilename, QString(), QString());
    try {
        // On failure the error is shown and no connection is kept, so IsValid answers false for
        // connection-based kinds.
        fDbConnection = TDbConnection::OpenReadOnly(fDbType, fFilename);
    } catch (const Exception& e) {
        fDbConnection.reset();
        TZorvDialogs::ShowError(e.Message());
    }
}

void TDbInfo::ReadRecord(TStream* aStream, const TDbIniPlace* anIni, QString& aRelPathToFile)
{
    // The order must match SaveToStream; the closing version is read only from a stream.
    fUid = readString(aStream, anIni, QStringLiteral("Uid"));
    fPwd = TZorvProtectedStore::Unprotect(readString(aStream, anIni, QStringLiteral("Pwd")));
    fDbName = readString(aStream, anIni, QStringLiteral("DbName"));
    fFilename = readString(aStream, anIni, QStringLiteral("Filename"));
    aRelPathToFile = readString(aStream, anIni, QStringLiteral("relPathToFile"));
    fNeedsLogin = readBool(aStream, anIni, QStringLiteral("NeedsLogin"));
    fRemember = readBool(aStream, anIni, QStringLiteral("Remember"));
    if (aStream) {
        aStream->ReadVersion(0, [this] { return QStringLiteral("TDbInfo.CreateFromStream (\"%1\")").arg(fDbName); });
    }
}

bool TDbInfo::Resolve(const QString& aRelPathToFile)
{
    // tFilename starts as the stored path. When the user supplies the file instead, the database
    // is marked moved and dirty; a refusal answers false, and the caller stops before connecting.
    if (TZorvFileUtils::ResolveFilename(tFilename, aRelPathToFile))
        return true;
    if (!TZorvFileUtils::AskForMissingFile(fFilename, tFilename, DSession::fIsPackaged))
        return false;
    fMoved = fDirty = true;
    return true;
}

void TDbInfo::OpenAfterReading(const QString& aRelPathToFile)
{
    // In-memory data needs no file, and dBase needs only its folder; file-based kinds must be
    // found before they connect, and any other kind connects to the stored name as it is.
    switch (fDbType) {
    case TDbType::dbtInMemory:
        fConnectionString = fDbName;
        fNeedsLogin = false;
        return;
    case TDbType::dbtDBase:
        if (!Resolve(aRelPathToFile))
            return;
        fFilename = tFilename;
        fDbName = fConnectionString = folderOf(fFilename);
        fNeedsLogin = false;
        return;
    case TDbType::dbtAccess:
    case TDbType::dbtXml:
    case TDbType::dbtExcel:
    case TDbType::dbtSqlite:
    case TDbType::dbtFireBird:
    case TDbType::dbtInterbase:
        if (!Resolve(aRelPathToFile))
            return;
        break;
    default:
        break;
    }
    fFilename = tFilename;
    Connect();
}

std::unique_ptr<TDbInfo> TDbInfo::CreateFromStream(TStream* aStream, const TDbIniPlace* anIni)
{
    // The kind comes from the stored file name, and tFilename starts from it, so Resolve tries
    // that path first.
    std::unique_ptr<TDbInfo> db(new TDbInfo());
    QString relPathToFile;
    db->ReadRecord(aStream, anIni, relPathToFile);
    db->fDbType = TDbUtils::GetDbType(db->fFilename);
    db->tFilename = db->fFilename;
    db->OpenAfterReading(relPathToFile);
    return db;
}

void TDbInfo::SaveToStream(TStream& aStream, const TDbIniPlace* anIni)
{
    const QString relPathToFile =
        TZorvFileUtils::gFilePath.isEmpty() ? QString() : QDir(TZorvFileUtils::gFilePath).relativeFilePath(fFilename);
    writeString(aStream, anIni, QStringLiteral("Uid"), fUid);
    writeString(aStream, anIni, QStringLiteral("Pwd"), TZorvProtectedStore::Protect(fPwd));
    writeString(aStream, anIni, QStringLiteral("DbName"), fDbName);
    writeString(aStream, anIni, QStringLiteral("Filename"), fFilename);
    writeString(aStream, anIni, QStringLiteral("relPathToFile"), relPathToFile);
    writeBool(aStream, anIni, QStringLiteral("NeedsLogin"), fNeedsLogin);
    writeBool(aStream, anIni, QStringLiteral("Remember"), fRemember);
    aStream.WriteInt(0);
    fDirty = false;
}

bool TDbInfo::IsSameDB(const QString& fn) const
{
    // dBase and in-memory databases never match; other kinds compare connection strings built as
    // Connect builds them, with no user id or password.
    if (fDbType == TDbType::dbtDBase || fDbType == TDbType::dbtInMemory)
        return false;
    return TZorvTextCompare::UnicodeSame(TFDConnectionStrings::MakeConnString(fn, QString(), QString()),
                                         fConnectionString);
}

bool TDbInfo::IsValid() const
{
    return fDbConnection || fDbType == TDbType::dbtDBase || fDbType == TDbType::dbtInMemory;
}

// Tables

TDbTableInfo::TDbTableInfo(TDbInfo* aDb, const QString& aTableName) : fDb(aDb)
{
    // "sql::orders::select * from t" gives table name "orders" and SQL "select * from t";
    // "sql::select * from t", with no second "::", gives an empty name and the whole rest as SQL.
    fIsSQL = aTableName.startsWith(QStringLiteral("sql::"));
    if (fIsSQL) {
        const QString rest = aTableName.mid(5);
        const qsizetype separator = rest.indexOf(QStringLiteral("::"));
        fTableName = separator < 0 ? QString() : rest.left(separator);
        fSqlText = separator < 0 ? rest : rest.mid(separator + 2);
    } else {
        fTableName = fileNamePart(aTableName);
        // A .dbf with a .shp beside it takes the .shp name, so IsMapLayer sees a layer, while
        // NewDataset still opens the .dbf.
        if (extensionOf(aTableName) == u".dbf" && QFileInfo::exists(withExtension(Filename(), QStringLiteral(".shp"))))
            fTableName = withExtension(fTableName, QStringLiteral(".shp"));
    }
    SetDirty(true);
    // Without a valid database the table gets no dataset.
    if (!fDb->IsValid())
        return;
    // A query file is read only from the database's own folder.
    const QString queryFile = folderOf(fDb->FileName()) + fileNamePart(aTableName);
    if (!fIsSQL && extensionOf(aTableName) == u".sql" && QFileInfo(queryFile).isFile()) {
        fIsSQL = true;
        // Line ends become CRLF and a final empty line is dropped before one CRLF is appended:
        // "select a\nfrom t\n" becomes "select a\r\nfrom t\r\n".
        QStringList lines =
            TZorvStringUtils::GetTextFileContents(queryFile).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        fSqlText = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    OpenDataset();
}

std::unique_ptr<TDataSet> TDbTableInfo::NewDataset() const
{
    // Each dBase table is its own .dbf in the folder, so a .shp name maps back to its .dbf.
    if (fDb->dbType() == TDbType::dbtDBase && !fIsSQL)
        return NewDbfTable(folderOf(Filename()), withExtension(fTableName, QStringLiteral(".dbf")));
    if (!fDb->dbConnection())
        throw EDataSetError(QStringLiteral("\"%1\" has no connection").arg(fDb->DbName()));
    if (!fIsSQL)
        return fDb->dbConnection()->NewTable(fTableName);
    std::unique_ptr<TQuery> query = fDb->dbConnection()->NewQuery();
    query->SetSQL(fSqlText);
    return query;
}

void TDbTableInfo::OpenDataset()
{
    try {
        fDataset = NewDataset();
    } catch (const Exception& e) {
        TZorvDialogs::ShowError(e.Message());
        return;
    }
    // Events go in before Open, so Open and First already reach this table's handlers.
    InstallEvents();
    // Only a text that begins as a SELECT statement is run; another stays closed.
    if (fIsSQL && !fSqlText.toLower().startsWith(QStringLiteral("select ")))
        return;
    try {
        fDataset->Open();
        fDataset->First();
    } catch (const Exception& e) {
        // A failure after the dataset opened is dropped and the dataset kept; only a dataset that
        // did not open is reported and freed.
        if (!fDataset->Active()) {
            TZorvDialogs::ShowError(e.Message());
            fDataset.reset();
        }
    }
}

void TDbTableInfo::InstallEvents()
{
    // A post is handled like a scroll, so a posted row is applied again. The handlers capture
    // this; the destructor clears them.
    fDataset->AfterScroll = [this](TDataSet&) { AfterTableScroll(); };
    fDataset->AfterPost = [this](TDataSet&) { AfterTableScroll(); };
    fDataset->AfterOpen = [this](TDataSet&) { UpdateFields(); };
    fDataset->AfterClose = [this](TDataSet&) { UpdateFields(); };
}

std::unique_ptr<TDbTableInfo> TDbTableInfo::CreateFromStream(TDbInfo* aDb, TStream* aStream, const TDbIniPlace* anIni)
{
    // After the three names the stream holds two bools and an int, which are skipped, then a
    // version of up to 3 that adds the id field name, hint and link in turn, and a closing version
    // only when the version is above 0.
    auto table = std::make_unique<TDbTableInfo>(aDb, readString(aStream, anIni, QStringLiteral("TableName")));
    table->fAlias = readString(aStream, anIni, QStringLiteral("Alias"));
    table->fDisplayName = readString(aStream, anIni, QStringLiteral("DisplayName"));
    if (aStream) {
        aStream->ReadBool();
        aStream->ReadBool();
        aStream->ReadInt();
        const qint32 version = aStream->ReadVersion(3, QStringLiteral("TDbTableInfo.CreateFromStream (1)"));
        if (version >= 1)
            table->fIdFieldName = aStream->ReadString();
        if (version >= 2)
            table->fHint = aStream->ReadString();
        if (version >= 3)
            table->fLink = aStream->ReadString();
        if (version > 0)
            aStream->ReadVersion(0, QStringLiteral("TDbTableInfo.CreateFromStream (2)"));
    } else {
        table->fIdFieldName = readString(nullptr, anIni, QStringLiteral("IdFieldName"));
        table->fHint = readString(nullptr, anIni, QStringLiteral("Hint"));
        table->fLink = readString(nullptr, anIni, QStringLiteral("Link"));
    }
    // The constructor marked the table dirty; a table just read is not.
    table->fDirty = false;
    return table;
}

QString TDbTableInfo::StoredName() const
{
    // The reverse of the constructor's parsing. A table read from a .sql file is stored as
    // "sql::name.sql::text", so on reload it takes the stored text and the file is not read again.
    return fSqlText.isEmpty() ? fTableName : QStringLiteral("sql::") + fTableName + QStringLiteral("::") + fSqlText;
}

void TDbTableInfo::SaveToStream(TStream& aStream, const TDbIniPlace* anIni)
{
    writeString(aStream, anIni, QStringLiteral("TableName"), StoredName());
    writeString(aStream, anIni, QStringLiteral("Alias"), fAlias);
    writeString(aStream, anIni, QStringLiteral("DisplayName"), fDisplayName);
    aStream.WriteBool(false);
    aStream.WriteBool(false);
    aStream.WriteInt(0);
    // Always version 3, so all three strings and the closing version follow, matching
    // CreateFromStream.
    aStream.WriteInt(3);
    writeString(aStream, anIni, QStringLiteral("IdFieldName"), fIdFieldName);
    writeString(aStream, anIni, QStringLiteral("Hint"), fHint);
    writeString(aStream, anIni, QStringLiteral("Link"), fLink);
    aStream.WriteInt(0);
    fDirty = false;
}

TDbTableInfo::~TDbTableInfo()
{
    // Joins that still name this table forget it, so none reaches it freed.
    if (fJoin)
        fJoin->ClearSlave();
    for (TDbTableJoinInfo* join : fJoins)
        join->ClearMaster();
    // SetTable(nullptr) may take links out of this list, so each step clamps the index to Count -
    // 1: with three links and one removed per step, i runs 2, 1, 0.
    for (int i = fAssociations.Count() - 1; i >= 0; i = std::min(i - 1, fAssociations.Count() - 1))
        fAssociations[i]->SetTable(nullptr);
    for (int i = fDbLinkInfos.Count() - 1; i >= 0; i = std::min(i - 1, fDbLinkInfos.Count() - 1))
        fDbLinkInfos[i]->SetTable(nullptr);
    if (fDataset) {
        // Once the handlers are cleared, nothing the dataset does while it is freed calls back
        // into this table.
        fDataset->AfterScroll = fDataset->AfterPost = fDataset->AfterOpen = fDataset->AfterClose = nullptr;
    }
}

void TDbTableInfo::SetDirty(bool aDirtiness)
{
    fDirty = aDirtiness;
    if (aDirtiness)
        DSession::TrackChange(KV_ChangeType::changed_dblink, nullptr);
}

void TDbTableInfo::SetHint(const QString& aHint)
{
    fHint = aHint;
    SetDirty(true);
}

void TDbTableInfo::SetHyperLink(const QString& aLink)
{
    fLink = aLink;
    SetDirty(true);
}

void TDbTableInfo::SetIdFieldName(const QString& aName)
{
    fIdFieldName = aName;
    SetDirty(true);
}

// Moving

void TDbTableInfo::First()
{
    if (fDataset)
        fDataset->First();
}

void TDbTableInfo::Next()
{
    if (fDataset)
        fDataset->Next();
}

void TDbTableInfo::AfterTableScroll()
{
    // At Eof there is no current row; -1 makes the links take their defaults.
    fRecNumber = fDataset->Eof() ? -1 : fDataset->RecNo();
    UpdateAssociations();
}

void TDbTableInfo::UpdateAssociations()
{
    // Links apply first; then each slave table seeks its row, which updates its own links and
    // joins in turn.
    for (int i = 0; i < fAssociations.Count(); ++i)
        fAssociations[i]->ApplyValue();
    for (int i = 0; i < fJoins.Count(); ++i) {
        if (TDbTableInfo* slave = fJoins[i]->slaveTable())
            slave->SyncWithMaster();
    }
}

void TDbTableInfo::UpdateFields()
{
    for (int i = 0; i < fDbLinkInfos.Count(); ++i)
        fDbLinkInfos[i]->UpdateField();
}

void TDbTableInfo::MoveTo(int aRecNumber)
{
    // A number of 0 or below leaves the dataset where it is but drops the current row.
    if (aRecNumber <= 0) {
        fRecNumber = -1;
        UpdateAssociations();
        return;
    }
    if (aRecNumber == fRecNumber || !IsValid())
        return;
    // From no row, or to row 1, the dataset goes First and then moves by the difference: from -1
    // to row 5, it goes First and then MoveBy 4. Later numbers come from AfterTableScroll.
    if (fRecNumber < 1 || aRecNumber == 1) {
        fRecNumber = 1;
        fDataset->First();
    }
    if (aRecNumber > 1)
        fDataset->MoveBy(aRecNumber - fDataset->RecNo());
}

void TDbTableInfo::SyncWithMaster()
{
    if (!fJoin)
        return;
    const TDbTableInfo* master = fJoin->masterTable();
    const TField* masterField =
        master && master->fDataset ? master->fDataset->FindField(fJoin->masterFieldName()) : nullptr;
    // A successful Locate moves this dataset, and its scroll handler applies the links. Every
    // other case (no master row or field, a null key, an invalid table, no match) leaves this
    // table without a row.
    if (masterField && master->fRecNumber != -1 && !masterField->IsNull() && IsValid() &&
        fDataset->Locate(fJoin->slaveFieldName(), masterField->Value(), false))
        return;
    fRecNumber = -1;
    UpdateAssociations();
}

bool TDbTableInfo::AddJoin(TDbTableJoinInfo* aJoin)
{
    // A table is the slave of at most one join; as master it may hold many, but only one per slave
    // table. A refused join answers false.
    if (aJoin->slaveTable() == this) {
        if (fJoin)
            return false;
        fJoin = aJoin;
        return true;
    }
    for (const TDbTableJoinInfo* join : fJoins) {
        if (join->masterTable() == this && join->slaveTable() == aJoin->slaveTable())
            return false;
    }
    fJoins.Add(aJoin);
    return true;
}

void TDbTableInfo::RemoveJoin(TDbTableJoinInfo* aJoin)
{
    if (aJoin == fJoin) {
        aJoin->ClearSlave();
        fJoin = nullptr;
    } else {
        aJoin->ClearMaster();
        fJoins.Remove(aJoin);
    }
}

void TDbTableInfo::CopyFrom(const TDbTableInfo&)
{
    throw EDataSetError(
        QStringLiteral("The rows of \"%1\" cannot be replaced: data-link tables are opened read-only").arg(DisplayName()));
}

// Names and files

QString TDbTableInfo::RowName(bool useRecNumberAsDefault) const
{
    // With no row the name is "". With an id field, it is that field's value; otherwise it is the
    // record number, "7" for row 7, when asked.
    if (fRecNumber < 0)
        return QString();
    if (IsValid() && !fIdFieldName.isEmpty()) {
        if (const TField* field = fDataset->FindField(fIdFieldName))
            return field->AsString();
    }
    return useRecNumberAsDefault ? QString::number(fRecNumber) : QString();
}

QString TDbTableInfo::DisplayName() const
{
    if (!fDisplayName.isEmpty())
        return fDisplayName;
    // Kinds listed after dbtParadox in TDbType get the database name in front, as "db : table";
    // this relies on the enum's order.
    if (fDb->dbType() > TDbType::dbtParadox)
        return fDb->DbName() + QStringLiteral(" : ") + fTableName;
    return fTableName;
}

QString TDbTableInfo::Filename() const
{
    // dBase, Paradox and XML keep each table as a file in the database's folder; other kinds
    // answer the database file.
    switch (fDb->dbType()) {
    case TDbType::dbtDBase:
    case TDbType::dbtParadox:
    case TDbType::dbtXml: return folderOf(fDb->FileName()) + fTableName;
    default: return fDb->FileName();
    }
}

TDateTime TDbTableInfo::DataAge() const
{
    const QString file = Filename();
    // A shapefile's data age is that of its .dbf; GeoAge takes the .shp itself and answers 0 for
    // any other table.
    return fileAgeUtc(extensionOf(file) == u".shp" ? withExtension(file, QStringLiteral(".dbf")) : file);
}

TDateTime TDbTableInfo::GeoAge() const
{
    const QString file = Filename();
    return extensionOf(file) == u".shp" ? fileAgeUtc(file) : 0;
}

bool TDbTableInfo::IsMapLayer(bool goDeep) const
{
    if (extensionOf(fTableName) == u".shp")
        return true;
    // A deep check follows joins up through the masters, so a table joined to a shape table counts
    // as a layer.
    return goDeep && fJoin && fJoin->masterTable() && fJoin->masterTable()->IsMapLayer(true);
}

bool TDbTableInfo::HasAssociations() const
{
    if (fAssociations.Count() > 0)
        return true;
    return std::any_of(fJoins.begin(), fJoins.end(), [](const TDbTableJoinInfo* join) {
        return join->slaveTable() && join->slaveTable()->HasAssociations();
    });
}

QString TDbTableInfo::MakeAlias(const TFieldNameList& existingAliases)
{
    fAlias = TDbUtils::ConvertToFieldname(TDbType::dbtDBase, fTableName, &existingAliases, false);
    return fAlias;
}

void TDbTableInfo::SetSQL(const QString& aText)
{
    // Only a query dataset takes new SQL; for any other dataset this does nothing.
    auto* query = dynamic_cast<TQuery*>(fDataset.get());
    if (!query)
        return;
    query->Close();
    query->SetSQL(aText);
    try {
        query->Open();
    } catch (const Exception& e) {
        TZorvDialogs::ShowError(e.Message());
    }
}

const QStringList* TDbTableInfo::RowIDs()
{
    if (!IsValid())
        return nullptr;
    // A plain table's ids are cached; an SQL table's are read afresh on each call.
    if (fRowIDs && !fIsSQL)
        return fRowIDs.get();
    fRowIDs.reset();
    try {
        // A separate dataset is read, so this table's current row and its events are untouched;
        // rows get their 1-based number when there is no id field.
        const std::unique_ptr<TDataSet> rows = NewDataset();
        rows->Open();
        auto ids = std::make_unique<QStringList>();
        const TField* idField = rows->FindField(fIdFieldName);
        const bool reportProgress = fDb->dbType() != TDbType::dbtDBase;
        for (int n = 1; !rows->Eof(); ++n, rows->Next()) {
            ids->append(idField ? idField->AsString() : QString::number(n));
            if (reportProgress && n % 10 == 0)
                DSession::Progress(double(n) / rows->RecordCount());
        }
        fRowIDs = std::move(ids);
    } catch (const Exception&) {
        // Any failure answers nullptr, with the cache already cleared.
        return nullptr;
    }
    return fRowIDs.get();
}

void TDbTableInfo::AddAssociation(TDbLinkInfo* aLink)
{
    // Associations get ApplyValue on every scroll, and DbLinkInfos get UpdateField on open and
    // close; neither list takes a link twice.
    if (!fAssociations.Includes(aLink))
        fAssociations.Add(aLink);
}

void TDbTableInfo::RemoveAssociation(TDbLinkInfo* aLink)
{
    fAssociations.Remove(aLink);
}

void TDbTableInfo::AddDbLinkInfo(TDbLinkInfo* aLink)
{
    if (!fDbLinkInfos.Includes(aLink))
        fDbLinkInfos.Add(aLink);
}

void TDbTableInfo::RemoveDbLinkInfo(TDbLinkInfo* aLink)
{
    fDbLinkInfos.Remove(aLink);
}

// Joins

TDbTableJoinInfo::~TDbTableJoinInfo()
{
    // The join leaves both tables' join lists.
    if (fMasterTable)
        fMasterTable->RemoveJoin(this);
    if (fSlaveTable)
        fSlaveTable->RemoveJoin(this);
}

void TDbTableJoinInfo::Init(const DKnowledgeBase& aKB)
{
    // The name setters below only change names, so Init must run again before a renamed join
    // reaches its new tables.
    fMasterTable = aKB.GetDbTable(fMasterTableName);
    fSlaveTable = aKB.GetDbTable(fSlaveTableName);
}

void TDbTableJoinInfo::ReadFromStream(TStream* aStream, const TDbIniPlace* anIni)
{
    fMasterTableName = readString(aStream, anIni, QStringLiteral("MasterTableName"));
    fMasterFieldName = readString(aStream, anIni, QStringLiteral("MasterFieldName"));
    fSlaveTableName = readString(aStream, anIni, QStringLiteral("SlaveTableName"));
    fSlaveFieldName = readString(aStream, anIni, QStringLiteral("SlaveFieldName"));
    // The closing version is read only from a stream; an ini holds just the four names.
    if (aStream) {
        aStream->ReadVersion(0, [this] {
            return QStringLiteral("TDbTableJoinInfo.ReadFromStream @ %1.%2 -> %3.%4")
                .arg(fMasterTableName, fMasterFieldName, fSlaveTableName, fSlaveFieldName);
        });
    }
    fDirty = false;
}

void TDbTableJoinInfo::SaveToStream(TStream& aStream, const TDbIniPlace* anIni)
{
    writeString(aStream, anIni, QStringLiteral("MasterTableName"), fMasterTableName);
    writeString(aStream, anIni, QStringLiteral("MasterFieldName"), fMasterFieldName);
    writeString(aStream, anIni, QStringLiteral("SlaveTableName"), fSlaveTableName);
    writeString(aStream, anIni, QStringLiteral("SlaveFieldName"), fSlaveFieldName);
    aStream.WriteInt(0);
    fDirty = false;
}

QString TDbTableJoinInfo::AsString() const
{
    return QStringLiteral("[%1].[%2] = [%3].[%4]").arg(fMasterTableName, fMasterFieldName, fSlaveTableName, fSlaveFieldName);
}

void TDbTableJoinInfo::SetMasterTableName(const QString& aName)
{
    fMasterTableName = aName;
    fDirty = true;
}

void TDbTableJoinInfo::SetMasterFieldName(const QString& aName)
{
    fMasterFieldName = aName;
    fDirty = true;
}

void TDbTableJoinInfo::SetSlaveTableName(const QString& aName)
{
    fSlaveTableName = aName;
    fDirty = true;
}

void TDbTableJoinInfo::SetSlaveFieldName(const QString& aName)
{
    fSlaveFieldName = aName;
    fDirty = true;
}
