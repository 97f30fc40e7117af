#pragma once
// Where data links take their values from: TDbInfo, one database (a file, a
// folder of dBase files, or the in-memory database); TDbTableInfo, one table
// or read-only SELECT query of a database with a current record; and
// TDbTableJoinInfo, a master/slave relation by which the slave table follows
// the master's current record.
//
// The knowledge base owns databases, tables and joins (DKnowledgeBaseDbCfg.cpp);
// a table borrows its database, a join its two tables, and the lists of
// links here borrow their links, which belong to their topics. Every source
// is opened read-only. A record change of a table hands the new record to
// every link bound to one of its fields and moves its slave tables along.

#include "foundation/ZorvDataSets.h"
#include "foundation/ZorvGenericLists.h"
#include "foundation/ZorvTime.h"
#include "foundation/ZorvTypes.h"

#include <QString>
#include <QStringList>
#include <memory>

class DKnowledgeBase;
class TDbLinkInfo;
class TDbTableInfo;
class TDbTableJoinInfo;
class TFieldNameList;
class TStream;
class TZorvMemIniFile;

using TDbLinkInfoList = TZorvObjectList<TDbLinkInfo>;
using TDbTableJoinInfoList = TZorvObjectList<TDbTableJoinInfo>;

// The failures data links report to the user: silent unless a host installs
// a handler.
// An ini section a record is read from or written to.
struct TDbIniPlace {
    TZorvMemIniFile* ini;
    QString section;
};

class TDbInfo {
public:
    // Opens aFilename read-only; a failure leaves the database without
    // connection and is reported through TZorvDialogs.
    TDbInfo(const QString& aFilename, bool suppressLogin);
    // Reads the record from aStream when given, else from the ini section,
    // finds a moved file and opens as the constructor does.
    static std::unique_ptr<TDbInfo> CreateFromStream(TStream* aStream, const TDbIniPlace* anIni);
    ~TDbInfo();
    TDbInfo(const TDbInfo&) = delete;
    TDbInfo& operator=(const TDbInfo&) = delete;

    // The stream record, and the ini keys when a section is given; the
    // password goes out in its protected form only.
    void SaveToStream(TStream& aStream, const TDbIniPlace* anIni);
    // Whether fn would open this database; never for the dBase and in-memory kinds.
    bool IsSameDB(const QString& fn) const;
    bool IsValid() const;

    const QString& FileName() const { return fFilename; }
    const QString& DbName() const { return fDbName; }
    bool Dirty() const { return fDirty; }
    bool Moved() const { return fMoved; }
    TDbType dbType() const { return fDbType; }
    TDbConnection* dbConnection() const { return fDbConnection.get(); }
    const QString& Uid() const { return fUid; }
    const QString& Pwd() const { return fPwd; }

private:
    TDbInfo() = default;
    void Connect();
    void ReadRecord(TStream* aStream, const TDbIniPlace* anIni, QString& aRelPathToFile);
    // False when the file is not found and the user gives up.
    bool Resolve(const QString& aRelPathToFile);
    void OpenAfterReading(const QString& aRelPathToFile);

    bool fDirty = false;
    QString fUid;
    QString fPwd;
    QString fDbName;
    QString fFilename;
    bool fNeedsLogin = false;
    bool fRemember = false;
    TDbType fDbType = TDbType::dbtUnknown;
    bool fMoved = false;
    std::unique_ptr<TDbConnection> fDbConnection;
    QString fConnectionString;
    QString tFilename;
};

class TDbTableInfo {
public:
    // aTableName: a table or file name, "sql::" + name + "::" + SELECT text,
    // or a ".sql" file beside the database. Opened at once, read-only.
    TDbTableInfo(TDbInfo* aDb, const QString& aTableName);
    static std::unique_ptr<TDbTableInfo> CreateFromStream(TDbInfo* aDb, TStream* aStream, const TDbIniPlace* anIni);
    ~TDbTableInfo();
    TDbTableInfo(const TDbTableInfo&) = delete;
    TDbTableInfo& operator=(const TDbTableInfo&) = delete;

    void SaveToStream(TStream& aStream, const TDbIniPlace* anIni);

