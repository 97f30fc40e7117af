#pragma once
// The knowledge base's texts in every language, read from kb/<lang>.ini:
// en.ini holds the original texts, every other file one translation. Each
// section is a topic's name (or "knowledge base", or "choices" for the words
// every yes/no question shares); its keys are display, hint, units, doc.title,
// doc.text, choice.<key> and hint.<key>. A translation must hold every key the
// original holds, so no visible text of the knowledge base stays untranslated.

#include <QHash>
#include <QString>
#include <QStringList>

class TZorvTranslatedString;

class TKbTexts {
public:
    // Raises EDemoContentError for a missing original, an unreadable file or
    // a translation that lacks a key of the original.
    explicit TKbTexts(const QString& aFolder);

    // The translation languages, sorted.
    QStringList Languages() const { return fTranslations.keys(); }
    // The sections of the original, sorted.
    QStringList Sections() const;
    bool Has(const QString& aSection, const QString& aKey) const;
    // Raises EDemoContentError when the original lacks the key.
    QString Original(const QString& aSection, const QString& aKey) const;
    QString Translation(const QString& aLang, const QString& aSection, const QString& aKey) const;
    // Sets the original text and every translation of aSection/aKey.
    void Translate(TZorvTranslatedString& aText, const QString& aSection, const QString& aKey) const;

private:
    using TSections = QHash<QString, QHash<QString, QString>>;
    static TSections Read(const QString& aFileName);
    void CheckComplete(const QString& aLang) const;

    QString fFolder;
    TSections fOriginal;
    QHash<QString, TSections> fTranslations;
};
