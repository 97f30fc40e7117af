#pragma once
// The language of the program's own texts before the user's database is
// open: that of a message about the database itself, or about a copy of the
// program that is open already. It is the language the user chose last when
// their database can be read, else the content's default language
// ("dklang.default").

#include "app/KvLanguagePack.h"

#include <QString>
#include <optional>

class TKvStartLanguage {
public:
    TKvStartLanguage() = delete;

    // Registers the content's translations and makes that language the
    // current one of the program's texts. Nothing when the content cannot be
    // read or has no translation of it: the texts stay as designed.
    static std::optional<TKvInstalledLanguage> Apply(const QString& aContentFileName, const QString& aUserDbFileName);
};
