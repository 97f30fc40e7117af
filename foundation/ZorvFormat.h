#pragma once
// The format function of the platform the stored texts come from: "%" then an
// optional argument index and ":", an optional "-" (left-justify), an optional
// width and an optional "." precision, then the type d (integer), s (text) or
// f (fixed-point, the user's decimal separator, 2 decimals unless a precision
// is given); "%%" is a percent sign. An index sets the argument taken, and
// later items go on from there. Translated texts with such items are formatted
// with it.

#include <QString>
#include <QtGlobal>
#include <variant>
#include <vector>

using TFormatArg = std::variant<qint64, double, QString>;

class TZorvFormat {
public:
    // Raises EConvertError for an item the arguments cannot fill.
    static QString Format(const QString& aFormat, const std::vector<TFormatArg>& aArgs);
};
