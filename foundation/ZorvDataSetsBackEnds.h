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

std::unique_ptr<TDbConnection> OpenSqlite(const QString& aPath, bool aWritable);
std::unique_ptr<TDbConnection> OpenAccess(const QString& aPath);
std::unique_ptr<TDbConnection> OpenXls(const QString& aPath);

}  // namespace ZorvDataSetsBackEnds
