// The database configuration of a knowledge base: its databases, tables and
// joins, the aliases of links and tables, and the configuration's stream and
// ini forms.

#include "engine/core/DBossNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_ActionController.h"
#include "engine/uKVEng_Callbacks.h"
#include "engine/uKVEng_DbConfiguration.h"
#include "engine/uKVEng_DbLink.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvDbUtils.h"
#include "foundation/ZorvDialogs.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextCompare.h"

#include <unordered_set>

namespace {

// Builds the place text given to each ReadVersion check of the configuration load, numbered 1 to 5
// in the order the words are read: 1 before the database count, 2 after each database, 3 after
// each table, 4 before the joins and 5 at the end.
QString whereRead(int aWord)
{
    return QStringLiteral("DKnowledgeBase.LoadDbCfgFromStream (%1)").arg(aWord);
}

// Reports the fraction done, for example index 3 of 12 gives 0.25; a count of zero reports 0
// rather than dividing by zero.
void progress(int anIndex, int aCount)
{
    TKV_Callbacks::UpdateStatus(aCount > 0 ? double(anIndex) / aCount : 0);
}

// A count read from ini text: never more than the sections there are, so a
// bogus count cannot make a long run of empty objects.
int iniCount(const TZorvMemIniFile& anIni, const QString& aSection, const QString& aKey)
{
    // The bound is the number of sections in the whole ini, not in one section: a stored count of
    // 500 in a file of 40 sections gives 40, and a missing or negative count gives 0.
    QStringList sections;
    anIni.ReadSections(sections);
    return std::clamp(anIni.ReadInteger(aSection, aKey, 0), 0, static_cast<int>(sections.size()));
}

}  // namespace

// The configuration is made on first use, even from a const caller, since fDbCfg is mutable; the
// Count methods test fDbCfg themselves so a mere count never makes one.
TDbConfiguration& DKnowledgeBase::DbCfg() const
{
    if (!fDbCfg)
        fDbCfg = std::make_unique<TDbConfiguration>();
    return *fDbCfg;
}

// Databases

int DKnowledgeBase::DbCount() const { return fDbCfg ? fDbCfg->fDBs.Count() : 0; }
TDbInfo* DKnowledgeBase::GetDb(int anIndex) const { return DbCfg().fDBs[anIndex]; }

// A database that IsSameDB matches is returned as it is, with no new object and no change tracked.
TDbInfo* DKnowledgeBase::AddDb(const QString& aFileName, bool suppressLogin)
{
    for (TDbInfo* db : DbCfg().fDBs) {
        if (db->IsSameDB(aFileName))
            return db;
    }
    auto db = std::make_unique<TDbInfo>(aFileName, suppressLogin);
    DSession::TrackChange(KV_ChangeType::changed_dblink, this);
    // A database that is not valid is freed by its unique_ptr when null is returned, so nothing is
    // kept.
    if (!db->IsValid())
        return nullptr;
    // The list takes the raw pointer, and release hands ownership over; RemoveDb or CloseDbSources
    // frees it later.
    DbCfg().fDBs.Add(db.get());
    return db.release();
}

void DKnowledgeBase::RemoveDb(TDbInfo* aDB)
{
    TDbConfiguration& cfg = DbCfg();
    // The database's tables go first, each with its joins and the variables' references to it, so
    // no table is left naming a freed database; walking backwards keeps the lower indexes valid as
    // entries are removed, and the bound test guards against the list shrinking by more than one.
    for (int i = cfg.fDbTables.Count() - 1; i >= 0; --i) {
        if (i < cfg.fDbTables.Count() && cfg.fDbTables[i]->DB() == aDB)
            RemoveDbTable(cfg.fDbTables[i]);
    }
    // Only a database found in the list is deleted; a pointer the list does not hold is left
    // alone, though the change is still tracked.
    if (cfg.fDBs.Remove(aDB) >= 0)
        delete aDB;
    DSession::TrackChange(KV_ChangeType::changed_dblink, this);
}

// Tables

int DKnowledgeBase::DbTableCount() const { return fDbCfg ? fDbCfg->fDbTables.Count() : 0; }
TDbTableInfo* DKnowledgeBase::GetDbTable(int anIndex) const { return DbCfg().fDbTables[anIndex]; }

