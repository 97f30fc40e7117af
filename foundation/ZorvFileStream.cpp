/*
 * Compresses on save and decompresses on load through zlib, each stream owning one z_stream with
 * 64 KB input and output buffers. Saving gathers writes in the input buffer and deflates whenever
 * it fills and at Finish. The deflated bytes go to a QSaveFile that is committed only at the end,
 * after any backup copy. Loading inflates one run at a time into the output buffer and serves
 * reads from its unread part. fOutputBase counts everything before that buffer, so Position is in
 * decompressed bytes. Seeking back restarts from where the source stood at construction.
 */
#include "foundation/ZorvFileStream.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// Large enough that the primitives' 4-byte reads and writes are copies, with
// zlib called once per 64 KB.
constexpr qint64 kBufferBytes = 1 << 16;

// A positive window value of 15 asks for the zlib wrapper with a 32 KB window; level 9 is the
// strongest, and memory level 8 is zlib's default.
constexpr int kLevel = 9;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

// z.msg is not set for every failure; zError supplies the generic text for the return code
// instead.
QString zlibMessage(const z_stream& z, int aCode)
{
    return QString::fromLatin1(z.msg != nullptr ? z.msg : zError(aCode));
}

}  // namespace

// One deflate stream with its input and output buffers.
struct TZorvFileSaveStream::TDeflater {
    // Zero-initialised so zalloc, zfree and opaque are null and zlib uses its own allocator.
    // pending counts bytes gathered in input and not yet deflated.
    z_stream z{};
    std::vector<Bytef> input = std::vector<Bytef>(kBufferBytes);
    std::vector<Bytef> output = std::vector<Bytef>(kBufferBytes);
    qint64 pending = 0;

    TDeflater()
    {
        const int code = deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
        if (code != Z_OK)
            throw EZCompressionError(QStringLiteral("Compression error: %1").arg(zlibMessage(z, code)));
    }
    ~TDeflater() { deflateEnd(&z); }
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;
};

// One inflate stream with its input and output buffers; the output not yet
// read is the stream's window.
struct TZorvFileLoadStream::TInflater {
    z_stream z{};
    std::vector<Bytef> input = std::vector<Bytef>(kBufferBytes);
    std::vector<Bytef> output = std::vector<Bytef>(kBufferBytes);
    bool ended = false;

