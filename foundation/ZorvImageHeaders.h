#pragma once
// What Qt's codecs do not tell of a picture before they decode it, read from
// the picture's bytes: the size a GIF decodes to, and the scans of a JPEG.
// Each walks the bytes once and trusts none of them.

#include <QByteArray>
#include <QSize>
#include <optional>

// The size Qt decodes a GIF to: its logical screen, where Qt reports the
// first frame's size. A side of the screen that is 0 takes the first
// frame's extent on it. None when the bytes end before that is known.
std::optional<QSize> ZorvGifDecodedSize(const QByteArray& aGif);

// The scans of a JPEG up to its end marker, as its decoder meets them.
qint64 ZorvJpegScanCount(const QByteArray& aJpeg);
