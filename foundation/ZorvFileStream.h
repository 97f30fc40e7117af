#pragma once
// Whole files stored zlib-compressed (RFC 1950, level 9, 32 KB window, no
// header of our own).
//
// TZorvFileSaveStream compresses what is written into a temporary file beside
// the target. Finish() completes the zlib data, makes the backup copy where
// one was asked for ("name.~ext") and then renames the temporary file over the
// target, so the old file stays whole until the new one is complete; every
// failure raises. A save stream destroyed before Finish() discards its file:
// an unfinished save, such as one abandoned by an exception, never replaces
// the user's file.
//
// TZorvFileLoadStream decompresses a file, or a stream it is handed and then
// owns. Its size is unknown (-1). Data that is not zlib raises
// EZDecompressionError on the first read that meets it; data that ends early
// gives a short read, which the primitives raise as EReadError. A few bytes
// of deflated data can stand for gigabytes, and readers build objects of
// all they inflate: data that inflates past kMaxInflatedBytes, or holds a
// counted run (a text, a document, a picture) longer than
// kMaxInflatedRunBytes, is refused as it is met, through RefuseBound.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"

#include <QSaveFile>
#include <QString>
#include <memory>

// The compressor failed or was used as it cannot be (seeking).
class EZCompressionError : public Exception {
public:
    using Exception::Exception;
};

// The bytes being decompressed are not valid zlib data, or inflate past a
// bound of the load stream.
class EZDecompressionError : public Exception {
public:
    using Exception::Exception;
};

class TZorvFileSaveStream : public TStream {
public:
    // Raises EFOpenError when the temporary file cannot be created.
    TZorvFileSaveStream(const QString& fn, bool backup);
    ~TZorvFileSaveStream() override;

    // Completes the file and puts it in place; raises on any failure. Writes
    // after Finish() fail.
    void Finish();

    // data.abc -> data.~abc; a name without extension gets ".~" appended.
    static QString BackupFileName(const QString& fn);

    qint64 Read(void* aBuffer, qint64 aCount) override;
    qint64 Write(const void* aBuffer, qint64 aCount) override;
    // The count of bytes written so far, before compression.
    qint64 Position() const override { return fPosition; }
    // Only the current position can be set.
    void SetPosition(qint64 aPosition) override;
    qint64 Size() const override { return -1; }

private:
    struct TDeflater;

    void Deflate(int aFlush);
    void MakeBackup() const;

    QString fFileName;
    bool fBackup;
    QSaveFile fFileStream;
    std::unique_ptr<TDeflater> fDeflater;
    qint64 fPosition = 0;
    bool fFinished = false;
    bool fFailed = false;
};

class TZorvFileLoadStream : public TStream {
public:
    // Far above the largest knowledge base of 10^6 nodes (about 110 MB).
    static constexpr qint64 kMaxInflatedBytes = qint64(512) << 20;
    // A text of 32 M characters; as much as a picture the image readers take.
    static constexpr qint64 kMaxInflatedRunBytes = qint64(64) << 20;

    // Raises EFOpenError when the file cannot be opened.
    explicit TZorvFileLoadStream(const QString& fn);
    // Decompresses from the stream's current position; takes ownership.
    explicit TZorvFileLoadStream(std::unique_ptr<TStream> aStream);
    ~TZorvFileLoadStream() override;

    qint64 Read(void* aBuffer, qint64 aCount) override;
    qint64 Write(const void* aBuffer, qint64 aCount) override;
    // The count of decompressed bytes read so far.
    qint64 Position() const override { return fOutputBase + (fReadAt - fOutputStart); }
    // Forward by decompressing and dropping; backward by starting over.
    void SetPosition(qint64 aPosition) override;
    qint64 Size() const override { return -1; }

protected:
    void CheckRunBytes(qint64 aBytes) const override;
    // Raises EZDecompressionError with aReason; a reader that has an
    // exception of its own for bad files raises that instead.
    [[noreturn]] virtual void RefuseBound(const QString& aReason) const;

private:
    struct TInflater;

    // Moves up to aCount decompressed bytes to aBuffer (dropped when null).
    qint64 Transfer(char* aBuffer, qint64 aCount);
    bool FillOutput();
    void Restart();

    std::unique_ptr<TStream> fFileStream;
    std::unique_ptr<TInflater> fInflater;
    qint64 fSourceStart;
    // The decompressed output not yet read is the window; this many bytes
    // came before the start of the output buffer.
    const char* fOutputStart = nullptr;
    qint64 fOutputBase = 0;
};
