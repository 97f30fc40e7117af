/*
 * Implements the TStream primitives over the virtual Read and Write, plus the memory and file
 * kinds. Each primitive read first tries the lent window (fReadAt to fReadEnd) and otherwise calls
 * ReadBuffer, which calls Read and raises EReadError on a short count. Counted reads check the
 * count against BytesLeft before allocating. Where the size is unknown, they call CheckRunBytes
 * and grow the buffer in kChunkBytes steps. TMemoryStream lends the rest of its bytes as the
 * window after each Read, and each member that moves or resizes its data closes the window first,
 * so fPosition catches up with fReadAt.
 */
#include "foundation/ZorvStream.h"

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvTextEncoding.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Where a stream cannot tell its size, counted runs grow by at most this much
// per read, so a forged count costs no more memory than the bytes behind it.
constexpr qint64 kChunkBytes = 1 << 16;

// qToLittleEndian fixes the byte order, so the output is the same on any host; WriteBuffer raises
// EWriteError on a short write.
template <typename T>
void writeLittleEndian(TStream& aStream, T aValue)
{
    uchar bytes[sizeof(T)];
    qToLittleEndian<T>(aValue, bytes);
    aStream.WriteBuffer(bytes, sizeof(T));
}

}  // namespace

// Clamped at zero, because TMemoryStream::SetPosition does not bound the position above the end,
// and a negative result would read as an unknown size.
qint64 TStream::BytesLeft() const
{
    const qint64 size = Size();
    return size < 0 ? -1 : std::max<qint64>(0, size - Position());
}

// The window is used only when it holds all aCount bytes; otherwise Read is called, which a
// lending stream must start at the position kept in step with fReadAt.
void TStream::ReadBuffer(void* aBuffer, qint64 aCount)
{
    if (aCount < 0)
        throw EReadError();
    if (aCount == 0)
        return;
    if (aCount <= WindowBytes()) {
        std::memcpy(aBuffer, fReadAt, aCount);
        fReadAt += aCount;
        return;
    }
    // A short read, as at the end of the stream, raises rather than leaving partial data in the
    // buffer.
    if (Read(aBuffer, aCount) != aCount)
        throw EReadError();
}

void TStream::WriteBuffer(const void* aBuffer, qint64 aCount)
{
    if (aCount < 0)
        throw EWriteError();
    if (aCount > 0 && Write(aBuffer, aCount) != aCount)
        throw EWriteError();
}

