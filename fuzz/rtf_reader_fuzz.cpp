// RTF documents come from the content: any bytes must read into a document
// or raise ERtfReadError, never crash, hang or leak.

#include "app/ui/rtf/uRtfReader.h"

#include <QTextDocument>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QTextDocument document;
    try {
        TRtfReader::Read(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)), document);
    } catch (const ERtfReadError&) {
        return 0;
    }
    document.toPlainText();
    return 0;
}
