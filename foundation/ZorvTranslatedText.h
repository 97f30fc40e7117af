#pragma once
// Multi-language values: a text (TZorvTranslatedString) or a titled RTF
// document (TZorvTranslatedRtfDocItem) with a default version and versions
// per language code, resolved against one process-wide current language.
//
// Ownership: a translated value owns its default object and every translation
// object; replacing or clearing one frees it. Translations are kept as a list
// of (language code, object) in list order: codes set through SetTranslation
// are lower-cased and the list is re-sorted, while GetTranslationDocItem
// appends as given, so every lookup is a linear scan. Language codes compare
// with Unicode case folding (TZorvTextCompare::UnicodeSame), without locale.
//
// Loading treats the bytes as hostile: it keeps the first translation of each
// code, the one a lookup finds, and a failed load raises and keeps what was
// read before the failure.

#include "foundation/ZorvTextCompare.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

class TStream;

// The root of every translated value: it holds the current language.
class TZorvTranslatedText {
public:
    // Set by the engine session; empty until a language is chosen.
    static QString fCurrentLangCode;

    virtual ~TZorvTranslatedText() = default;
    TZorvTranslatedText(const TZorvTranslatedText&) = delete;
    TZorvTranslatedText& operator=(const TZorvTranslatedText&) = delete;

    // Drops the translations; subclasses also reset the default.
    virtual void Clear() = 0;
    virtual qsizetype TranslationCount() const = 0;

protected:
    TZorvTranslatedText() = default;
};

template <typename T>
struct TZorvTranslation {
    QString LangCode;
    std::unique_ptr<T> Object;
};

// A default object of type T and its translations.
template <typename T>
class TZorvTranslatedTextOf : public TZorvTranslatedText {
public:
    void Clear() override { fTranslations.reset(); }
    qsizetype TranslationCount() const override { return static_cast<qsizetype>(Translations().size()); }
    const std::vector<TZorvTranslation<T>>& Translations() const
    {
        static const std::vector<TZorvTranslation<T>> none;
        return fTranslations ? *fTranslations : none;
    }

    // The translation for aLang; the default when aLang is empty or unknown.
    const T& GetTranslation(QStringView aLang) const
    {
        const qsizetype i = IndexOf(aLang);
        return i < 0 ? fDefault : *Translations()[i].Object;
    }

    // Empty aLang replaces the default; otherwise adds or replaces the
    // translation under the lower-cased code. aObject must not be null.
    void SetTranslation(const QString& aLang, std::unique_ptr<T> aObject)
    {
        if (aLang.isEmpty()) {
            fDefault = std::move(*aObject);
            return;
        }
        const qsizetype i = IndexOf(aLang);
        if (i >= 0)
            (*fTranslations)[i].Object = std::move(aObject);
        else
            EditTranslations().push_back({aLang.toLower(), std::move(aObject)});
        SortTranslations();
    }

    const T& GetTranslated() const { return GetTranslation(fCurrentLangCode); }

    // Exchanges the default and the translations with anOther.
    void Swap(TZorvTranslatedTextOf& anOther) noexcept
    {
        std::swap(fDefault, anOther.fDefault);
        fTranslations.swap(anOther.fTranslations);
    }

protected:
    TZorvTranslatedTextOf() = default;

    qsizetype IndexOf(QStringView aLang) const
    {
        if (aLang.isEmpty())
            return -1;
        const auto& translations = Translations();
        for (std::size_t i = 0; i < translations.size(); ++i) {
            if (TZorvTextCompare::UnicodeSame(translations[i].LangCode, aLang))
                return static_cast<qsizetype>(i);
        }
        return -1;
    }

    void SortTranslations()
    {
        if (!fTranslations)
            return;
        std::stable_sort(fTranslations->begin(), fTranslations->end(),
                         [](const TZorvTranslation<T>& a, const TZorvTranslation<T>& b) {
                             return TZorvTextCompare::UnicodeCompare(a.LangCode, b.LangCode) < 0;
                         });
    }

    // A translation read from a stream, added in the order read. Lookups find
    // only the first translation of a code, so whenever the list is full
    // (past a few) the later repeats of a code are dropped before it grows:
    // a stream of one code over and over costs no memory for each repeat.
    void AddRead(QString aLang, std::unique_ptr<T> aObject)
    {
        constexpr std::size_t kKeptAsRead = 64;
        auto& translations = EditTranslations();
        if (translations.size() >= kKeptAsRead && translations.size() == translations.capacity())
            DropRepeatedCodes();
        translations.push_back({std::move(aLang), std::move(aObject)});
    }

