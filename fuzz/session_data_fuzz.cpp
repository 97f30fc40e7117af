// Session data is outside input (a saved text, or one a data server wrote
// into the user settings): any text must restore a small knowledge base
// completely or raise EConvertError and change nothing; what a restore
// leaves must save to a text that restores to itself.

#include "app/uKVEng_SessionData.h"
#include "engine/core/DChoiceItem.h"
#include "engine/core/DKnowledgeBase.h"
#include "engine/core/DVarNode.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvTextEncoding.h"

#include <QLocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

DKnowledgeBase& World()
{
    static DKnowledgeBase* kb = [] {
        TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QStringLiteral("de_DE"))));
        DSession::Init();
        auto* world = new DKnowledgeBase();
        for (const char* name : {"Weight", "Smoker", "Name"})
            world->AddTopic(new DSimpleVarNode(world, QString::fromLatin1(name)));
        return world;
    }();
    return *kb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    DKnowledgeBase& kb = World();
    const DChoiceItem start(1.5, QString(), QString(), KV_ArgumentOperators::EQ);
    kb.GetVar(0)->SetValue(&start);
    const QString before = TKvSessionData::GetSessionData(kb);
    const QString text =
        TZorvTextEncoding::DecodeText(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    try {
        TKvSessionData::SetSessionData(kb, text);
    } catch (const EConvertError&) {
        if (TKvSessionData::GetSessionData(kb) != before)
            std::abort();
        return 0;
    }
    const QString saved = TKvSessionData::GetSessionData(kb);
    TKvSessionData::SetSessionData(kb, saved);
    if (TKvSessionData::GetSessionData(kb) != saved)
        std::abort();
    TKvSessionData::GetPhoneHomeData(&kb, QStringLiteral("guid"), false);
    return 0;
}
