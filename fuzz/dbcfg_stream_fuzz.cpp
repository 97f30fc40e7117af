// A database configuration is read from a runtime-module file, so its stream
// is outside input: any bytes must load into a knowledge base or raise a
// named exception, never crash or hang, and leave a knowledge base that
// saves and frees cleanly.

#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvStream.h"

#include <QDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool initialised = [] {
        // The protected store keeps its key under the user's data folder.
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
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    try {
        kb.LoadDbCfgFromStream(&stream, true, nullptr);
    } catch (const Exception&) {
    }
    TMemoryStream out;
    kb.SaveDbCfgToStream(out, nullptr);
    DSession::ClearPendingChangeNotices();
    return 0;
}
