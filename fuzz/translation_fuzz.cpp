// Translations of the program's texts come from the content's table dklangs:
// any bytes must read or raise a named exception, and every text read is
// under a key that is neither empty nor padded.

#include "app/KvLanguagePack.h"
#include "foundation/ZorvStringUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray bytes(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
    try {
        const TKvTranslation translation = TKvTranslation::FromStream(bytes);
        for (auto text = translation.Texts.cbegin(); text != translation.Texts.cend(); ++text) {
            if (text.key().isEmpty() || TZorvStringUtils::Trim(text.key()) != text.key())
                std::abort();
        }
    } catch (const Exception&) {
    }
    return 0;
}