    // Drops each translation whose code an earlier one has; the others keep
    // their order.
    void DropRepeatedCodes()
    {
        if (!fTranslations)
            return;
        auto& translations = *fTranslations;
        std::vector<std::size_t> byCode(translations.size());
        std::iota(byCode.begin(), byCode.end(), std::size_t{0});
        std::stable_sort(byCode.begin(), byCode.end(), [&translations](std::size_t a, std::size_t b) {
            return TZorvTextCompare::UnicodeCompare(translations[a].LangCode, translations[b].LangCode) < 0;
        });
        std::vector<bool> repeated(translations.size());
        for (std::size_t i = 1; i < byCode.size(); ++i)
            repeated[byCode[i]] =
                TZorvTextCompare::UnicodeSame(translations[byCode[i]].LangCode, translations[byCode[i - 1]].LangCode);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < translations.size(); ++i) {
            if (repeated[i])
                continue;
            if (kept != i)
                translations[kept] = std::move(translations[i]);
            ++kept;
        }
        translations.erase(translations.begin() + static_cast<std::ptrdiff_t>(kept), translations.end());
    }

    // Held in place: most values have no translations, and a default of its
    // own would cost an allocation for each.
    T fDefault;
    std::vector<TZorvTranslation<T>>& EditTranslations()
    {
        if (!fTranslations)
            fTranslations = std::make_unique<std::vector<TZorvTranslation<T>>>();
        return *fTranslations;
    }

    // Made on the first translation.
    std::unique_ptr<std::vector<TZorvTranslation<T>>> fTranslations;
};

// The default and each translation of a TZorvTranslatedString.
struct TZorvStringHolder {
    QString s;
};

class TZorvTranslatedString : public TZorvTranslatedTextOf<TZorvStringHolder> {
public:
    TZorvTranslatedString() = default;

    const QString& Original() const { return fDefault.s; }
    void SetOriginal(const QString& s) { fDefault.s = s; }
    // The text in the current language; allocates nothing.
    const QString& Translated() const { return GetTranslated().s; }

    const QString& GetTranslation(QStringView aLang) const;
    void SetTranslation(const QString& aLang, const QString& s);
    // 1 to TranslationCount: the i-th translation in list order; else the default.
    const QString& GetTranslationByIndex(qsizetype i) const;

    // Drops the translations and empties the default text.
    void Clear() override;

    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);
    // A deep copy through the stream record.
    void CopyFrom(const TZorvTranslatedString& aSource);
};

// A titled document: a plain text and the RTF bytes as stored.
class TZorvRtfDocItem {
public:
    const QString& Title() const { return fTitle; }
    void SetTitle(const QString& aTitle) { fTitle = aTitle; }
    const QString& Text() const { return fText; }
    void SetText(const QString& aText) { fText = aText; }
    const QByteArray& Rtf() const { return fRTF; }
    void SetRtf(const QByteArray& aRtf) { fRTF = aRtf; }
    // The RTF bytes decoded as UTF-8.
    QString RtfText() const { return QString::fromUtf8(fRTF); }
    qsizetype RtfLength() const { return fRTF.size(); }

    // aLength < 0: the whole stream from its first byte (the stream must know
    // its size); then a length of 0 or less empties the RTF.
    void LoadRtfFromStream(TStream& aStream, qint32 aLength);
    void SaveRtfToStream(TStream& aStream) const;
    // UTF-16LE units, no count, no byte-order mark.
    void SaveTextToStream(TStream& aStream) const;

    void LoadFromStream(TStream& aStream);
    void SaveToStream(TStream& aStream) const;

    void LoadRtfFromFile(const QString& aFileName);
    void SaveRtfToFile(const QString& aFileName) const;
    // The text as lines ending CR LF, in the ANSI code page (UTF-8).
    void SaveTextToFile(const QString& aFileName) const;

private:
    QString fTitle;
    QString fText;
    QByteArray fRTF;
};

enum TZorvDocVisibility : qint32 {
    doc_visibility_public = 0,
    doc_visibility_development = 1,
    doc_visibility_private = 2,
};

class TZorvTranslatedRtfDocItem : public TZorvTranslatedTextOf<TZorvRtfDocItem> {
public:
    TZorvTranslatedRtfDocItem() = default;

    // The document's visibility, a TZorvDocVisibility.
    qint32 Flags() const { return fFlags; }
    void SetFlags(qint32 aFlags) { fFlags = aFlags; }
    // The default document's title.
    const QString& Key() const { return fDefault.Title(); }
    void SetKey(const QString& aKey) { fDefault.SetTitle(aKey); }

    const TZorvRtfDocItem& Original() const { return fDefault; }
    TZorvRtfDocItem& Original() { return fDefault; }
    const TZorvRtfDocItem& Translated() const { return GetTranslated(); }

    // The document for aLang, added empty under aLang as given (appended, not
    // sorted) when there is none; the default for an empty aLang.
    TZorvRtfDocItem& GetTranslationDocItem(const QString& aLang);

    // Drops the translations and starts a new empty default; Flags stay.
    void Clear() override;

    void SaveToStream(TStream& aStream) const;
    void LoadFromStream(TStream& aStream);

private:
    void LoadLegacyForm(TStream& aStream, const QString& aTitle);
    void LoadCurrentForm(TStream& aStream);

    qint32 fFlags = doc_visibility_public;
};
