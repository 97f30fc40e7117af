#pragma once
// The table of translated program texts: per language code, a key-to-text
// table filled from the content's language data at start-up, and one current
// program language. Runtime messages are keys such as "strHome" or
// "msgCouldNotConnectToDb", resolved here.
//
// Process-wide state: set up by RegisterLanguage / SetLanguage and emptied by
// Reset at exit. Language codes compare with Unicode case folding; keys match
// exactly.

#include "foundation/ZorvFormat.h"

#include <QHash>
#include <QString>
#include <vector>

class t {
public:
    // The key's text in the current language; the key itself when the
    // language has no text for it, so a missing text shows what is missing.
    static QString GetTranslation(const QString& aKey);
    // That text formatted with the arguments (TZorvFormat::Format).
    static QString FormattedTranslation(const QString& aKey, const std::vector<TFormatArg>& aArgs);

    // Adds a language's texts, or replaces them when the code is known.
    static void RegisterLanguage(const QString& aLangCode, const QHash<QString, QString>& aTexts);
    // The current language; a code not registered leaves every key untranslated.
    static void SetLanguage(const QString& aLangCode);
    static const QString& Language();
    static void Reset();
};
