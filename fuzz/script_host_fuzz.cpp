// Scripts come from the content database, which is outside input: any text
// run as an analysis script, with the host classes on a small knowledge
// base, must end (error, time-out or memory limit) without a crash, and the
// same text written as a string literal must evaluate to itself.

#include "app/KvMessageBox.h"
#include "app/ZorvBesenUtils.h"
#include "app/uKVEng_BesenObjects.h"
#include "engine/core/DGoalNode.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct TWorld {
    DKnowledgeBase kb;
    TBesenHandleRegistry handles;
    QStringList setUp;

    TWorld()
    {
        auto* goal = new DGoalNode(&kb, QStringLiteral("Goal"));
        auto* data = new DSimpleVarNode(&kb, QStringLiteral("Data"));
        kb.AddTopic(goal);
        kb.AddTopic(data);
        kb.AddConstant(QStringLiteral("c"));
        setUp = {"var kb = " + handles.NewKnowledgeBase(&kb) + ";",
                 "var goal = " + handles.NewTopic(goal) + ";",
                 "var data = " + handles.NewTopic(data) + ";"};
    }
};

TWorld& World()
{
    static TWorld* world = new TWorld();
    return *world;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DSession::Init();
    TFormatSettings::InitUser();
    TKvMessageBox::SetHandler([](const QString&) {});
    World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TBesenEngine engine(std::size_t(16) << 20, std::chrono::milliseconds(200));
    QString page;
    TBesenHelper::RegisterOutputFunctions(engine, page, [](const QString& s) { return s; });
    BesenRegisterHostClasses(engine, World().handles);
    TBesenHelper::ExecuteScript(engine, World().setUp);
    TBesenHelper::ExecuteScript(engine, TBesenHelper::ScriptLines(text));

    TBesenEngine clean(std::size_t(16) << 20, std::chrono::milliseconds(1000));
    QString echoed;
    clean.RegisterFunction(QStringLiteral("echo"), 1, [&echoed](const TBesenArguments& a) {
        echoed = TBESENValueHelper::AsString(a.at(0));
        return TBesenValue();
    });
    if (!TBesenHelper::ExecuteScript(clean, {"echo(" + TBesenHelper::StringLiteral(text) + ");"}) || echoed != text)
        std::abort();
    return 0;
}
