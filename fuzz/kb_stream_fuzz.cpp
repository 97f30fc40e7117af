// Knowledge-base streams from outside bytes, read both as the plain stream
// and as its zlib-compressed form. Every input either loads or raises one of
// the system's named exceptions; afterwards nothing is reading, no stream is
// registered and no knowledge base is left open. A stream that loads saves
// to bytes that load and save to the same bytes again.

#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"

#include <cstdlib>
#include <memory>

namespace {

void expectCleanSession()
{
    if (DSession::gReading || !DSession::fStreams.empty() || DSession::KbCount() != 0)
        std::abort();
}

QByteArray saved(DKnowledgeBase& aKB)
{
    TMemoryStream stream;
    aKB.WriteBin(stream);
    return stream.Data();
}

// What our writer wrote must read back: any exception here is a finding.
void checkRoundTrip(DKnowledgeBase& aKB)
{
    const QByteArray first = saved(aKB);
    TMemoryStream again(first);
    const std::unique_ptr<DKnowledgeBase> reread = DSession::OpenKnowledgeBaseFromStream(again);
    if (saved(*reread) != first)
        std::abort();
}

void readPlain(const QByteArray& aBytes)
{
    TMemoryStream stream(aBytes);
    std::unique_ptr<DKnowledgeBase> kb;
    try {
        kb = DSession::OpenKnowledgeBaseFromStream(stream);
    } catch (const Exception&) {
        return;
    }
    try {
        checkRoundTrip(*kb);
    } catch (...) {
        std::abort();
    }
}

void readCompressed(const QByteArray& aBytes)
{
    try {
        DSession::OpenKnowledgeBaseFromCompressedStream(std::make_unique<TMemoryStream>(aBytes));
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DSession::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray bytes(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    readPlain(bytes);
    expectCleanSession();
    readCompressed(bytes);
    expectCleanSession();
    DSession::ClearPendingChangeNotices();
    return 0;
}