// A qint32 count of UTF-16 code units, then two little-endian bytes per unit, with no terminator;
// for example "Ab" gives 02 00 00 00 41 00 62 00.
void TStream::WriteString(const QString& s)
{
    WriteInt(static_cast<qint32>(s.size()));
    QByteArray bytes(s.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(s.utf16(), s.size(), bytes.data());
    WriteBuffer(bytes.constData(), bytes.size());
}

// The prefix counts the bytes ToAnsi produced, which ReadAnsiString reads back through ReadCounted
// with unit size 1.
void TStream::WriteAnsiString(const QString& s)
{
    const QByteArray bytes = TZorvTextEncoding::ToAnsi(s);
    WriteInt(static_cast<qint32>(bytes.size()));
    WriteBuffer(bytes.constData(), bytes.size());
}

void TStream::WriteWideChar(char16_t c) { writeLittleEndian<quint16>(*this, c); }
void TStream::WriteByte(quint8 b) { WriteBuffer(&b, 1); }
void TStream::WriteWord(quint16 w) { writeLittleEndian<quint16>(*this, w); }
void TStream::WriteInt(qint32 i) { writeLittleEndian<qint32>(*this, i); }
void TStream::WriteUInt(quint32 u) { writeLittleEndian<quint32>(*this, u); }
void TStream::WriteBool(bool b) { WriteByte(b ? 1 : 0); }

// The bits are copied through memcpy rather than cast and written as one little-endian 64-bit
// word; ReadDouble reverses this.
void TStream::WriteDouble(double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    writeLittleEndian<quint64>(*this, bits);
}

void TStream::WriteTBytes(const QByteArray& aBytes, qint32 n)
{
    if (n <= 0)
        return;
    // An n larger than the array raises EWriteError instead of reading past its end.
    if (n > aBytes.size())
        throw EWriteError();
    WriteBuffer(aBytes.constData(), n);
}

QByteArray TStream::ReadCounted(qint32 aCount, int aUnitSize)
{
    if (aCount < 0)
        throw EReadError();
    // The product is taken in 64 bits, so a count near the qint32 limit cannot overflow.
    const qint64 total = static_cast<qint64>(aCount) * aUnitSize;
    const qint64 left = BytesLeft();
    if (left >= 0) {
        if (total > left)
            throw EReadError();
        QByteArray bytes(total, Qt::Uninitialized);
        ReadBuffer(bytes.data(), total);
        return bytes;
    }
    // With an unknown size, CheckRunBytes may refuse the run first. Otherwise the buffer grows
    // only as bytes arrive, so a forged count of 2^31-1 allocates at most one chunk beyond the
    // real data before ReadBuffer throws.
    CheckRunBytes(total);
    QByteArray bytes;
    while (bytes.size() < total) {
        const qint64 step = std::min(kChunkBytes, total - bytes.size());
        const qsizetype at = bytes.size();
        bytes.resize(at + step);
        ReadBuffer(bytes.data() + at, step);
    }
    return bytes;
}

// Decoded in place: from the window when it holds the whole string, else
// read into the string itself, in bounded steps where the size is unknown.
QString TStream::ReadString()
{
    const qint32 count = ReadInt();
    if (count < 0)
        throw EReadError();
    // Computed in 64 bits; a zero count returns at once without touching the stream again.
    const qint64 bytes = static_cast<qint64>(count) * 2;
    if (bytes == 0)
        return QString(0, Qt::Uninitialized);
    if (bytes <= WindowBytes()) {
        QString s(count, Qt::Uninitialized);
        qFromLittleEndian<quint16>(fReadAt, count, s.data());
        fReadAt += bytes;
        return s;
    }
    const qint64 left = BytesLeft();
    if (left >= 0 && bytes > left)
        throw EReadError();
    if (left < 0)
        CheckRunBytes(bytes);
    // Steps of kChunkBytes are even and so is bytes, so each step ends on a whole code unit and
    // (done + now) / 2 sizes the string exactly.
    const qint64 step = left >= 0 ? bytes : kChunkBytes;
    QString s;
    for (qint64 done = 0; done < bytes; done += step) {
        const qint64 now = std::min(step, bytes - done);
        s.resize((done + now) / 2);
        ReadBuffer(s.data() + done / 2, now);
    }
    // The units are read raw and swapped to host order in place only after all of them have
    // arrived.
    qFromLittleEndian<quint16>(s.constData(), s.size(), s.data());
    return s;
}

QString TStream::ReadAnsiString()
{
    return TZorvTextEncoding::FromAnsi(ReadCounted(ReadInt(), 1));
}

double TStream::ReadDouble()
{
    const quint64 bits = ReadPrimitive<quint64>();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

QByteArray TStream::ReadTBytes(qint32 n) { return ReadCounted(n, 1); }

qint32 TStream::ReadCount(qint64 aMinItemBytes)
{
    const qint32 count = ReadInt();
    const qint64 left = BytesLeft();
    // Dividing left instead of multiplying count cannot overflow; for example, left 100 with
    // aMinItemBytes 8 allows at most 12 items. aMinItemBytes must be positive.
    if (count < 0 || (left >= 0 && count > left / aMinItemBytes))
        throw EReadError();
    return count;
}

// With n == 0, a source Size of -1 becomes n = -1 and is refused below; the copy runs through a
// buffer of at most maxBufferSize bytes.
qint32 TStream::CopyFrom(TStream& aSource, qint32 n)
{
    if (n == 0) {
        aSource.SetPosition(0);
        n = static_cast<qint32>(static_cast<quint32>(aSource.Size()));
    }
    // A negative count, or a source that cannot tell its size, sizes no buffer.
    if (n < 0)
        throw EReadError();
    std::vector<char> buffer(std::min(n, maxBufferSize));
    qint32 remaining = n;
    while (remaining > 0) {
        const qint32 chunk = std::min<qint32>(remaining, buffer.size());
        aSource.ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        remaining -= chunk;
    }
    return n;
}

// Only the upper bound is checked, so a negative version word is returned as read.
qint32 TStream::ReadVersion(qint32 aUpperLimit, const QString& aWhereUsed)
{
    const qint32 version = ReadInt();
    if (version > aUpperLimit)
        RaiseVersionOutOfBounds(version, aUpperLimit, aWhereUsed);
    return version;
}

void TStream::RaiseVersionOutOfBounds(qint32 aVersion, qint32 aUpperLimit, const QString& aWhereUsed)
{
    throw Exception(QStringLiteral("ReadVersion out of bounds (%1 vs %2) at \"%3\".")
                        .arg(aVersion)
                        .arg(aUpperLimit)
                        .arg(aWhereUsed));
}

// Reading lends the rest of the bytes as the window.
qint64 TMemoryStream::Read(void* aBuffer, qint64 aCount)
{
    CloseWindow();
    // The bytes left from fPosition, clamped to the range 0 to aCount; a position past the end
    // copies nothing.
    const qint64 count = std::clamp<qint64>(fData.size() - fPosition, 0, std::max<qint64>(aCount, 0));
    if (count > 0)
        std::memcpy(aBuffer, fData.constData() + fPosition, count);
    fPosition += count;
    // The window is lent only while bytes remain, so WindowBytes is zero at the end.
    if (fPosition < fData.size()) {
        fReadAt = fData.constData() + fPosition;
        fReadEnd = fData.constData() + fData.size();
    }
    return count;
}

void TMemoryStream::CloseWindow()
{
    // Position() reads fReadAt while the window is open, so it must be taken before the pointers
    // are cleared.
    fPosition = Position();
    fReadAt = nullptr;
    fReadEnd = nullptr;
}

qint64 TMemoryStream::Write(const void* aBuffer, qint64 aCount)
{
    CloseWindow();
    if (aCount <= 0)
        return 0;
    // Writing past the end grows fData, and any gap between the old end and fPosition holds bytes
    // no write has set.
    if (fPosition + aCount > fData.size())
        fData.resize(fPosition + aCount);
    std::memcpy(fData.data() + fPosition, aBuffer, aCount);
    fPosition += aCount;
    return aCount;
}

void TMemoryStream::SetPosition(qint64 aPosition)
{
    CloseWindow();
    fPosition = std::max<qint64>(0, aPosition);
}

void TMemoryStream::SetSize(qint64 aSize)
{
    CloseWindow();
    fData.resize(std::max<qint64>(0, aSize));
    // Shrinking pulls the position back to the new end; growing leaves it in place.
    fPosition = std::min<qint64>(fPosition, fData.size());
}

void TMemoryStream::Clear()
{
    CloseWindow();
    fData.clear();
    fPosition = 0;
}

bool TMemoryStream::IsEquivalentStream(const TMemoryStream& aOther) const
{
    return fData.size() == aOther.fData.size() && fData == aOther.fData;
}

TFileStream::TFileStream(const QString& aFileName, TFileMode aMode)
    : fFileName(aFileName), fFile(aFileName)
{
    // fmOpenRead opens read-only, and fmCreate truncates an existing file.
    QIODevice::OpenMode mode = QIODevice::ReadOnly;
    if (aMode == TFileMode::fmOpenReadWrite)
        mode = QIODevice::ReadWrite;
    else if (aMode == TFileMode::fmCreate)
        mode = QIODevice::ReadWrite | QIODevice::Truncate;
    if (!fFile.open(mode)) {
        const QString pattern = aMode == TFileMode::fmCreate
                                    ? QStringLiteral("Cannot create file \"%1\". %2")
                                    : QStringLiteral("Cannot open file \"%1\". %2");
        throw EFOpenError(pattern.arg(aFileName, fFile.errorString()));
    }
}

qint64 TFileStream::Read(void* aBuffer, qint64 aCount)
{
    // A QFile error of -1 is reported as zero bytes, which ReadBuffer treats as a short read.
    return std::max<qint64>(0, fFile.read(static_cast<char*>(aBuffer), aCount));
}

qint64 TFileStream::Write(const void* aBuffer, qint64 aCount)
{
    return std::max<qint64>(0, fFile.write(static_cast<const char*>(aBuffer), aCount));
}

void TFileStream::SetPosition(qint64 aPosition)
{
    fFile.seek(aPosition);
}
