/*
 * Decodes the text bytes of an RTF document to a QString: UTF-8 and Windows-1252 directly, and
 * other code pages through iconv converting to UTF-16LE. When iconv has no converter for the name,
 * the bytes fall back to Windows-1252. FromCharset turns a font's \fcharset number into the code
 * page that Decode is then given.
 */
#include "app/ui/rtf/uRtfCodePages.h"

#include "foundation/ZorvTextEncoding.h"

#include <cerrno>
#include <iconv.h>

namespace {

// iconv over one conversion; closed when done.
class TIconv {
public:
    // iconv_open reports failure as (iconv_t)-1, which is what IsOpen tests. On failure the
    // destructor closes nothing.
    explicit TIconv(const QByteArray& aFrom) : fHandle(iconv_open("UTF-16LE", aFrom.constData())) {}
    ~TIconv()
    {
        if (IsOpen())
            iconv_close(fHandle);
    }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    bool IsOpen() const { return fHandle != reinterpret_cast<iconv_t>(-1); }

    QString Convert(const QByteArray& aBytes)
    {
        QString text;
        char* in = const_cast<char*>(aBytes.constData());
        std::size_t inLeft = std::size_t(aBytes.size());
        while (inLeft > 0) {
            const std::size_t result = Step(&in, &inLeft, text);
            // Step returns something other than -1 once every input byte has been converted.
            if (result != std::size_t(-1))
                break;
            // E2BIG means only the output buffer filled; its contents were already appended, so
            // the loop goes on. For other errors, the call with null input returns the converter
            // to its initial state before the bad byte is stepped over.
            if (errno == E2BIG)
                continue;
            // An invalid or cut-off sequence: mark it and go on after its first byte.
            Step(nullptr, nullptr, text);
            text += QChar(QChar::ReplacementCharacter);
            ++in;
            --inLeft;
        }
        // Converters that wait for combining marks (Hebrew, Vietnamese) hold
        // the last character until they are told the input has ended.
        Step(nullptr, nullptr, text);
        return text;
    }

private:
    std::size_t Step(char** aIn, std::size_t* aInLeft, QString& aText)
    {
        // Output is taken in pieces of 1024 bytes, two bytes per UTF-16 unit.
        char buffer[1024];
        char* out = buffer;
        std::size_t outLeft = sizeof(buffer);
        const std::size_t result = iconv(fHandle, aIn, aInLeft, &out, &outLeft);
        // errno is saved around the QString append, whose allocation may change it, so Convert
        // still sees iconv's error.
        const int error = errno;
        aText += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), (out - buffer) / 2);
        errno = error;
        return result;
    }

    iconv_t fHandle;
};

}  // namespace

// Only the listed charsets map to a code page; 0 and any unlisted number give 0. For example, 204
// returns 1251.
int TRtfCodePages::FromCharset(int aCharset)
{
    switch (aCharset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    default: return 0;
    }
}

QString TRtfCodePages::Decode(int aCodePage, const QByteArray& aBytes)
{
    if (aBytes.isEmpty())
        return {};
    // 65001 is decoded as UTF-8 without going through iconv.
    if (aCodePage == 65001)
        return QString::fromUtf8(aBytes);
    if (aCodePage != cAnsi) {
        // Code page 10000 is opened by iconv's name MACINTOSH, and every other code page by CP and
        // its number, so 1251 opens CP1251. 1252 never reaches iconv.
        TIconv converter(aCodePage == 10000 ? QByteArray("MACINTOSH") : "CP" + QByteArray::number(aCodePage));
        if (converter.IsOpen())
            return converter.Convert(aBytes);
    }
    return TZorvTextEncoding::FromWindows1252(aBytes);
}
