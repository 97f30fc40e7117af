// Translated-string records come from knowledge-base and runtime-module files:
// any bytes must load or raise a named exception, and a loaded string must
// write a record that loads back to the same record.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvStream.h"
#include "foundation/ZorvTranslatedText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void exercise(TZorvTranslatedString& s)
{
    for (const auto& translation : s.Translations()) {
        TZorvTranslatedText::fCurrentLangCode = translation.LangCode;
        if (s.Translated() != s.GetTranslation(translation.LangCode))
            std::abort();
    }
    TZorvTranslatedText::fCurrentLangCode.clear();
    for (qsizetype i = 0; i <= s.TranslationCount() + 1; ++i)
        s.GetTranslationByIndex(i);
    TZorvTranslatedString copy;
    copy.CopyFrom(s);
    if (copy.TranslationCount() != s.TranslationCount() || copy.Original() != s.Original())
        std::abort();
}

QByteArray recordOf(const TZorvTranslatedString& s)
{
    TMemoryStream stream;
    s.SaveToStream(stream);
    return stream.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize)));
    TZorvTranslatedString s;
    try {
        s.LoadFromStream(stream);
    } catch (const Exception&) {
        exercise(s);
        return 0;
    }
    exercise(s);
    const QByteArray record = recordOf(s);
    TMemoryStream saved(record);
    TZorvTranslatedString again;
    again.LoadFromStream(saved);
    if (recordOf(again) != record || saved.Position() != saved.Size())
        std::abort();
    return 0;
}
