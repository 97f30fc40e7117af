#pragma once
// The one number reader of the system, and its float-to-text.
//
// ZorvVal reads what users type: the user's decimal separator first, then a
// comma, then a point, with blanks around, a sign and an exponent; never
// thousands separators, "inf", "nan" or hex floats.
// FloatToStr / FloatToStrF write numbers in the forms of the platform the
// stored files come from (general form with 15 significant digits by default),
// with the decimal separator of the settings given. Decimal rounding is
// correct rounding of the binary value, ties to even.

#include "foundation/ZorvFormatSettings.h"

#include <QString>
#include <QtGlobal>

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };

class TZorvMathUtils {
public:
    static const TFormatSettings& fDotFormatSettings();
    static const TFormatSettings& fCommaFormatSettings();

    static bool ZorvVal(const QString& aText, double& aValue);
    static bool ZorvVal(const QString& aText, qint32& aValue);
    static bool ZorvVal(const QString& aText, quint16& aValue);

    static bool IsValidDouble(const QString& aText);
    // The number ZorvVal reads, or 0 when the text is no number; never raises.
    static double StrToFloat(const QString& aText);
    // A random integer in [0, aRange); 0 when aRange <= 0.
    static qint32 Random(qint32 aRange);

    // The value of a hexadecimal digit (either case), or -1.
    static int HexDigit(QChar c);

    // Reads the whole text as a float with the given decimal separator.
    static bool TextToFloat(const QString& aText, double& aValue, const TFormatSettings& aSettings);

    static QString FloatToStr(double aValue, const TFormatSettings& aSettings = TFormatSettings::User());
    static QString FloatToStrF(double aValue, TFloatFormat aFormat, int aPrecision, int aDigits,
                               const TFormatSettings& aSettings = TFormatSettings::User());
};
