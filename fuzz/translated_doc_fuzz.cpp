// Translated-document records, current and legacy form, come from
// knowledge-base files: any bytes must load or raise a named exception, and a
// loaded document must write a record that loads back to the same record.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTranslatedText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void exercise(TZorvTranslatedRtfDocItem& aDoc)
{
    for (const auto& translation : aDoc.Translations()) {
        TZorvTranslatedText::fCurrentLangCode = translation.LangCode;
        if (&aDoc.Translated() != &aDoc.GetTranslation(translation.LangCode))
            std::abort();
        aDoc.Translated().RtfText();
    }
    TZorvTranslatedText::fCurrentLangCode.clear();
    TMemoryStream text;
    aDoc.Translated().SaveTextToStream(text);
    if (text.Size() != 2 * aDoc.Original().Text().size())
        std::abort();
}

QByteArray recordOf(const TZorvTranslatedRtfDocItem& aDoc)
{
    TMemoryStream stream;
    aDoc.SaveToStream(stream);
    return stream.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    TZorvTranslatedRtfDocItem doc;
    try {
        doc.LoadFromStream(stream);
    } catch (const Exception&) {
        exercise(doc);
        return 0;
    }
    exercise(doc);
    const QByteArray record = recordOf(doc);
    TMemoryStream saved(record);
    TZorvTranslatedRtfDocItem again;
    again.LoadFromStream(saved);
    if (recordOf(again) != record || again.Flags() != doc.Flags() || saved.Position() != saved.Size())
        std::abort();
    return 0;
}
