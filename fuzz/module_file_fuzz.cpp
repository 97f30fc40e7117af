// Runtime-module files are outside input: the bytes are read as a module
// file's inflated content and as a compressed file through the engine
// session's opener. Every input either loads or raises one of the system's
// named exceptions; afterwards nothing is reading, no stream is registered
// and no knowledge base is left open. A module that loads writes a module
// record that reads back to the same record.

#include "engine/uKVEng_Session.h"
#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvStream.h"
#include "runtime/TKvRuntimeModule.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <memory>

namespace {

void expectCleanSession()
{
    if (DSession::gReading || !DSession::fStreams.empty() || DSession::KbCount() != 0)
        std::abort();
}

QByteArray record(TKvRuntimeModule& aModule)
{
    TMemoryStream stream;
    aModule.SaveToStream(stream);
    return stream.Data();
}

// Frees the module and the session file it keeps, so that runs leave no
// files behind.
void release(std::unique_ptr<TKvRuntimeModule>& aModule)
{
    const QString session = aModule->SessionFilename();
    aModule.reset();
    QFile::remove(session);
}

// What our writer wrote must read back: any exception here is a finding.
void checkRoundTrip(TKvRuntimeModule& aModule)
{
    const QByteArray first = record(aModule);
    TMemoryStream content;
    aModule.SaveToFile(content);
    content.Rewind();
    auto reread = std::make_unique<TKvRuntimeModule>(content, QString());
    const bool same = record(*reread) == first;
    release(reread);
    if (!same)
        std::abort();
}

void readContent(const QByteArray& aBytes)
{
    TMemoryStream stream(aBytes);
    std::unique_ptr<TKvRuntimeModule> module;
    try {
        module = std::make_unique<TKvRuntimeModule>(stream, QString());
    } catch (const Exception&) {
        return;
    }
    try {
        checkRoundTrip(*module);
    } catch (...) {
        std::abort();
    }
    release(module);
}

void readCompressed(const QByteArray& aBytes)
{
    try {
        DSession::TKvRuntimeModulePtr module =
            DSession::OpenRuntimeModuleFromCompressedStream(std::make_unique<TMemoryStream>(aBytes));
        const QString session = module->SessionFilename();
        module.reset();
        QFile::remove(session);
    } catch (const Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Session files and the protected store's key go to a folder of the
    // run's own, in memory where there is such a folder: every module
    // freed writes its session file.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString home = base + QStringLiteral("/quenlar-fuzz-module");
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    TFormatSettings::InitUser();
    DSession::Init();
    TKvRuntimeModule::RegisterWithSession();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray bytes(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    readContent(bytes);
    expectCleanSession();
    readCompressed(bytes);
    expectCleanSession();
    DSession::ClearPendingChangeNotices();
    return 0;
}
