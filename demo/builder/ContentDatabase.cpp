/*
 * Creates the SQLite schema from the two table lists plus the two tables keyed by id alone, and
 * holds one transaction from construction until Commit. Every Add method prepares an INSERT, binds
 * its parameters and steps it once. Keyed inserts go through KeyedInsert, which refuses a table
 * outside the list for that kind of value before any SQL is built. Commit ends the transaction and
 * releases it.
 */
#include "demo/builder/ContentDatabase.h"

#include "demo/builder/DemoErrors.h"

// These names are spliced into SQL inside brackets, so the two lists are also the only table names
// KeyedInsert accepts.
const QStringList TContentDatabase::kTextTables{QStringLiteral("appsettings"), QStringLiteral("texts"),
                                                QStringLiteral("options")};
const QStringList TContentDatabase::kBlobTables{QStringLiteral("icons"), QStringLiteral("images"),
                                                QStringLiteral("thumbs"), QStringLiteral("documents"),
                                                QStringLiteral("kbs")};

namespace {

// Builds one CREATE statement. The composite key (id, lang) is what makes a second row with the
// same id and language fail. For "texts" it yields CREATE TABLE [texts] (id …, lang … DEFAULT '',
// [text] TEXT, PRIMARY KEY (id, lang)).
QString keyedTable(const QString& aTable, const QString& aValueColumn, const QString& aType)
{
    return QStringLiteral("CREATE TABLE [%1] (id TEXT NOT NULL, lang TEXT NOT NULL DEFAULT '', [%2] %3, "
                          "PRIMARY KEY (id, lang));\n")
        .arg(aTable, aValueColumn, aType);
}

}  // namespace

TContentDatabase::TContentDatabase(const QString& aFileName)
    : fDb(aFileName, TSqliteDatabase::TOpenMode::CreateUtf16)
{
    QString schema;
    for (const QString& table : kTextTables)
        schema += keyedTable(table, ValueColumn(table), QStringLiteral("TEXT"));
    for (const QString& table : kBlobTables)
        schema += keyedTable(table, ValueColumn(table), QStringLiteral("BLOB"));
    schema += QStringLiteral("CREATE TABLE dklangs (id TEXT NOT NULL PRIMARY KEY, dklang BLOB);\n"
                             "CREATE TABLE wwws (id TEXT NOT NULL PRIMARY KEY, www BLOB);\n");
    // The transaction starts before the schema script runs, so the table creation is undone along
    // with the rows if Commit never happens.
    fTransaction = std::make_unique<TSqliteTransaction>(fDb);
    fDb.ExecuteScript(schema);
}

TContentDatabase::~TContentDatabase() = default;

// Each table's value column is its name without the plural "s".
QString TContentDatabase::ValueColumn(const QString& aTable)
{
    // chopped(1) drops the last character: "kbs" gives "kb", and "appsettings" gives "appsetting".
    return aTable.chopped(1);
}

TSqliteStatement TContentDatabase::KeyedInsert(const QStringList& someTables, const QString& aTable,
                                               const QString& anId, const QString& aLang)
{
    // Checking against the caller's list keeps text out of blob tables and blobs out of text
    // tables, and keeps any other name out of the SQL text.
    if (!someTables.contains(aTable))
        throw EDemoContentError(QStringLiteral("No table %1 for this kind of value").arg(aTable));
    TSqliteStatement insert = fDb.Prepare(
        QStringLiteral("INSERT INTO [%1] (id, lang, [%2]) VALUES (?, ?, ?);").arg(aTable, ValueColumn(aTable)));
    // Only parameters 1 and 2 are bound here. Each caller binds parameter 3 with the value in its
    // own type, then steps.
    insert.Bind(1, anId);
    insert.Bind(2, aLang);
    return insert;
}

void TContentDatabase::AddText(const QString& aTable, const QString& anId, const QString& aLang, const QString& aValue)
{
    TSqliteStatement insert = KeyedInsert(kTextTables, aTable, anId, aLang);
    insert.Bind(3, aValue);
    insert.Step();
}

void TContentDatabase::AddBlob(const QString& aTable, const QString& anId, const QString& aLang,
                               const QByteArray& aBytes)
{
    TSqliteStatement insert = KeyedInsert(kBlobTables, aTable, anId, aLang);
    insert.BindBlob(3, aBytes);
    insert.Step();
}

void TContentDatabase::AddLanguage(const QString& aCode, const QByteArray& aStream)
{
    TSqliteStatement insert = fDb.Prepare(QStringLiteral("INSERT INTO dklangs (id, dklang) VALUES (?, ?);"));
    insert.Bind(1, aCode);
    insert.BindBlob(2, aStream);
    insert.Step();
}

void TContentDatabase::AddWebFile(const QString& aPath, const QByteArray& aBytes)
{
    TSqliteStatement insert = fDb.Prepare(QStringLiteral("INSERT INTO wwws (id, www) VALUES (?, ?);"));
    insert.Bind(1, aPath);
    insert.BindBlob(2, aBytes);
    insert.Step();
}

void TContentDatabase::Commit()
{
    // After the commit the transaction object is released. Until then, destroying the database
    // would roll everything back.
    fTransaction->Commit();
    fTransaction.reset();
}