TDbTableInfo* DKnowledgeBase::GetDbTable(const QString& aName) const
{
    for (TDbTableInfo* table : DbCfg().fDbTables) {
        // The match ignores case, unlike AddDbTable, which compares names exactly and also
        // requires the same database object.
        if (TZorvTextCompare::UnicodeSame(table->tableName(), aName))
            return table;
    }
    return nullptr;
}

TDbTableInfo* DKnowledgeBase::AddDbTable(TDbInfo* aDb, const QString& aTableName)
{
    for (TDbTableInfo* table : DbCfg().fDbTables) {
        if (table->DB() == aDb && table->tableName() == aTableName)
            return table;
    }
    auto table = std::make_unique<TDbTableInfo>(aDb, aTableName);
    DSession::TrackChange(KV_ChangeType::changed_dblink, this);
    if (!table->IsValid())
        return nullptr;
    DbCfg().fDbTables.Add(table.get());
    return table.release();
}

void DKnowledgeBase::ReleaseDbTable(TDbTableInfo* aTable)
{
    // Only the simple variables are walked, so only their links drop the table.
    for (DBossNode* variable : fVars) {
        if (variable->HasDbLinkObject() && variable->DbLink()->table() == aTable)
            variable->DbLink()->SetTable(nullptr);
    }
    DSession::TrackChange(KV_ChangeType::changed_dblink, this);
}

void DKnowledgeBase::RemoveDbTable(TDbTableInfo* aTable)
{
    TDbConfiguration& cfg = DbCfg();
    // The steps run in order: the monitor is closed, the variables' links are cleared, the joins
    // naming the table as master or slave are freed, and only then is the table deleted.
    if (KVEng_ActionController::fActiveController)
        KVEng_ActionController::fActiveController->CloseDbTableMonitor(aTable);
    ReleaseDbTable(aTable);
    // Backwards, because RemoveDbTableJoin removes the entry from this same list.
    for (int i = cfg.fDbTableJoins.Count() - 1; i >= 0; --i) {
        TDbTableJoinInfo* join = cfg.fDbTableJoins[i];
        if (join->masterTable() == aTable || join->slaveTable() == aTable)
            RemoveDbTableJoin(join);
    }
    if (cfg.fDbTables.Remove(aTable) >= 0)
        delete aTable;
    DSession::TrackChange(KV_ChangeType::changed_dblink, this);
}

// Joins

int DKnowledgeBase::DbTableJoinCount() const { return fDbCfg ? fDbCfg->fDbTableJoins.Count() : 0; }
TDbTableJoinInfo* DKnowledgeBase::GetDbTableJoin(int anIndex) const { return DbCfg().fDbTableJoins[anIndex]; }

bool DKnowledgeBase::AddDbTableJoin(TDbTableJoinInfo* aJoin)
{
    aJoin->Init(*this);
    TDbTableInfo* master = aJoin->masterTable();
    TDbTableInfo* slave = aJoin->slaveTable();
    // A slave that the master already follows, however far up, would make
    // every record change go round for ever.
    bool circular = false;
    // Walks up from the master through each table's own join to its master. With a join whose
    // master is A and slave is B already in place, adding master B and slave A goes B, then A,
    // finds the slave and refuses.
    for (const TDbTableInfo* t = master; t && !circular; t = t->itsJoin() ? t->itsJoin()->masterTable() : nullptr)
        circular = t == slave;
    // Short-circuiting means the slave is asked to AddJoin only once every other test has passed.
    bool accepted = master && slave && master != slave && !circular && slave->AddJoin(aJoin);
    // When the master refuses, the slave's join is taken back, so no table keeps a one-sided join.
    if (accepted && !master->AddJoin(aJoin)) {
        slave->RemoveJoin(aJoin);
        accepted = false;
    }
    if (!accepted) {
        // A refused join names no table, so freeing it later touches none.
        aJoin->ClearMaster();
        aJoin->ClearSlave();
        return false;
    }
    // Ownership passes to the list only here; a refused join remains the caller's.
    DbCfg().fDbTableJoins.Add(aJoin);
    DSession::TrackChange(KV_ChangeType::changed_dblink, this);
    return true;
}

void DKnowledgeBase::RemoveDbTableJoin(TDbTableJoinInfo* aJoin)
{
    if (DbCfg().fDbTableJoins.Remove(aJoin) >= 0)
        delete aJoin;
    DSession::TrackChange(KV_ChangeType::changed_dblink, this);
}

