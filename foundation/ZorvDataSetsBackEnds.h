#pragma once
// The back ends of the data-access layer (ZorvDataSets.h), for its own files
// only: each opens one kind of file by path through its native API.

#include "foundation/ZorvDataSets.h"

namespace ZorvDataSetsBackEnds {

// Rows times fields that one data set may hold: a hostile file must not
// exhaust memory.
constexpr qint64 kMaxCells = 5'000'000;
// Raises EDataSetError once aRows rows of aFields fields pass kMaxCells.
void CheckSize(qint64 aRows, qint64 aFields, const QString& aWhat);
// A table or field name in double quotes, as SQL writes it.
QString QuotedIdentifier(const QString& aName);
// Raises EDataSetError for a query text that is not one statement reading rows.
[[noreturn]] void RefuseQuery(const QString& aSql);

std::unique_ptr<TDbConnection> OpenSqlite(const QString& aPath, bool aWritable);
std::unique_ptr<TDbConnection> OpenAccess(const QString& aPath);
std::unique_ptr<TDbConnection> OpenXls(const QString& aPath);
std::unique_ptr<TDbConnection> OpenFirebird(const QString& aPath);
// The folder of the Firebird engine's lock files, under the user's cache
// folder; asking starts the engine.
QString FirebirdEngineFolder();

}  // namespace ZorvDataSetsBackEnds
