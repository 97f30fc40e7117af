#pragma once
// Text encodings of files and records. "The system's ANSI code page" is
// Windows-1252 here, so records and text files written by the system on
// Windows read back the same.

#include <QByteArray>
#include <QString>

class TZorvTextEncoding {
public:
    // Windows-1252; characters it lacks become '?'.
    static QByteArray ToAnsi(const QString& s);
    static QString FromAnsi(const QByteArray& aBytes);

    // A text file's bytes: the byte-order mark first (UTF-8, UTF-16LE or
    // UTF-16BE), else UTF-8 when the bytes are valid UTF-8, else ANSI.
    static QString DecodeText(const QByteArray& aBytes);

    static bool IsValidUtf8(const QByteArray& aBytes);
};
