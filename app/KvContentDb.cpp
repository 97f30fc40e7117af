/*
 * Opens the content database read-only, prepares one id-and-language lookup for each table in
 * kTables, and answers reads from those lookups and from statements prepared per call. Each read
 * runs inside Reading, which turns a failure on a changed or damaged file into EKvContentChanged.
 * It also marks the content, so every later read raises at once. Looked-up texts are cached per
 * table, misses included; blobs are read from the file each time.
 */
#include "app/KvContentDb.h"

#include <QFileInfo>

namespace {

struct TTableInfo {
    const char* name;
    const char* column;
};

// Indexed by TKvContentTable's value, so entries must stay in the enum's order: infoOf(images) is
// kTables[4].
constexpr std::array<TTableInfo, 7> kTables{{
    {"appsettings", "appsetting"},
    {"texts", "text"},
    {"options", "option"},
    {"icons", "icon"},
    {"images", "image"},
    {"thumbs", "thumb"},
    {"documents", "document"},
}};

const TTableInfo& infoOf(TKvContentTable aTable)
{
    return kTables[static_cast<std::size_t>(aTable)];
}

QString nameOf(TKvContentTable aTable)
{
    return QString::fromLatin1(infoOf(aTable).name);
}

// One key per (lang, id) pair, whatever characters either holds.
QString cacheKey(const QString& anId, const QString& aLang)
{
    // The length prefix keeps pairs apart: lang "en" with id "x" gives "2:enx", while lang "e"
    // with id "nx" gives "1:enx"; without the prefix both would be "enx".
    return QString::number(aLang.size()) + u':' + aLang + anId;
}

}  // namespace

EKvContentChanged::EKvContentChanged(const QString& aFileName)
    : EKvContentError(QStringLiteral("The content file \"%1\" has changed or is damaged since the program started; "
                                     "start the program again.")
                          .arg(aFileName))
{
}

// The file's size and time are taken before it is opened: a change while it
// opens counts as one.
TKvContentDb::TKvContentDb(const QString& aFileName)
    : fOpenedSize(QFileInfo(aFileName).size()),
      fOpenedModified(QFileInfo(aFileName).lastModified()),
      fDb(aFileName, TSqliteDatabase::TOpenMode::ReadOnly)
{
    // Every table name is kept for Tables(), not only the lookup tables.
    TSqliteStatement tables = fDb.Prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table';"));
    while (tables.Step())
        fTables.append(tables.ColumnText(0));
    for (std::size_t i = 0; i < kTables.size(); ++i) {
        const auto table = static_cast<TKvContentTable>(i);
        // Table names are matched ignoring case, as SQLite does for identifiers.
        if (!fTables.contains(nameOf(table), Qt::CaseInsensitive))
            throw EKvContentError(
                QStringLiteral("The content database \"%1\" has no table \"%2\"").arg(aFileName, nameOf(table)));
        // Table and column names come from kTables only, since names cannot be bound parameters;
        // id and lang are bound on each lookup.
        const QString sql = QStringLiteral("SELECT [%1] FROM [%2] WHERE id = ?1 COLLATE BINARY AND lang = ?2 COLLATE BINARY LIMIT 1")
                                .arg(QString::fromLatin1(infoOf(table).column), nameOf(table));
        try {
            // Preparing here makes a missing value column fail at open rather than at the first
            // lookup.
            fLookups[i].statement.emplace(fDb.Prepare(sql));
        } catch (const ESqliteError& e) {
            throw EKvContentError(QStringLiteral("The content database \"%1\" has no usable table \"%2\": %3")
                                      .arg(aFileName, nameOf(table), e.Message()));
        }
    }
}

template <class TRead>
auto TKvContentDb::Reading(TRead&& aRead) -> decltype(aRead())
{
    // Once the content is marked changed, every read raises at once without touching the file.
    if (fChanged)
        throw EKvContentChanged(FileName());
    try {
        return aRead();
    } catch (const ESqliteError& e) {
        // An SQLite error on a file that is neither damaged nor changed passes to the caller as it
        // is.
        if (!e.NotADatabase() && !FileChangedSinceOpened())
            throw;
    }
    fChanged = true;
    // Reached at most once, since after fChanged is set every read raises before getting here.
    if (fOnChanged)
        fOnChanged();
    throw EKvContentChanged(FileName());
}

bool TKvContentDb::FileChangedSinceOpened() const
{
    const QFileInfo file(FileName());
    // A removed, resized or retouched file counts as changed; its contents are not compared.
    return !file.exists() || file.size() != fOpenedSize || file.lastModified() != fOpenedModified;
}

TSqliteStatement& TKvContentDb::Lookup(TKvContentTable aTable, const QString& anId, const QString& aLang)
{
    TSqliteStatement& statement = *fLookups[static_cast<std::size_t>(aTable)].statement;
    // The statement is shared by every lookup on its table, so it is reset before the new values
    // are bound.
    statement.Reset();
    statement.Bind(1, anId);
    statement.Bind(2, aLang);
    return statement;
}

