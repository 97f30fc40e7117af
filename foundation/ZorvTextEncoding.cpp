/*
 * Turns file and record bytes into text. A byte-order mark selects UTF-8, UTF-16LE or UTF-16BE.
 * Without a mark, bytes that decode as UTF-8 with no error are read as UTF-8, and all others as
 * Windows-1252, using a table for 0x80 to 0x9F. Writing always gives UTF-8.
 */
#include "foundation/ZorvTextEncoding.h"

#include <QStringDecoder>
#include <QtEndian>
#include <array>

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where Windows-1252 has no character.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString fromUtf16(const QByteArray& aBytes, bool aBigEndian)
{
    // Halving drops an odd trailing byte: 5 bytes give 2 code units.
    QString s(aBytes.size() / 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(s.data());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto* p = reinterpret_cast<const uchar*>(aBytes.constData() + 2 * i);
        out[i] = aBigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    return s;
}

}  // namespace

QByteArray TZorvTextEncoding::ToAnsi(const QString& s)
{
    return s.toUtf8();
}

QString TZorvTextEncoding::FromAnsi(const QByteArray& aBytes)
{
    return IsValidUtf8(aBytes) ? QString::fromUtf8(aBytes) : FromWindows1252(aBytes);
}

QString TZorvTextEncoding::FromWindows1252(const QByteArray& aBytes)
{
    QString s(aBytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < aBytes.size(); ++i) {
        const auto b = static_cast<uchar>(aBytes[i]);
        char16_t c = b;
        // Byte 0x85 looks up index 5. A 0 entry, and any byte outside 0x80-0x9F, keeps the byte's
        // own value as the code point.
        if (b >= 0x80 && b <= 0x9F && kHighControls[b - 0x80] != 0)
            c = kHighControls[b - 0x80];
        s[i] = QChar(c);
    }
    return s;
}

bool TZorvTextEncoding::IsValidUtf8(const QByteArray& aBytes)
{
    // Stateless: the array is decoded as one whole input, and nothing is held over for later
    // input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString ignored = decoder.decode(aBytes);
    return !decoder.hasError();
}

QString TZorvTextEncoding::DecodeText(const QByteArray& aBytes)
{
    // The marks are tested before FromAnsi, so a marked file is never decoded by guessing.
    if (aBytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(aBytes.mid(3));
    if (aBytes.startsWith("\xFF\xFE"))
        return fromUtf16(aBytes.mid(2), false);
    if (aBytes.startsWith("\xFE\xFF"))
        return fromUtf16(aBytes.mid(2), true);
    return FromAnsi(aBytes);
}
