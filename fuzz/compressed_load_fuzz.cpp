// Compressed files and stored knowledge bases are outside input: any bytes
// must decompress or raise a named exception, read the same after a rewind,
// and feed the record readers through a stream of unknown size.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvTranslatedText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Everything the stream yields before it ends or fails, and whether it failed.
QByteArray readAll(TStream& aStream, bool& aFailed)
{
    QByteArray all;
    char buffer[4096];
    aFailed = false;
    try {
        for (qint64 got; (got = aStream.Read(buffer, sizeof buffer)) > 0;)
            all.append(buffer, got);
    } catch (const EZDecompressionError&) {
        aFailed = true;
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray bytes(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    TZorvFileLoadStream stream(std::make_unique<TMemoryStream>(bytes));
    TZorvTranslatedRtfDocItem doc;
    try {
        doc.LoadFromStream(stream);
        doc.Original().Text();
    } catch (const Exception&) {
    }

    stream.Rewind();
    bool failed = false;
    const QByteArray first = readAll(stream, failed);
    if (stream.Position() != first.size())
        std::abort();
    stream.Rewind();
    bool failedAgain = false;
    if (readAll(stream, failedAgain) != first || failedAgain != failed)
        std::abort();
    return 0;
}