std::optional<QString> TKvContentDb::Text(TKvContentTable aTable, const QString& anId, const QString& aLang)
{
    auto& texts = fLookups[static_cast<std::size_t>(aTable)].texts;
    const QString key = cacheKey(anId, aLang);
    // Misses are cached too, as std::nullopt, so an absent id is not looked up again.
    if (const auto cached = texts.constFind(key); cached != texts.constEnd())
        return *cached;
    const std::optional<QString> text = Reading([&] {
        TSqliteStatement& statement = Lookup(aTable, anId, aLang);
        std::optional<QString> found;
        if (statement.Step())
            found = statement.ColumnText(0);
        // Resetting after the step ends the statement's read, so no read stays open between calls.
        statement.Reset();
        return found;
    });
    texts.insert(key, text);
    return text;
}

std::optional<QByteArray> TKvContentDb::Blob(TKvContentTable aTable, const QString& anId, const QString& aLang)
{
    return Reading([&] {
        TSqliteStatement& statement = Lookup(aTable, anId, aLang);
        std::optional<QByteArray> blob;
        if (statement.Step())
            blob = statement.ColumnBlob(0);
        statement.Reset();
        return blob;
    });
}

std::optional<QString> TKvContentDb::TextOf(TKvContentTable aTable, const QString& anId, const QString& aLang)
{
    // Example: TextOf(texts, "t", "de") with no "de" row returns the row whose lang is empty; an
    // empty aLang goes there directly.
    if (!aLang.isEmpty()) {
        if (std::optional<QString> text = Text(aTable, anId, aLang))
            return text;
    }
    return Text(aTable, anId, QString());
}

std::optional<QByteArray> TKvContentDb::BlobOf(TKvContentTable aTable, const QString& anId, const QString& aLang)
{
    if (!aLang.isEmpty()) {
        if (std::optional<QByteArray> blob = Blob(aTable, anId, aLang))
            return blob;
    }
    return Blob(aTable, anId, QString());
}

QStringList TKvContentDb::IdsLike(TKvContentTable aTable, const QString& aLikePattern, const QString& aLang)
{
    return Reading([&] {
        // Prepared on each call, since the table name is part of the SQL.
        TSqliteStatement statement = fDb.Prepare(
            QStringLiteral("SELECT DISTINCT id FROM [%1] WHERE id LIKE ?1 ESCAPE '\\' AND "
                           "(lang = '' COLLATE BINARY OR lang = ?2 COLLATE BINARY) ORDER BY id COLLATE BINARY;")
                .arg(nameOf(aTable)));
        statement.Bind(1, aLikePattern);
        statement.Bind(2, aLang);
        QStringList ids;
        while (statement.Step())
            ids.append(statement.ColumnText(0));
        return ids;
    });
}

QList<TKvDocumentRow> TKvContentDb::DocumentRows(const QString& aLang)
{
    return Reading([&] {
        TSqliteStatement statement = fDb.Prepare(
            QStringLiteral("SELECT DISTINCT lang, id FROM documents WHERE lang = '' COLLATE BINARY OR "
                           "lang = ?1 COLLATE BINARY ORDER BY lang COLLATE BINARY, id COLLATE BINARY;"));
        statement.Bind(1, aLang);
        QList<TKvDocumentRow> rows;
        while (statement.Step())
            rows.append({statement.ColumnText(0), statement.ColumnText(1)});
        return rows;
    });
}

QStringList TKvContentDb::AnalysisIds()
{
    return Reading([&] {
        // The dot is literal in LIKE; only the % matches the rest of the id.
        TSqliteStatement statement =
            fDb.Prepare(QStringLiteral("SELECT DISTINCT [id] FROM [appsettings] WHERE [id] LIKE 'analysis.%';"));
        QStringList ids;
        while (statement.Step())
            ids.append(statement.ColumnText(0));
        return ids;
    });
}

std::optional<QByteArray> TKvContentDb::FirstKnowledgeBase()
{
    // The return type is spelled out because the lambda returns both std::nullopt and a
    // QByteArray.
    return Reading([&]() -> std::optional<QByteArray> {
        TSqliteStatement statement = fDb.Prepare(QStringLiteral("SELECT kb FROM kbs LIMIT 1;"));
        if (!statement.Step())
            return std::nullopt;
        return statement.ColumnBlob(0);
    });
}

QList<QByteArray> TKvContentDb::Translations()
{
    return Reading([&] {
        TSqliteStatement statement = fDb.Prepare(QStringLiteral("SELECT dklang FROM dklangs;"));
        QList<QByteArray> translations;
        while (statement.Step())
            translations.append(statement.ColumnBlob(0));
        return translations;
    });
}

void TKvContentDb::ForEachWebFile(const std::function<void(const QString&, const QByteArray&)>& anAction)
{
    Reading([&] {
        TSqliteStatement statement = fDb.Prepare(QStringLiteral("SELECT id, www FROM wwws;"));
        while (statement.Step())
            anAction(statement.ColumnText(0), statement.ColumnBlob(1));
    });
}