    TInflater()
    {
        const int code = inflateInit2(&z, kWindowBits);
        if (code != Z_OK)
            throw EZDecompressionError(QStringLiteral("Decompression error: %1").arg(zlibMessage(z, code)));
    }
    ~TInflater() { inflateEnd(&z); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
};

TZorvFileSaveStream::TZorvFileSaveStream(const QString& fn, bool backup)
    : fFileName(fn), fBackup(backup), fFileStream(fn)
{
    // QSaveFile writes to a temporary file, and the target is untouched until commit in Finish.
    if (!fFileStream.open(QIODevice::WriteOnly))
        throw EFOpenError(QStringLiteral("Cannot create file \"%1\". %2").arg(fn, fFileStream.errorString()));
    fDeflater = std::make_unique<TDeflater>();
}

// Without a commit, QSaveFile removes its temporary file: the target stays.
TZorvFileSaveStream::~TZorvFileSaveStream() = default;

QString TZorvFileSaveStream::BackupFileName(const QString& fn)
{
    const qsizetype slash = fn.lastIndexOf(u'/');
    const qsizetype dot = fn.lastIndexOf(u'.');
    // dot <= slash covers both no dot at all (-1) and a dot only in a folder name: "a.b/data"
    // gives "a.b/data.~".
    if (dot <= slash)
        return fn + QStringLiteral(".~");
    return fn.left(dot) + QStringLiteral(".~") + fn.mid(dot + 1);
}

void TZorvFileSaveStream::Finish()
{
    if (fFinished)
        return;
    if (fFailed)
        throw EWriteError(QStringLiteral("Cannot save file \"%1\" after a failed write.").arg(fFileName));
    try {
        // The order matters: the backup must copy the old target before commit renames the new
        // file over it.
        Deflate(Z_FINISH);
        if (fBackup)
            MakeBackup();
        if (!fFileStream.commit())
            throw EWriteError(QStringLiteral("Cannot save file \"%1\". %2").arg(fFileName, fFileStream.errorString()));
    } catch (...) {
        // Marking the failure before rethrowing makes later Writes return 0 and another Finish
        // raise; the destructor then discards the temporary file.
        fFailed = true;
        throw;
    }
    fFinished = true;
}

qint64 TZorvFileSaveStream::Read(void*, qint64) { return 0; }

qint64 TZorvFileSaveStream::Write(const void* aBuffer, qint64 aCount)
{
    if (fFinished || fFailed || aCount <= 0)
        return 0;
    TDeflater& deflater = *fDeflater;
    const auto* from = static_cast<const Bytef*>(aBuffer);
    for (qint64 left = aCount; left > 0;) {
        // Deflates only when the buffer is full. With pending 65530, a 10-byte write copies 6
        // bytes, deflates the full 64 KB, then copies the other 4 to the start.
        const qint64 step = std::min(left, kBufferBytes - deflater.pending);
        std::memcpy(deflater.input.data() + deflater.pending, from, step);
        deflater.pending += step;
        from += step;
        left -= step;
        if (deflater.pending == kBufferBytes)
            Deflate(Z_NO_FLUSH);
    }
    fPosition += aCount;
    return aCount;
}

void TZorvFileSaveStream::SetPosition(qint64 aPosition)
{
    // Only a seek to the present position passes, as a no-op; any move raises.
    if (aPosition != fPosition)
        throw EZCompressionError(QStringLiteral("Invalid stream operation"));
}

// Compresses the pending input and writes whatever output zlib gives.
void TZorvFileSaveStream::Deflate(int aFlush)
{
    TDeflater& deflater = *fDeflater;
    z_stream& z = deflater.z;
    z.next_in = deflater.input.data();
    z.avail_in = static_cast<uInt>(deflater.pending);
    // deflate is called again while the output buffer comes back full, since zlib may hold more
    // output. When it leaves space, all pending input has been taken (and with Z_FINISH the stream
    // end written), so pending can be reset.
    do {
        z.next_out = deflater.output.data();
        z.avail_out = static_cast<uInt>(kBufferBytes);
        const int code = deflate(&z, aFlush);
        if (code == Z_STREAM_ERROR) {
            fFailed = true;
            throw EZCompressionError(QStringLiteral("Compression error: %1").arg(zlibMessage(z, code)));
        }
        const qint64 produced = kBufferBytes - z.avail_out;
        if (fFileStream.write(reinterpret_cast<const char*>(deflater.output.data()), produced) != produced) {
            fFailed = true;
            throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(fFileName, fFileStream.errorString()));
        }
    } while (z.avail_out == 0);
    deflater.pending = 0;
}

// Copies the file as it is now to the backup name, itself replaced
// atomically, so that either backup, old or new, is whole at every moment.
void TZorvFileSaveStream::MakeBackup() const
{
    if (!QFileInfo::exists(fFileName))
        return;
    const QString backupName = BackupFileName(fFileName);
    const auto fail = [&](const QFileDevice& aFile) {
        return EWriteError(QStringLiteral("Cannot make the backup file \"%1\". %2").arg(backupName, aFile.errorString()));
    };
    QFile source(fFileName);
    if (!source.open(QIODevice::ReadOnly))
        throw fail(source);
    // The backup is a QSaveFile too, so an old backup survives a copy that fails midway.
    QSaveFile backup(backupName);
    if (!backup.open(QIODevice::WriteOnly))
        throw fail(backup);
    std::vector<char> buffer(kBufferBytes);
    qint64 got;
    while ((got = source.read(buffer.data(), kBufferBytes)) > 0) {
        if (backup.write(buffer.data(), got) != got)
            throw fail(backup);
    }
    // read returns -1 on an error and 0 at the end; only the end may leave the loop quietly.
    if (got < 0)
        throw fail(source);
    if (!backup.commit())
        throw fail(backup);
}

TZorvFileLoadStream::TZorvFileLoadStream(const QString& fn)
    : TZorvFileLoadStream(std::make_unique<TFileStream>(fn, TFileStream::TFileMode::fmOpenRead))
{
}

// Members start in declaration order, so fFileStream already holds the moved stream when
// fSourceStart takes its position, which Restart later seeks back to.
TZorvFileLoadStream::TZorvFileLoadStream(std::unique_ptr<TStream> aStream)
    : fFileStream(std::move(aStream)), fInflater(std::make_unique<TInflater>()),
      fSourceStart(fFileStream->Position())
{
    fOutputStart = reinterpret_cast<const char*>(fInflater->output.data());
    fReadAt = fOutputStart;
    fReadEnd = fOutputStart;
}

