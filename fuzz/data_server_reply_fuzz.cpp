// A data server's reply is outside input, read as UTF-8: any bytes must be
// judged and give settings that keep to their rules, and only a success
// reply may give any.

#include "foundation/ZorvDataServer.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvStringUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    const QString reply = TZorvStringUtils::Utf8StreamToString(stream);
    const bool success = TZorvDataServer::IsSuccessReply(reply);
    TZorvDataServer::ForEachReplySetting(reply, [success](const QString& aKey, const QString& aValue) {
        const QString line = aKey + u'=' + aValue;
        if (!success || aKey.isEmpty() || aValue.isEmpty() || aKey.contains(u'=') || line.contains(u'\r') ||
            line.contains(u'\n') || line != TZorvStringUtils::Trim(line))
            std::abort();
    });
    return 0;
}
