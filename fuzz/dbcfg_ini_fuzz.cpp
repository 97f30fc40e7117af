// The ini form of a database configuration is outside input: any text must
// load into a knowledge base without a crash or a hang (counts cannot make
// long runs of empty objects), and the result must save and free cleanly.

#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvIniFiles.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTextEncoding.h"

#include <QDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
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
    TZorvMemIniFile ini;
    ini.SetAsString(TZorvTextEncoding::DecodeText(QByteArray(reinterpret_cast<const char*>(aData),
                                                             static_cast<qsizetype>(aSize))));
    try {
        kb.LoadDbCfgFromStream(nullptr, false, &ini);
    } catch (const Exception&) {
    }
    TMemoryStream out;
    TZorvMemIniFile written;
    kb.SaveDbCfgToStream(out, &written);
    DSession::ClearPendingChangeNotices();
    return 0;
}
