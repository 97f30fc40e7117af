#pragma once
// The format function of the platform the stored texts come from: "%" then an
// optional argument index and ":", an optional "-" (left-justify), an optional
// width and an optional "." precision, then the type: d (integer; the
// precision is the least number of digits), s (text; the precision is the
// most characters), or one of a floating-point argument, each in the user's
// locale (TFormatSettings::User):
//   e  scientific, d.ddd...E+ddd, precision significant digits (15);
//   f  fixed, precision decimals (2);
//   g  the shorter of fixed and scientific, precision significant digits
//      (15), no trailing zeros;
//   n  as f with thousands separators;
//   m  money: the user's currency symbol, form and decimals (the precision
//      overrides them), with thousands separators.
// "%%" is a percent sign. An index sets the argument taken, and later items
// go on from there. Translated texts with such items are formatted with it.

#include <QString>
#include <QtGlobal>
#include <variant>
#include <vector>

using TFormatArg = std::variant<qint64, double, QString>;

class TZorvFormat {
public:
    // Raises EConvertError for an item the arguments cannot fill: a type the
    // argument does not suit (x, p, u and any other letter among them).
    static QString Format(const QString& aFormat, const std::vector<TFormatArg>& aArgs);
};
