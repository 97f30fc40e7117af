/*
 * Builds format settings from a QLocale and keeps one process-wide user copy. ForLocale reads the
 * separators from the locale, then renders plus and minus one as currency and looks the results up
 * in fixed tables of forms, storing each form's index. CurrencyForm and NegativeCurrencyForm turn
 * stored indices back into forms. Until InitUser or SetUser runs, User returns default-constructed
 * settings.
 */
#include "foundation/ZorvFormatSettings.h"

#include <array>

namespace {

TFormatSettings gUserSettings;

// In each form "$" stands for the currency symbol, "1" for the amount and a space for the blank
// between them.
constexpr std::array<QStringView, 4> kCurrencyForms = {u"$1", u"1$", u"$ 1", u"1 $"};
constexpr std::array<QStringView, 16> kNegativeCurrencyForms = {
    u"($1)", u"-$1", u"$-1",  u"$1-",  u"(1$)", u"-1$",  u"1-$",   u"1$-",
    u"-1 $", u"-$ 1", u"1 $-", u"$ 1-", u"$ -1", u"1- $", u"($ 1)", u"(1 $)"};

// The first character of a date or time pattern that is no pattern letter.
QChar separatorIn(const QString& aPattern, QChar aFallback)
{
    for (QChar c : aPattern) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c;
    }
    return aFallback;
}

// The locale's amount of one with the symbol "$", in the terms of the form
// tables: its own digit and sign made "1" and "-", any blank one blank,
// direction marks dropped; decimals are left out.
QString currencyShape(const QLocale& aLocale, double anAmount)
{
    const QString text = aLocale.toCurrencyString(anAmount, QStringLiteral("$"), 0);
    const QString one = aLocale.toString(1);
    const QString minus = aLocale.negativeSign();
    QString shape;
    for (qsizetype at = 0; at < text.size();) {
        // The digit is matched as the locale's own text for one, so locales with other digit
        // systems still map to "1".
        if (text.mid(at).startsWith(one)) {
            shape += u'1';
            at += one.size();
        } else if (!minus.isEmpty() && text.mid(at).startsWith(minus)) {
            shape += u'-';
            at += minus.size();
        } else {
            const QChar c = text[at++];
            // Any blank, such as a no-break space, becomes a plain space: a locale printing "$", a
            // no-break space and "1" gives "$ 1", form 2.
            if (c.isSpace())
                shape += u' ';
            else if (c.category() != QChar::Other_Format)
                shape += c;
        }
    }
    return shape;
}

template <std::size_t N>
int formIndex(const std::array<QStringView, N>& aForms, const QString& aShape)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (aForms[i] == aShape)
            return static_cast<int>(i);
    }
    return -1;
}

int currencyDecimals(const QLocale& aLocale)
{
    const QString text = aLocale.toCurrencyString(1.0, QStringLiteral("$"));
    // Counts digits after the locale's decimal point in its rendering of one: "$1.00" gives 2, and
    // no decimal point gives 0.
    const qsizetype point = text.indexOf(aLocale.decimalPoint());
    if (point < 0)
        return 0;
    int decimals = 0;
    for (qsizetype at = point + aLocale.decimalPoint().size(); at < text.size() && text[at].isDigit(); ++at)
        ++decimals;
    return decimals;
}

}  // namespace

TFormatSettings TFormatSettings::ForLocale(const QLocale& aLocale)
{
    TFormatSettings settings;
    settings.DecimalSeparator = aLocale.decimalPoint().at(0);
    const QString group = aLocale.groupSeparator();
    settings.ThousandSeparator = group.isEmpty() ? QChar(u' ') : group.at(0);
    // With "," as the decimal separator the list separator becomes ";", so list items and decimals
    // stay apart.
    settings.ListSeparator = settings.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    settings.DateSeparator = separatorIn(aLocale.dateFormat(QLocale::ShortFormat), u'/');
    settings.TimeSeparator = separatorIn(aLocale.timeFormat(QLocale::ShortFormat), u':');

    const QString symbol = aLocale.currencySymbol(QLocale::CurrencySymbol);
    // An empty locale symbol keeps the default CurrencyString; likewise a shape not found in a
    // table keeps that field's default.
    if (!symbol.isEmpty())
        settings.CurrencyString = symbol;
    settings.CurrencyDecimals = static_cast<quint8>(currencyDecimals(aLocale));
    const int positive = formIndex(kCurrencyForms, currencyShape(aLocale, 1));
    if (positive >= 0)
        settings.CurrencyFormat = static_cast<quint8>(positive);
    const int negative = formIndex(kNegativeCurrencyForms, currencyShape(aLocale, -1));
    // A locale whose negative form has no number here signs the positive one.
    constexpr std::array<quint8, 4> kSigned = {1, 5, 9, 8};
    // kSigned maps each positive form to its leading-minus negative form: "$1" to "-$1" (1), "1$"
    // to "-1$" (5), "$ 1" to "-$ 1" (9), "1 $" to "-1 $" (8).
    settings.NegCurrFormat = negative >= 0 ? static_cast<quint8>(negative) : kSigned[settings.CurrencyFormat];
    return settings;
}

const TFormatSettings& TFormatSettings::EnUS()
{
    static const TFormatSettings settings;
    return settings;
}

const TFormatSettings& TFormatSettings::User()
{
    return gUserSettings;
}

void TFormatSettings::SetUser(const TFormatSettings& aSettings)
{
    gUserSettings = aSettings;
}

void TFormatSettings::InitUser()
{
    SetUser(ForLocale(QLocale::system()));
}

QStringView TFormatSettings::CurrencyForm(quint8 aFormat)
{
    // An out-of-range index falls back to form 0, so any stored or user-set value still gives a
    // form.
    return kCurrencyForms[aFormat < kCurrencyForms.size() ? aFormat : 0];
}

QStringView TFormatSettings::NegativeCurrencyForm(quint8 aFormat)
{
    return kNegativeCurrencyForms[aFormat < kNegativeCurrencyForms.size() ? aFormat : 0];
}
