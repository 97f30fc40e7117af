#pragma once
// The content database ("kvapp.dat"): everything particular to one
// deployment, opened read-only and never written. Every table with the
// columns id and lang holds rows for one language (lang is its code) or for
// every language (lang is the empty text; a NULL lang is neither). Ids and
// codes match exactly and with case, whatever collation the content declares,
// and every value is bound as a parameter.
//
// The content is outside input: a missing table raises EKvContentError when
// the database is opened (the six lookup tables) or when it is first needed
// (the others, as ESqliteError). Looked-up texts are kept, since the content
// cannot change while it is open.
//
// Another program may change the file all the same (truncate it, write over
// it). A read that fails on a file changed since it was opened, or damaged,
// raises EKvContentChanged, and so does every read after it: nothing more
// can be read from the content until the program starts again.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvSqlite.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class EKvContentError : public Exception {
public:
    using Exception::Exception;
};

// The content's file changed, or turned out damaged, while it was open.
class EKvContentChanged : public EKvContentError {
public:
    explicit EKvContentChanged(const QString& aFileName);
};

// The tables looked up by id and language; each has one value column.
enum class TKvContentTable { appsettings, texts, options, icons, images, thumbs, documents };

struct TKvDocumentRow {
    QString lang;
    QString id;
};

class TKvContentDb {
public:
    // Raises ESqliteError when the file is no readable database and
    // EKvContentError when one of the lookup tables or its columns is missing.
    explicit TKvContentDb(const QString& aFileName);

    const QString& FileName() const { return fDb.Path(); }
    // A read found the file changed or damaged.
    bool Changed() const { return fChanged; }
    // Called once, when a read finds the file changed or damaged.
    void OnChanged(std::function<void()> aNotice) { fOnChanged = std::move(aNotice); }
    // Every table of the database, by name.
    const QStringList& Tables() const { return fTables; }

    // The value of the row of anId whose lang is exactly aLang.
    std::optional<QString> Text(TKvContentTable aTable, const QString& anId, const QString& aLang);
    std::optional<QByteArray> Blob(TKvContentTable aTable, const QString& anId, const QString& aLang);
    // The row of the language when aLang is not empty, else or when it has
    // none, the row for every language.
    std::optional<QString> TextOf(TKvContentTable aTable, const QString& anId, const QString& aLang);
    std::optional<QByteArray> BlobOf(TKvContentTable aTable, const QString& anId, const QString& aLang);

    // The ids LIKE aLikePattern (escape character "\") of rows for every
    // language or for aLang, in id order.
    QStringList IdsLike(TKvContentTable aTable, const QString& aLikePattern, const QString& aLang);
    // The distinct (lang, id) of documents for every language or for aLang,
    // ordered by lang and id.
    QList<TKvDocumentRow> DocumentRows(const QString& aLang);
    // The ids of app settings that begin "analysis." (any ASCII case).
    QStringList AnalysisIds();
    // The kb blob of the first row of kbs; nothing when the table is empty.
    std::optional<QByteArray> FirstKnowledgeBase();
    // Every dklang blob, in table order.
    QList<QByteArray> Translations();
    // Calls anAction with the id and bytes of every row of wwws, in table order.
    void ForEachWebFile(const std::function<void(const QString&, const QByteArray&)>& anAction);

private:
    struct TLookup {
        std::optional<TSqliteStatement> statement;
        QHash<QString, std::optional<QString>> texts;
    };
    TSqliteStatement& Lookup(TKvContentTable aTable, const QString& anId, const QString& aLang);
    // Runs aRead on the file; a failure on a file changed or damaged since
    // it was opened raises EKvContentChanged.
    template <class TRead>
    auto Reading(TRead&& aRead) -> decltype(aRead());
    bool FileChangedSinceOpened() const;

    // What the file was when it was opened.
    qint64 fOpenedSize;
    QDateTime fOpenedModified;
    bool fChanged = false;
    std::function<void()> fOnChanged;
    TSqliteDatabase fDb;
    QStringList fTables;
    std::array<TLookup, 7> fLookups;
};
