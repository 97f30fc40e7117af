/*
 * Reads, writes, extends and compares knowledge-base identities held as integer lists. Reading
 * checks the entry count before allocating, then decodes little-endian bytes. A new branch appends
 * a (time, random) pair and keeps entry 0 equal to the number of entries after it. Compare counts
 * equal entries from index 1 on and ranks two identities by how far that shared prefix reaches.
 */
#include "engine/uKVEng_GUID.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvMathUtils.h"
#include "foundation/ZorvStream.h"

#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <climits>

namespace {

constexpr qint32 kBranchRandomRange = 65535;

TDateTime entryTime(qint32 anEntry)
{
    return TZorvTime::UnixToDateTime(static_cast<quint32>(anEntry));
}

}  // namespace

void DGuid::ReadFromStream(TStream& aStream)
{
    const qint32 count = aStream.ReadInt();
    // The primitives refuse a byte count larger than the bytes left, and read
    // in bounded chunks where the stream cannot tell its size.
    if (count < 0 || count > INT_MAX / 4)
        throw EReadError();
    // count * 4 cannot overflow here, since counts above INT_MAX / 4 were refused.
    const QByteArray bytes = aStream.ReadTBytes(count * 4);
    ZorvIntegerArray entries(count);
    for (qint32 i = 0; i < count; ++i)
        entries[i] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    // The identity is replaced only once all bytes were read, so a throwing read leaves it
    // unchanged.
    guid.swap(entries);
}

void DGuid::SaveToStream(TStream& aStream) const
{
    aStream.WriteInt(static_cast<qint32>(guid.size()));
    for (const qint32 entry : guid)
        aStream.WriteInt(entry);
}

void DGuid::MakeNew()
{
    guid = {3, 0, 0, 0};
    AddBranch();
}

void DGuid::AddBranch()
{
    if (IsNull())
        return;
    const auto n = static_cast<qint32>(guid.size());
    guid.resize(n + 2);
    // With n entries before and n + 2 after, n + 1 follow entry 0: from {3, 0, 0, 0} (n = 4) entry
    // 0 becomes 5.
    guid[0] = n + 1;
    guid[n] = static_cast<qint32>(TZorvTime::ZorvNowUnix());
    guid[n + 1] = TZorvMathUtils::Random(kBranchRandomRange);
}

void DGuid::Reset()
{
    // Longer identities are cut to their first six entries.
    guid.resize(6, 0);
    guid[0] = 5;
}

QString DGuid::AsString() const
{
    QStringList parts;
    for (const qint32 entry : guid)
        parts << QString::number(entry);
    return parts.join(u' ');
}

TDateTime DGuid::LastMod() const
{
    if (guid.size() < 5)
        return 0;
    // The last pair is (time, random), so its time is the second-to-last entry.
    return entryTime(guid[guid.size() - 2]);
}

qint32 DGuid::Compare(const DGuid& guid1, const DGuid& guid2, qint32& diff1, qint32& diff2, TDateTime& when)
{
    diff1 = 0;
    diff2 = 0;
    when = 0;
    const ZorvIntegerArray& a = guid1.guid;
    const ZorvIntegerArray& b = guid2.guid;
    const size_t count = std::min(a.size(), b.size());
    qint32 m = 0;
    // Entry 0 only reflects the length, so matching starts at index 1 and stops at the first
    // difference.
    for (size_t i = 1; i < count && a[i] == b[i]; ++i)
        ++m;
    // m is 0 when entry 1 differs or either identity has at most one entry.
    if (m == 0)
        return -1;
    if (a == b)
        return 0;
    if (m >= 5) {
        const auto length1 = static_cast<qint32>(a.size());
        const auto length2 = static_cast<qint32>(b.size());
        diff1 = (length1 - m - 5) / 2;
        diff2 = (length2 - m - 5) / 2;
        when = entryTime(a[m - 1]);
        return 1;
    }
    // Agreement through index 3 or 4 gives 2; agreement through index 1 or 2 gives 3.
    return m >= 3 ? 2 : 3;
}
