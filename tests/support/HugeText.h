#pragma once
// A compressed file whose one text is huge, for the tests and the reader
// benchmark of the readers of compressed files: a few hundred kB that
// inflate to hundreds of MB.

#include <QByteArray>
#include <QString>

// Writes aPlain, an uncompressed stream that stores aMarker once as a
// String, through the compressed file's own writer as aFileName, with
// aMarker standing for aLength NUL characters. The file is written a chunk
// at a time, so that making it holds no more memory than the file.
void WriteWithHugeText(const QString& aFileName, const QByteArray& aPlain, const QString& aMarker, qint64 aLength);
