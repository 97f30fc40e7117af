#pragma once
// The lists of a knowledge base's database configuration. The lists borrow;
// the knowledge base frees every database, table and join itself.

#include "engine/uKVEng_DbLink.h"

#include <QString>

struct TDbConfiguration {
    TZorvObjectList<TDbInfo> fDBs{false};
    TZorvObjectList<TDbTableInfo> fDbTables{false};
    TDbTableJoinInfoList fDbTableJoins{false};
    bool fDbCfgDirty = false;
    QString fDbCfgFilename;
};
