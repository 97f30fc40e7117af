/*
 * Copies aPlain to a compressed file, replacing the serialized marker string with a 32-bit length
 * and aLength*2 zero bytes, two per character. The zeros come from one 1 MiB buffer.
 */
#include "tests/support/HugeText.h"

#include "foundation/ZorvFileStream.h"
#include "foundation/ZorvStream.h"

#include <algorithm>
#include <vector>

void WriteWithHugeText(const QString& aFileName, const QByteArray& aPlain, const QString& aMarker, qint64 aLength)
{
    TMemoryStream marker;
    marker.WriteString(aMarker);
    // The marker is found by its own serialized bytes, exactly as WriteString lays them out in
    // aPlain.
    const qsizetype at = aPlain.indexOf(marker.Data());
    TZorvFileSaveStream stream(aFileName, false);
    stream.WriteBuffer(aPlain.constData(), at);
    stream.WriteInt(static_cast<qint32>(aLength));
    const std::vector<char> zeros(1 << 20, 0);
    // For example, aLength 300,000,000 gives 600,000,000 bytes: 572 full 1,048,576-byte writes and
    // one shorter one.
    for (qint64 left = aLength * 2; left > 0; left -= qint64(zeros.size()))
        stream.WriteBuffer(zeros.data(), std::min<qint64>(left, qint64(zeros.size())));
    const qsizetype after = at + marker.Data().size();
    stream.WriteBuffer(aPlain.constData() + after, aPlain.size() - after);
    stream.Finish();
}