TZorvFileLoadStream::~TZorvFileLoadStream() = default;

qint64 TZorvFileLoadStream::Read(void* aBuffer, qint64 aCount)
{
    return aCount > 0 ? Transfer(static_cast<char*>(aBuffer), aCount) : 0;
}

qint64 TZorvFileLoadStream::Write(const void*, qint64) { return 0; }

void TZorvFileLoadStream::CheckRunBytes(qint64 aBytes) const
{
    // With the 64 MB bound, >>20 gives 64 (MB) and >>21 gives 32, the count of two-byte characters
    // in that many bytes.
    if (aBytes > kMaxInflatedRunBytes) {
        RefuseBound(QStringLiteral("The compressed data holds a run of more than %1 MB (a text of more than %2 M "
                                   "characters), the most one may take.")
                        .arg(QString::number(kMaxInflatedRunBytes >> 20), QString::number(kMaxInflatedRunBytes >> 21)));
    }
}

void TZorvFileLoadStream::RefuseBound(const QString& aReason) const
{
    throw EZDecompressionError(aReason);
}

void TZorvFileLoadStream::SetPosition(qint64 aPosition)
{
    // Backward moves restart and skip forward: going from 100 to 40 restarts, then drops 40 bytes.
    // A target past the end stops short without raising.
    if (aPosition < Position())
        Restart();
    if (aPosition > Position())
        Transfer(nullptr, aPosition - Position());
}

qint64 TZorvFileLoadStream::Transfer(char* aBuffer, qint64 aCount)
{
    qint64 done = 0;
    while (done < aCount) {
        // The output is refilled only once the window is used up; a false FillOutput leaves done
        // short of aCount.
        if (fReadAt == fReadEnd && !FillOutput())
            break;
        const qint64 step = std::min(aCount - done, WindowBytes());
        if (aBuffer != nullptr)
            std::memcpy(aBuffer + done, fReadAt, step);
        fReadAt += step;
        done += step;
    }
    return done;
}

// Decompresses the next run of output; false when the data has ended (or the
// source ran out before the end, which readers see as a short read).
bool TZorvFileLoadStream::FillOutput()
{
    TInflater& inflater = *fInflater;
    z_stream& z = inflater.z;
    // Everything in the old buffer has been read when this runs, so all of it moves into
    // fOutputBase.
    fOutputBase += fReadEnd - fOutputStart;
    fReadAt = fOutputStart;
    fReadEnd = fOutputStart;
    z.next_out = inflater.output.data();
    z.avail_out = static_cast<uInt>(kBufferBytes);
    // Loops until inflate yields any output, so a run may be shorter than 64 KB. The source is
    // read only when its input is used up, and Z_BUF_ERROR, meaning no progress, lets the loop go
    // on.
    while (z.avail_out == kBufferBytes && !inflater.ended) {
        if (z.avail_in == 0) {
            const qint64 got = fFileStream->Read(inflater.input.data(), kBufferBytes);
            // A source with nothing left ends the run, and whatever was produced is still
            // returned.
            if (got <= 0)
                break;
            z.next_in = inflater.input.data();
            z.avail_in = static_cast<uInt>(got);
        }
        const int code = inflate(&z, Z_NO_FLUSH);
        if (code == Z_STREAM_END)
            inflater.ended = true;
        else if (code != Z_OK && code != Z_BUF_ERROR)
            throw EZDecompressionError(QStringLiteral("Decompression error: %1").arg(zlibMessage(z, code)));
    }
    const qint64 produced = kBufferBytes - z.avail_out;
    // The bound counts all output since the start and is checked before the new bytes become
    // readable.
    if (fOutputBase + produced > kMaxInflatedBytes) {
        RefuseBound(QStringLiteral("The compressed data inflates to more than %1 MB, the most it may hold.")
                        .arg(kMaxInflatedBytes >> 20));
    }
    fReadEnd = fOutputStart + produced;
    return fReadEnd > fReadAt;
}

void TZorvFileLoadStream::Restart()
{
    TInflater& inflater = *fInflater;
    // inflateReset keeps the allocated state; clearing avail_in drops buffered input, so the next
    // FillOutput reads from fSourceStart again.
    inflateReset(&inflater.z);
    inflater.z.avail_in = 0;
    inflater.ended = false;
    fFileStream->SetPosition(fSourceStart);
    fOutputBase = 0;
    fReadAt = fOutputStart;
    fReadEnd = fOutputStart;
}
