// Tag databases come from runtime-module files. The first byte picks the
// kind (even: texts, odd: images); any further bytes must load or raise a
// named exception, every lookup must answer, and what loaded must write a
// record that loads back and writes the same bytes again.

#include "foundation/ZorvExceptions.h"
#include "foundation/ZorvGenericLists.h"
#include "foundation/ZorvRuntimeDatabase.h"
#include "foundation/ZorvStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<TZorvTagDatabase> newDatabase(bool aImages)
{
    if (aImages)
        return std::make_unique<TZorvImageTagDatabase>();
    return std::make_unique<TZorvTextTagDatabase>();
}

void decode(const TZorvTagInfo& aTag, bool aImages)
{
    if (!aImages)
        return;
    try {
        static_cast<const TZorvImageTagInfo&>(aTag).AsBitmap();
    } catch (const Exception&) {
    }
}

// Every stored name is found where it is stored.
void exercise(const TZorvTagDatabase& aDb, bool aImages)
{
    TZorvTagSourceType source;
    QStringList names;
    aDb.FillTagNameList(names);
    for (const QString& name : names) {
        decode(aDb.GetDefaultTag(name, source), aImages);
        if (source != stDefault)
            std::abort();
    }
    QStringList languages;
    aDb.FillLanguageList(languages);
    for (const QString& lang : languages) {
        aDb.FillTagNameList(names, lang);
        for (const QString& name : names) {
            decode(aDb.GetTag(name, lang, source), aImages);
            if (source != (lang.isEmpty() ? stDefaultLangOverride : stOverride))
                std::abort();
        }
    }
    aDb.Status();
    int iList = -1, iTag = 0, pos = -1;
    for (int matches = 0; matches < 1000 && aDb.FindNext(QStringLiteral("a"), iList, iTag, pos); ++matches)
        ++pos;
    if (!aImages) {
        TZorvStringListList rows(true);
        static_cast<const TZorvTextTagDatabase&>(aDb).CollectText(rows, languages);
    }
}

QByteArray recordOf(TZorvTagDatabase& aDb)
{
    TMemoryStream stream;
    aDb.SaveToStream(stream);
    return stream.Data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize == 0)
        return 0;
    const bool images = aData[0] % 2 == 1;
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(aData) + 1, static_cast<qsizetype>(aSize) - 1));
    const std::unique_ptr<TZorvTagDatabase> db = newDatabase(images);
    try {
        db->LoadFromStream(stream);
    } catch (const Exception&) {
    }
    exercise(*db, images);

    QByteArray record;
    try {
        record = recordOf(*db);
    } catch (const Exception&) {
        return 0;  // a legacy picture that does not decode cannot be converted
    }
    const std::unique_ptr<TZorvTagDatabase> again = newDatabase(images);
    TMemoryStream saved(record);
    again->LoadFromStream(saved);
    if (saved.Position() != saved.Size() || recordOf(*again) != record || again->Status() != db->Status())
        std::abort();
    return 0;
}
