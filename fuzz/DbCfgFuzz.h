#pragma once
// What the two database-configuration fuzz targets share: the engine set up
// once (with the protected store's key under a temporary data folder), and
// one load into a knowledge base with a topic of each kind, which must then
// save and free cleanly.

#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvStream.h"

#include <QDir>

inline void LoadDbCfgOnce(TStream* aStream, TZorvMemIniFile* anIni)
{
    static const bool initialised = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir::tempPath() + QStringLiteral("/quenlar-fuzz-data")));
        TFormatSettings::InitUser();
        DSession::Init();
        return true;
    }();
    (void)initialised;

    DKnowledgeBase kb;
    kb.AddTopic(new DSimpleVarNode(&kb, QStringLiteral("a")));
    kb.AddTopic(new DCalcedVarNode(&kb, QStringLiteral("b")));
    kb.AddTopic(new DGoalNode(&kb, QStringLiteral("c")));
    try {
        kb.LoadDbCfgFromStream(aStream, aStream != nullptr, anIni);
    } catch (const Exception&) {
    }
    TMemoryStream out;
    TZorvMemIniFile written;
    kb.SaveDbCfgToStream(out, &written);
    DSession::ClearPendingChangeNotices();
}
