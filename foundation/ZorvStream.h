#pragma once
// Byte streams and the binary primitives every record of the system is made of.
//
// TStream is the seekable byte stream (read and write a buffer, position,
// size); TMemoryStream and TFileStream are its two plain kinds, and the
// compressed streams of ZorvFileStream.h are two more. The primitive
// operations (little-endian integers, booleans, doubles, length-prefixed
// UTF-16 strings, raw bytes, the version word) are members of TStream, so any
// record can be written to or read from any stream.
//
// Readers treat the bytes as hostile: a count is checked against the bytes
// left before anything is allocated, and where the size of a stream is not
// known, against the longest run the stream allows, and long runs are read
// in bounded chunks.
//
// A stream may lend the bytes it holds next (a window): the primitives then
// read straight from them, and call the stream only when the window runs out.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>
#include <QtGlobal>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

constexpr qint32 maxBufferSize = 61440;

class TStream {
public:
    virtual ~TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Raw transfer: return the number of bytes actually moved.
    virtual qint64 Read(void* aBuffer, qint64 aCount) = 0;
    virtual qint64 Write(const void* aBuffer, qint64 aCount) = 0;
    virtual qint64 Position() const = 0;
    virtual void SetPosition(qint64 aPosition) = 0;
    // -1 when the stream cannot tell (a decompression stream).
    virtual qint64 Size() const = 0;

    // Bytes between the position and the end, or -1 when the size is unknown.
    qint64 BytesLeft() const;

    // Read or write exactly aCount bytes, or raise EReadError / EWriteError.
    void ReadBuffer(void* aBuffer, qint64 aCount);
    void WriteBuffer(const void* aBuffer, qint64 aCount);

    void WriteString(const QString& s);
    void WriteAnsiString(const QString& s);
    void WriteWideChar(char16_t c);
    void WriteByte(quint8 b);
    void WriteWord(quint16 w);
    void WriteInt(qint32 i);
    void WriteUInt(quint32 u);
    void WriteBool(bool b);
    void WriteDouble(double d);
    // Writes the first n bytes of aBytes; nothing when n <= 0.
    void WriteTBytes(const QByteArray& aBytes, qint32 n);

    QString ReadString();
    QString ReadAnsiString();
    char16_t ReadWideChar() { return ReadPrimitive<quint16>(); }
    quint8 ReadByte() { return ReadPrimitive<quint8>(); }
    quint16 ReadWord() { return ReadPrimitive<quint16>(); }
    qint32 ReadInt() { return ReadPrimitive<qint32>(); }
    quint32 ReadUInt() { return ReadPrimitive<quint32>(); }
    bool ReadBool() { return ReadByte() != 0; }
    double ReadDouble();
    QByteArray ReadTBytes(qint32 n);
    // A count of items that take at least aMinItemBytes each: EReadError when
    // it is negative or the bytes left (where known) cannot hold that many.
    qint32 ReadCount(qint64 aMinItemBytes);

    // Copies n bytes from the source's position; n == 0 rewinds the source and
    // copies all of it. Returns the number of bytes copied.
    qint32 CopyFrom(TStream& aSource, qint32 n);

    // Reads a record's version word and refuses one above aUpperLimit.
    qint32 ReadVersion(qint32 aUpperLimit, const QString& aWhereUsed);
    // The same, with a where-text that is made only when a version is refused.
    template <typename MakeWhere, typename = std::enable_if_t<std::is_invocable_r_v<QString, MakeWhere>>>
    qint32 ReadVersion(qint32 aUpperLimit, MakeWhere&& aMakeWhereUsed)
    {
        const qint32 version = ReadInt();
        if (version > aUpperLimit)
            RaiseVersionOutOfBounds(version, aUpperLimit, aMakeWhereUsed());
        return version;
    }

    void Rewind() { SetPosition(0); }
    bool IsTaskStream() const { return false; }

protected:
    TStream() = default;

    // Before a counted run (a text, bytes) of aBytes is read from a stream
    // that cannot tell its size: a stream that bounds its runs refuses a
    // longer one here, before anything is allocated for it.
    virtual void CheckRunBytes(qint64) const {}

    // The window: the bytes the stream would read next, in place, or none.
    // A stream that lends one keeps its own position in step with fReadAt.
    const char* fReadAt = nullptr;
    const char* fReadEnd = nullptr;
    qint64 WindowBytes() const { return fReadEnd - fReadAt; }

private:
    template <typename T>
    T ReadPrimitive()
    {
        T value;
        if (WindowBytes() >= static_cast<qint64>(sizeof(T))) {
            std::memcpy(&value, fReadAt, sizeof(T));
            fReadAt += sizeof(T);
        } else {
            ReadBuffer(&value, sizeof(T));
        }
        return qFromLittleEndian(value);
    }
    QByteArray ReadCounted(qint32 aCount, int aUnitSize);
    [[noreturn]] static void RaiseVersionOutOfBounds(qint32 aVersion, qint32 aUpperLimit, const QString& aWhereUsed);
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray aData) : fData(std::move(aData)) {}

    qint64 Read(void* aBuffer, qint64 aCount) override;
    qint64 Write(const void* aBuffer, qint64 aCount) override;
    qint64 Position() const override { return fReadAt ? fReadAt - fData.constData() : fPosition; }
    void SetPosition(qint64 aPosition) override;
    qint64 Size() const override { return fData.size(); }

    const QByteArray& Data() const { return fData; }
    void SetSize(qint64 aSize);
    void Clear();

    // Same size and the same bytes.
    bool IsEquivalentStream(const TMemoryStream& aOther) const;

private:
    // Takes the position back from the window before the bytes may move.
    void CloseWindow();

    QByteArray fData;
    qint64 fPosition = 0;
};

// A buffered file stream. The constructor raises EFOpenError when the file
// cannot be opened or created.
class TFileStream : public TStream {
public:
    enum class TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

    TFileStream(const QString& aFileName, TFileMode aMode);

    qint64 Read(void* aBuffer, qint64 aCount) override;
    qint64 Write(const void* aBuffer, qint64 aCount) override;
    qint64 Position() const override { return fFile.pos(); }
    void SetPosition(qint64 aPosition) override;
    qint64 Size() const override { return fFile.size(); }

    const QString& FileName() const { return fFileName; }

private:
    QString fFileName;
    QFile fFile;
};
