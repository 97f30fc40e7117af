#pragma once
// GIF and JPEG files for the tests and benchmarks of pictures, written byte
// by byte, so that each field a reader might trust is the caller's choice:
// - a GIF whose logical screen and first frame are sized apart;
// - a progressive JPEG of one colour with as many scans as asked, each of a
//   few bytes however large the picture.
// Header-only, as PngBytes.h.

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QtGlobal>

namespace PictureBytesDetail {

inline void appendWord(QByteArray& aBytes, int aValue, bool aBigEndian)
{
    const char low = char(aValue & 0xff);
    const char high = char((aValue >> 8) & 0xff);
    aBytes += aBigEndian ? high : low;
    aBytes += aBigEndian ? low : high;
}

// The entropy-coded bits of one JPEG scan: the first bit in the highest,
// every 0xff byte followed by a stuffed 0, the last byte filled with ones.
class TJpegBits {
public:
    void Put(quint32 aCode, int aLength)
    {
        for (int i = aLength - 1; i >= 0; --i) {
            fByte = quint8(fByte << 1 | ((aCode >> i) & 1));
            if (++fCount == 8)
                Flush();
        }
    }
    QByteArray Finish()
    {
        while (fCount != 0)
            Put(1, 1);
        return fBytes;
    }

private:
    void Flush()
    {
        fBytes += char(fByte);
        if (fByte == 0xff)
            fBytes += '\0';
        fByte = 0;
        fCount = 0;
    }

    QByteArray fBytes;
    quint8 fByte = 0;
    int fCount = 0;
};

inline void appendSegment(QByteArray& aJpeg, quint8 aMarker, const QByteArray& aData)
{
    aJpeg += char(0xff);
    aJpeg += char(aMarker);
    appendWord(aJpeg, int(aData.size()) + 2, true);
    aJpeg += aData;
}

}  // namespace PictureBytesDetail

// A GIF of two colours whose logical screen is aScreen and whose one frame
// fills aFrame with the first colour. Its codes are three bits wide: a clear
// code before every second pixel keeps the decoder's table from growing.
inline QByteArray GifBytes(const QSize& aScreen, const QRect& aFrame)
{
    using PictureBytesDetail::appendWord;
    QByteArray gif("GIF89a");
    appendWord(gif, aScreen.width(), false);
    appendWord(gif, aScreen.height(), false);
    gif += char(0x80);  // a global table of two colours
    gif += QByteArray(2, '\0');
    gif += QByteArray("\x20\x80\x20\xff\xff\xff", 6);
    gif += ',';
    appendWord(gif, aFrame.x(), false);
    appendWord(gif, aFrame.y(), false);
    appendWord(gif, aFrame.width(), false);
    appendWord(gif, aFrame.height(), false);
    gif += '\0';
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 aCode) {
        bits |= aCode << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            codes += char(bits & 0xff);
    };
    const qint64 pixels = qint64(aFrame.width()) * aFrame.height();
    for (qint64 i = 0; i < pixels; ++i) {
        if (i % 2 == 0)
            put(4);
        put(0);
    }
    put(5);
    if (count > 0)
        codes += char(bits & 0xff);
    gif += char(2);  // the minimum code size
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const QByteArray block = codes.mid(i, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += '\0';
    gif += ';';
    return gif;
}

// A progressive JPEG of aSize pixels of one colour, of aComponents (1 grey,
// 3 colour, 4 inks) at full resolution: a scan of the DC coefficients of
// all of them, then aScans - 1 scans of the first component's AC
// coefficients, each an end-of-band run over all its blocks.
inline QByteArray ProgressiveJpegBytes(const QSize& aSize, int aComponents, int aScans)
{
    using namespace PictureBytesDetail;
    QByteArray jpeg("\xff\xd8", 2);
    appendSegment(jpeg, 0xdb, '\0' + QByteArray(64, '\1'));
    QByteArray frame(1, char(8));
    appendWord(frame, aSize.height(), true);
    appendWord(frame, aSize.width(), true);
    frame += char(aComponents);
    for (int c = 1; c <= aComponents; ++c)
        frame += QByteArray(1, char(c)) + char(0x11) + '\0';
    appendSegment(jpeg, 0xc2, frame);
    // DC: one code, "0", for a difference of none. AC: the end-of-band runs
    // of 2^r to 2^(r+1) - 1 blocks, r = 0..14, codes of four bits.
    QByteArray tables("\x00\x01", 2);
    tables += QByteArray(16, '\0');
    tables += QByteArray("\x10\x00\x00\x00\x0f", 5) + QByteArray(12, '\0');
    for (int r = 0; r <= 14; ++r)
        tables += char(r << 4);
    appendSegment(jpeg, 0xc4, tables);
    const qint64 blocks = qint64((aSize.width() + 7) / 8) * ((aSize.height() + 7) / 8);

    QByteArray dcScan(1, char(aComponents));
    for (int c = 1; c <= aComponents; ++c)
        dcScan += QByteArray(1, char(c)) + '\0';
    dcScan += QByteArray(3, '\0');
    appendSegment(jpeg, 0xda, dcScan);
    TJpegBits dc;
    for (qint64 i = 0; i < blocks * aComponents; ++i)
        dc.Put(0, 1);
    jpeg += dc.Finish();

    TJpegBits ac;
    for (qint64 left = blocks; left > 0;) {
        const qint64 run = qMin<qint64>(left, 32767);
        int r = 0;
        while ((qint64(2) << r) <= run)
            ++r;
        ac.Put(quint32(r), 4);
        ac.Put(quint32(run - (qint64(1) << r)), r);
        left -= run;
    }
    QByteArray scan;
    appendSegment(scan, 0xda, QByteArray("\x01\x01\x00\x01\x3f\x00", 6));
    scan += ac.Finish();
    for (int i = 1; i < aScans; ++i)
        jpeg += scan;
    jpeg += QByteArray("\xff\xd9", 2);
    return jpeg;
}
