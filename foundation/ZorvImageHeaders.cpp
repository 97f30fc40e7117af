#include "foundation/ZorvImageHeaders.h"

#include <cstring>

namespace {

// The introducers of a GIF's frame and of the extensions before it.
constexpr uchar kGifFrame = 0x2c;
constexpr uchar kGifExtension = 0x21;

// JPEG markers: the end of the picture, the scan, and those without a
// segment (a stuffed 0xff in entropy-coded data, TEM, RST0-7 and SOI).
constexpr uchar kJpegEnd = 0xd9;
constexpr uchar kJpegScan = 0xda;

bool isJpegMarkerWithoutSegment(uchar aCode)
{
    return aCode == 0x00 || aCode == 0x01 || (aCode >= 0xd0 && aCode <= 0xd8);
}

}  // namespace

std::optional<QSize> ZorvGifDecodedSize(const QByteArray& aGif)
{
    const auto byte = [&aGif](qsizetype anAt) { return uchar(aGif[anAt]); };
    const auto word = [&byte](qsizetype anAt) { return int(byte(anAt)) | int(byte(anAt + 1)) << 8; };
    // Signature (6 bytes), screen width and height, flags, background, aspect.
    if (aGif.size() < 13)
        return std::nullopt;
    const QSize screen(word(6), word(8));
    if (!screen.isEmpty())
        return screen;
    qsizetype at = 13;
    if (byte(10) & 0x80)
        at += qsizetype(3) << ((byte(10) & 7) + 1);
    while (at < aGif.size() && byte(at) == kGifExtension) {
        // Introducer, label, then sub-blocks up to one of length 0.
        for (at += 2; at < aGif.size() && byte(at) != 0;)
            at += byte(at) + 1;
        ++at;
    }
    // The frame: introducer, left, top, width, height.
    if (at + 9 > aGif.size() || byte(at) != kGifFrame)
        return std::nullopt;
    return QSize(screen.width() > 0 ? screen.width() : word(at + 1) + word(at + 5),
                 screen.height() > 0 ? screen.height() : word(at + 3) + word(at + 7));
}

// Markers are found as the decoder finds them, between segments and in
// entropy-coded data alike: a 0xff, any fill bytes of 0xff, and a code.
qint64 ZorvJpegScanCount(const QByteArray& aJpeg)
{
    const auto* bytes = reinterpret_cast<const uchar*>(aJpeg.constData());
    const qsizetype size = aJpeg.size();
    qint64 scans = 0;
    for (qsizetype at = 2; at < size;) {
        const auto* mark = static_cast<const uchar*>(std::memchr(bytes + at, 0xff, size_t(size - at)));
        if (!mark)
            break;
        for (at = mark - bytes + 1; at < size && bytes[at] == 0xff;)
            ++at;
        if (at == size)
            break;
        const uchar code = bytes[at++];
        if (code == kJpegEnd)
            break;
        if (isJpegMarkerWithoutSegment(code))
            continue;
        if (code == kJpegScan)
            ++scans;
        // A segment's length counts its own two bytes.
        if (at + 2 > size)
            break;
        at += qsizetype(bytes[at]) << 8 | bytes[at + 1];
    }
    return scans;
}