// Whole configuration

void DKnowledgeBase::MakeAliases()
{
    DBossNodeList topics(false);
    CollectTopics(topics);
    // Reserved field names seed the used set, so no generated alias repeats them.
    TFieldNameList used{QStringLiteral("AREA"), QStringLiteral("PERIMETER"), QStringLiteral("FID"),
                        QStringLiteral("Shape"), QStringLiteral("FeatureID"), QStringLiteral("id")};
    // Aliases already set are reserved first, so the names generated next cannot take them.
    for (DBossNode* topic : topics) {
        if (topic->HasDbLinkObject() && !topic->DbLink()->alias.isEmpty())
            used.Add(topic->DbLink()->alias);
    }
    // Each topic without an alias gets a dBase field name made from its name and kept clear of
    // every used name. Each alias is added as it is made, so later topics avoid it too.
    for (DBossNode* topic : topics) {
        TDbLinkInfo* link = topic->DbLink();
        if (link->alias.isEmpty())
            link->alias = TDbUtils::ConvertToFieldname(TDbType::dbtDBase, topic->GetName(), &used, false);
        used.Add(link->alias);
    }
    // Table aliases are checked against a set of their own, which starts without "id".
    used = TFieldNameList{QStringLiteral("AREA"), QStringLiteral("PERIMETER"), QStringLiteral("FID"),
                          QStringLiteral("Shape"), QStringLiteral("FeatureID")};
    for (const TDbTableInfo* table : DbCfg().fDbTables) {
        if (!table->Alias().isEmpty())
            used.Add(table->Alias());
    }
    for (TDbTableInfo* table : DbCfg().fDbTables) {
        if (table->Alias().isEmpty())
            used.Add(table->MakeAlias(used));
    }
}

void DKnowledgeBase::ResetDbs()
{
    for (TDbTableInfo* table : DbCfg().fDbTables)
        table->MoveTo(-1);
}

void DKnowledgeBase::CloseDbSources()
{
    if (!fDbCfg)
        return;
    fDbCfg->fDbCfgFilename.clear();
    // Always removing the last database keeps the index valid; RemoveDb also removes that
    // database's tables and their joins.
    while (fDbCfg->fDBs.Count() > 0)
        RemoveDb(fDbCfg->fDBs[fDbCfg->fDBs.Count() - 1]);
}

void DKnowledgeBase::CloseDbCfg()
{
    CloseDbSources();
    // Temporary groups are not visited.
    ForEveryTopic([](DBossNode* topic) { topic->ClearDbLink(); }, false);
    // The configuration is made here if CloseDbSources found none.
    DbCfg().fDbCfgDirty = false;
}

void DKnowledgeBase::LoadDbData()
{
    // Only a simple variable whose link has both a table and a field applies a value.
    for (DBossNode* variable : fVars) {
        if (variable->HasDbLinkObject() && variable->DbLink()->table() && variable->DbLink()->field())
            variable->DbLink()->ApplyValue();
    }
}

bool DKnowledgeBase::DbCfgIsDirty() const
{
    const TDbConfiguration& cfg = DbCfg();
    // The configuration's own flag and every database, table and join are tested first; the
    // topics' links are tested only when none of these is dirty.
    if (cfg.fDbCfgDirty || std::any_of(cfg.fDBs.begin(), cfg.fDBs.end(), [](const TDbInfo* d) { return d->Dirty(); }) ||
        std::any_of(cfg.fDbTables.begin(), cfg.fDbTables.end(), [](const TDbTableInfo* t) { return t->Dirty(); }) ||
        std::any_of(cfg.fDbTableJoins.begin(), cfg.fDbTableJoins.end(),
                    [](const TDbTableJoinInfo* j) { return j->Dirty(); }))
        return true;
    bool any = false;
    // ForEach cannot stop early; "any ||" skips the test once a dirty link has been found.
    fTopicsByID.ForEach([&any](const DBossNode* topic) { any = any || (topic->HasDbLinkObject() && topic->DbLink()->Dirty()); });
    return any;
}

// Stream and ini forms

