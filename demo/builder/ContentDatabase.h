#pragma once
// The content database kvapp.dat as the builder writes it: a new SQLite file
// with the content tables, filled in one transaction. Every table but dklangs
// and wwws keys its rows by id and lang (the empty lang for a row that serves
// every language), so a second row of the same id and language is refused.
//
// Nothing is kept unless Commit() runs: an abandoned database is rolled back.

#include "foundation/ZorvSqlite.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

class TContentDatabase {
public:
    // The tables that hold texts by id and language, and their value columns.
    static const QStringList kTextTables;
    // The tables that hold blobs by id and language.
    static const QStringList kBlobTables;

    // Creates the tables in a new file; aFileName must not exist.
    explicit TContentDatabase(const QString& aFileName);
    ~TContentDatabase();

    // A text row of appsettings, texts or options; a blob row of icons,
    // images, thumbs, documents or kbs. Raises ESqliteError for a row that
    // is there already.
    void AddText(const QString& aTable, const QString& anId, const QString& aLang, const QString& aValue);
    void AddBlob(const QString& aTable, const QString& anId, const QString& aLang, const QByteArray& aBytes);
    // One translation stream of the program's captions, for a language code.
    void AddLanguage(const QString& aCode, const QByteArray& aStream);
    // One web file under its path relative to the web folder.
    void AddWebFile(const QString& aPath, const QByteArray& aBytes);

    void Commit();

private:
    static QString ValueColumn(const QString& aTable);
    // An insert into a table keyed by id and lang, with both bound.
    TSqliteStatement KeyedInsert(const QStringList& someTables, const QString& aTable, const QString& anId,
                                 const QString& aLang);

    TSqliteDatabase fDb;
    std::unique_ptr<TSqliteTransaction> fTransaction;
};
