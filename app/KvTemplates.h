#pragma once
// Template expansion: every "<$key />" tag of a text is replaced by a text,
// an app setting, a user setting or a computed value, read through a
// TKvTemplateSource (the application object, or a stand-in in tests).
//
//   user.<id>           the user setting
//   app.<id>            the app setting
//   calc.<form>[.suffix] one of the two above, or font_size_percent, date or
//                       now, converted by aslocalized, aslocalizeddate,
//                       aslocalizeddatetime or aspercent
//   anything else       the content's text of that id, itself expanded
//
// Values from the content are scanned again, so tags inside them expand too.
// Values from user settings were typed by the user or written by a server:
// they are inserted HTML-escaped and never scanned again, so they can neither
// run a link command nor pull in other settings. Re-expansion is bounded:
// a tag nested more than kMaxDepth values deep, a tag beyond kMaxExpansions
// per call, or a value that would grow the text beyond kMaxLength expands to
// the empty text, and the call logs it once.

#include <QString>
#include <QtGlobal>

class TKvTemplateSource {
public:
    virtual ~TKvTemplateSource() = default;
    virtual QString UserSetting(const QString& anId) = 0;
    virtual QString AppSetting(const QString& anId) = 0;
    // The content's text of that id in the current language, unexpanded.
    virtual QString StoredText(const QString& anId) = 0;
    virtual void Log(const QString& anEvent, const QString& aMessage) = 0;
};

class TKvTemplateExpander {
public:
    static constexpr int kMaxDepth = 16;
    static constexpr int kMaxExpansions = 10000;
    static constexpr qsizetype kMaxLength = 16 * 1024 * 1024;

    explicit TKvTemplateExpander(TKvTemplateSource& aSource) : fSource(aSource) {}

    // Raises EConvertError when font_size_percent meets a factor that is no number.
    QString Parse(const QString& s);

private:
    struct TValue {
        QString text;
        bool fromUser = false;
    };

    QString Expand(const QString& s, int aDepth);
    TValue Value(const QString& aKey, int aDepth);
    QString Computed(const QString& aKey, const QString& aConversion);
    QString Converted(const QString& aValue, const QString& aConversion);
    // Whether a tag aDepth values deep may be expanded, and a text may grow
    // to aLength; either bound, once reached, is logged once per call.
    bool MayExpand(int aDepth, const QString& aKey);
    bool MayGrowTo(qsizetype aLength, const QString& aKey);
    void Bounded(const QString& aKey);

    TKvTemplateSource& fSource;
    int fExpansions = 0;
    bool fBoundLogged = false;
};
