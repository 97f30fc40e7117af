#pragma once
// Text encodings of files and records. "The system's ANSI code page" is the
// locale's charset here, UTF-8: text is written as UTF-8, and bytes that are
// not valid UTF-8 (files and records written on Windows) read as
// Windows-1252.

#include <QByteArray>
#include <QString>

class TZorvTextEncoding {
public:
    static QByteArray ToAnsi(const QString& s);
    // UTF-8 when the bytes are valid UTF-8, else Windows-1252.
    static QString FromAnsi(const QByteArray& aBytes);

    // A text file's bytes: the byte-order mark first (UTF-8, UTF-16LE or
    // UTF-16BE), else as FromAnsi.
    static QString DecodeText(const QByteArray& aBytes);

    static bool IsValidUtf8(const QByteArray& aBytes);
    static QString FromWindows1252(const QByteArray& aBytes);
};