void DKnowledgeBase::SaveDbCfgToStream(TStream& aStream, TZorvMemIniFile* anIni)
{
    // Aliases are made first, so every link and table is saved with one.
    MakeAliases();
    TDbConfiguration& cfg = DbCfg();
    const QString kb = QStringLiteral("KB");
    if (anIni) {
        anIni->WriteString(kb, QStringLiteral("KbName"), GetName());
        anIni->WriteString(kb, QStringLiteral("Guid"), fGuid.AsString());
        anIni->WriteInteger(kb, QStringLiteral("DbCount"), cfg.fDBs.Count());
        anIni->WriteInteger(kb, QStringLiteral("DbTableJoinCount"), cfg.fDbTableJoins.Count());
    }
    // Gives no place when there is no ini, so each object is then written only to the stream.
    const auto place = [anIni](const QString& aSection) {
        return anIni ? std::optional<TDbIniPlace>(TDbIniPlace{anIni, aSection}) : std::nullopt;
    };
    // Layout: 0, database count, then for each database its data, 0, its table count, and each
    // table followed by 0; next the link count and the links; then 1, the join count and the
    // joins; and a closing 0. Loading reads the version words at the same points.
    aStream.WriteInt(0);
    aStream.WriteInt(cfg.fDBs.Count());
    for (int i = 0; i < cfg.fDBs.Count(); ++i) {
        TDbInfo* db = cfg.fDBs[i];
        const auto dbPlace = place(QStringLiteral("DB_%1").arg(i));
        db->SaveToStream(aStream, dbPlace ? &*dbPlace : nullptr);
        aStream.WriteInt(0);
        // Tables are written under their own database and numbered afresh for each one. With T1
        // and T3 on database 0 and T2 on database 1, the sections are DbTable_0_0 for T1,
        // DbTable_0_1 for T3 and DbTable_1_0 for T2.
        const int count = static_cast<int>(
            std::count_if(cfg.fDbTables.begin(), cfg.fDbTables.end(), [db](const TDbTableInfo* t) { return t->DB() == db; }));
        aStream.WriteInt(count);
        int j = 0;
        for (TDbTableInfo* table : cfg.fDbTables) {
            if (table->DB() != db)
                continue;
            const auto tablePlace = place(QStringLiteral("DbTable_%1_%2").arg(i).arg(j++));
            table->SaveToStream(aStream, tablePlace ? &*tablePlace : nullptr);
            aStream.WriteInt(0);
        }
        if (anIni)
            anIni->WriteInteger(dbPlace->section, QStringLiteral("DbTableCount"), count);
    }
    DBossNodeList topics(false);
    CollectTopics(topics);
    // One link record is written per topic, for every topic in ascending id order.
    aStream.WriteInt(topics.Count());
    if (anIni)
        anIni->WriteInteger(kb, QStringLiteral("DbLinkCount"), topics.Count());
    for (int k = 0; k < topics.Count(); ++k) {
        const auto linkPlace = place(QStringLiteral("DbLink_%1").arg(k));
        topics[k]->DbLink()->SaveToStream(aStream, linkPlace ? &*linkPlace : nullptr);
    }
    aStream.WriteInt(1);
    aStream.WriteInt(cfg.fDbTableJoins.Count());
    for (int m = 0; m < cfg.fDbTableJoins.Count(); ++m) {
        const auto joinPlace = place(QStringLiteral("DbTableJoin_%1").arg(m));
        cfg.fDbTableJoins[m]->SaveToStream(aStream, joinPlace ? &*joinPlace : nullptr);
    }
    aStream.WriteInt(0);
}

void DKnowledgeBase::LoadDbSources(TStream* aStream, TZorvMemIniFile* anIni)
{
    TDbConfiguration& cfg = DbCfg();
    if (aStream)
        aStream->ReadVersion(0, whereRead(1));
    // When there is no stream, anIni is set, since LoadDbCfgFromStream returns early when both are
    // null.
    const int dbCount = aStream ? aStream->ReadInt() : iniCount(*anIni, QStringLiteral("KB"), QStringLiteral("DbCount"));
    for (int i = 0; i < dbCount; ++i) {
        const TDbIniPlace dbPlace{anIni, QStringLiteral("DB_%1").arg(i)};
        auto db = TDbInfo::CreateFromStream(aStream, aStream ? nullptr : &dbPlace);
        // Unlike AddDb, a database read here is added without a validity or duplicate test.
        TDbInfo* added = db.release();
        cfg.fDBs.Add(added);
        if (aStream)
            aStream->ReadVersion(0, whereRead(2));
        const int tableCount =
            aStream ? aStream->ReadInt() : iniCount(*anIni, dbPlace.section, QStringLiteral("DbTableCount"));
        for (int j = 0; j < tableCount; ++j) {
            progress(j, tableCount);
            const TDbIniPlace tablePlace{anIni, QStringLiteral("DbTable_%1_%2").arg(i).arg(j)};
            // Each table read is bound to the database just read before it.
            cfg.fDbTables.Add(TDbTableInfo::CreateFromStream(added, aStream, aStream ? nullptr : &tablePlace).release());
            if (aStream)
                aStream->ReadVersion(0, whereRead(3));
        }
    }
}

