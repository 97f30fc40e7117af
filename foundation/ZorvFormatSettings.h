#pragma once
// Number, currency and date separators. One process-wide object holds the
// user's locale; it is set once at start-up (InitUser) and explicitly by
// tests. EnUS is the fixed form used where a format must not depend on the
// user.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QtGlobal>

struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar ListSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    // Amounts of money: the symbol, the decimals, and where the symbol and
    // the sign stand in the platform's numbering of the forms (CurrencyForm
    // and NegativeCurrencyForm show them).
    QString CurrencyString = QStringLiteral("$");
    quint8 CurrencyFormat = 0;
    quint8 NegCurrFormat = 1;
    quint8 CurrencyDecimals = 2;

    static TFormatSettings ForLocale(const QLocale& aLocale);

    static const TFormatSettings& EnUS();
    static const TFormatSettings& User();
    static void SetUser(const TFormatSettings& aSettings);
    // Takes the user's settings from the system locale.
    static void InitUser();

    // The form of an amount, "$" standing for the symbol, "1" for the
    // number and "-" for the sign: CurrencyFormat 0 to 3 "$1", "1$", "$ 1",
    // "1 $"; NegCurrFormat 0 to 15 "($1)", "-$1", "$-1", "$1-", "(1$)",
    // "-1$", "1-$", "1$-", "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $",
    // "($ 1)", "(1 $)". A number out of range takes the first form.
    static QStringView CurrencyForm(quint8 aFormat);
    static QStringView NegativeCurrencyForm(quint8 aFormat);
};