    bool IsValid() const { return fDataset && fDataset->Active(); }
    bool Eof() const { return !fDataset || fDataset->Eof(); }
    bool OnRecord() const { return fRecNumber >= 0; }
    bool IsSlave() const { return fJoin != nullptr; }
    void First();
    void Next();
    // 1-based; 0 or below leaves no current record, past the end too.
    void MoveTo(int aRecNumber);
    void SyncWithMaster();
    bool AddJoin(TDbTableJoinInfo* aJoin);
    void RemoveJoin(TDbTableJoinInfo* aJoin);
    // Data-link tables are opened read-only, so their rows cannot be
    // replaced: raises EDataSetError.
    void CopyFrom(const TDbTableInfo& aTableInfo);
    QString RowName(bool useRecNumberAsDefault) const;
    QString DisplayName() const;
    QString Filename() const;
    TDateTime DataAge() const;
    TDateTime GeoAge() const;
    bool IsMapLayer(bool goDeep) const;
    bool HasAssociations() const;
    QString MakeAlias(const TFieldNameList& existingAliases);
    // One id per row (the id field's text, else the row number); null when
    // the table is not valid or the rows cannot be read.
    const QStringList* RowIDs();

    void AddAssociation(TDbLinkInfo* aLink);
    void RemoveAssociation(TDbLinkInfo* aLink);
    void AddDbLinkInfo(TDbLinkInfo* aLink);
    void RemoveDbLinkInfo(TDbLinkInfo* aLink);

    bool Dirty() const { return fDirty; }
    void SetDirty(bool aDirtiness);
    int RecNumber() const { return fRecNumber; }
    const QString& Hint() const { return fHint; }
    void SetHint(const QString& aHint);
    const QString& HyperLink() const { return fLink; }
    void SetHyperLink(const QString& aLink);
    const QString& Alias() const { return fAlias; }
    void SetAlias(const QString& anAlias) { fAlias = anAlias; }
    TDbInfo* DB() const { return fDb; }
    TDbTableJoinInfo* itsJoin() const { return fJoin; }
    TDataSet* dataset() const { return fDataset.get(); }
    const QString& idFieldName() const { return fIdFieldName; }
    void SetIdFieldName(const QString& aName);
    const QString& tableName() const { return fTableName; }
    const QString& SqlText() const { return fSqlText; }
    // Reruns a SQL table's query with aText.
    void SetSQL(const QString& aText);
    bool IsSQL() const { return fIsSQL; }
    const TDbLinkInfoList& Associations() const { return fAssociations; }
    const TDbLinkInfoList& DbLinkInfos() const { return fDbLinkInfos; }

private:
    void OpenDataset();
    void InstallEvents();
    void AfterTableScroll();
    void UpdateAssociations();
    void UpdateFields();
    std::unique_ptr<TDataSet> NewDataset() const;
    QString StoredName() const;

    bool fDirty = false;
    int fRecNumber = -1;
    std::unique_ptr<TDataSet> fDataset;
    TDbInfo* fDb;
    bool fIsSQL = false;
    std::unique_ptr<QStringList> fRowIDs;
    TDbTableJoinInfo* fJoin = nullptr;
    TDbTableJoinInfoList fJoins{false};
    QString fAlias;
    TDbLinkInfoList fAssociations{false};
    TDbLinkInfoList fDbLinkInfos{false};
    QString fIdFieldName;
    QString fTableName;
    QString fSqlText;
    QString fDisplayName;
    QString fHint;
    QString fLink;
};

class TDbTableJoinInfo {
public:
    TDbTableJoinInfo() = default;
    // Leaves both tables.
    ~TDbTableJoinInfo();
    TDbTableJoinInfo(const TDbTableJoinInfo&) = delete;
    TDbTableJoinInfo& operator=(const TDbTableJoinInfo&) = delete;

    // Finds both tables by name (without regard to case) in aKB.
    void Init(const DKnowledgeBase& aKB);
    void ClearSlave() { fSlaveTable = nullptr; }
    void ClearMaster() { fMasterTable = nullptr; }
    void ReadFromStream(TStream* aStream, const TDbIniPlace* anIni);
    void SaveToStream(TStream& aStream, const TDbIniPlace* anIni);
    QString AsString() const;

    TDbTableInfo* masterTable() const { return fMasterTable; }
    TDbTableInfo* slaveTable() const { return fSlaveTable; }
    bool Dirty() const { return fDirty; }
    const QString& masterTableName() const { return fMasterTableName; }
    const QString& masterFieldName() const { return fMasterFieldName; }
    const QString& slaveTableName() const { return fSlaveTableName; }
    const QString& slaveFieldName() const { return fSlaveFieldName; }
    void SetMasterTableName(const QString& aName);
    void SetMasterFieldName(const QString& aName);
    void SetSlaveTableName(const QString& aName);
    void SetSlaveFieldName(const QString& aName);

private:
    bool fDirty = false;
    TDbTableInfo* fMasterTable = nullptr;
    QString fMasterTableName;
    QString fMasterFieldName;
    TDbTableInfo* fSlaveTable = nullptr;
    QString fSlaveTableName;
    QString fSlaveFieldName;
};