int DKnowledgeBase::LoadDbLinks(TStream* aStream, bool useNodeID, TZorvMemIniFile* anIni, int& aMatched)
{
    // Records a topic once it has been given a link; a second record naming that topic finds no
    // owner.
    std::unordered_set<const DBossNode*> linked;
    int failed = 0;
    const int count = aStream ? aStream->ReadInt() : iniCount(*anIni, QStringLiteral("KB"), QStringLiteral("DbLinkCount"));
    for (int k = 0; k < count; ++k) {
        progress(k, count);
        const TDbIniPlace linkPlace{anIni, QStringLiteral("DbLink_%1").arg(k)};
        const qint32 id = aStream ? aStream->ReadInt() : anIni->ReadInteger(linkPlace.section, QStringLiteral("OwnerID"), -1);
        const QString name =
            aStream ? aStream->ReadString() : anIni->ReadString(linkPlace.section, QStringLiteral("OwnerName"), QString());
        // With useNodeID the id is tried first and the name is the fallback; without it, only the
        // name is used.
        DBossNode* owner = useNodeID ? GetNodeFromID(id) : nullptr;
        if (!owner)
            owner = GetNamedObject(name);
        if (owner && !linked.insert(owner).second)
            owner = nullptr;
        if (owner) {
            ++aMatched;
            if (!owner->DbLink()->LoadFromStream(DbCfg().fDbTables, aStream, aStream ? nullptr : &linkPlace))
                ++failed;
        } else if (aStream) {
            TDbLinkInfo(nullptr).LoadFromStream(DbCfg().fDbTables, aStream, nullptr);
        }
    }
    return failed;
}

void DKnowledgeBase::LoadDbJoins(TStream* aStream, TZorvMemIniFile* anIni)
{
    int count = 0;
    if (aStream) {
        // When this version word reads as 0 or less, neither the joins nor the closing version
        // word are read.
        if (aStream->ReadVersion(1, whereRead(4)) <= 0)
            return;
        count = aStream->ReadInt();
    } else {
        count = iniCount(*anIni, QStringLiteral("KB"), QStringLiteral("DbTableJoinCount"));
    }
    for (int m = 0; m < count; ++m) {
        const TDbIniPlace joinPlace{anIni, QStringLiteral("DbTableJoin_%1").arg(m)};
        // The unique_ptr owns the join until AddDbTableJoin accepts it; a refused join, already
        // cleared of its tables, is freed at the end of the pass.
        auto join = std::make_unique<TDbTableJoinInfo>();
        join->ReadFromStream(aStream, aStream ? nullptr : &joinPlace);
        if (AddDbTableJoin(join.get()))
            join.release();
    }
    if (aStream)
        aStream->ReadVersion(0, whereRead(5));
}

void DKnowledgeBase::LoadDbCfgFromStream(TStream* aStream, bool useNodeID, TZorvMemIniFile* anIni)
{
    if (!aStream && !anIni)
        return;
    // The order matches the save: databases and tables first, since both links and joins look up
    // the tables read here.
    LoadDbSources(aStream, anIni);
    int matched = 0;
    const int failed = LoadDbLinks(aStream, useNodeID, anIni, matched);
    LoadDbJoins(aStream, anIni);
    // The flag is set from this load alone, and a load with no failures clears it; the message
    // reports both the failed count and the matched count.
    DbCfg().fDbCfgDirty = failed > 0;
    if (failed > 0) {
        TZorvDialogs::ShowError(
            t::FormattedTranslation(QStringLiteral("msgDbCfgReadFailure"), {qint64(failed), qint64(matched)}));
    }
}
