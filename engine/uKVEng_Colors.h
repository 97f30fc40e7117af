#pragma once
// Truth values and numbers as display colours: a red-to-green ramp, three
// stop-light classes, a legend of classes with breaks, a legacy red/green
// scale and plain colours for numbers, each faded toward white by the data
// dissatisfaction where the scheme says.

#include "foundation/ZorvColors.h"

class KvColors : public TZorvColors {
public:
    // Colour schemes of a node's colour (DSession::gBooleanColorScheme).
    enum : int {
        kvcs_Legacy = 0,
        kvcs_StopLightClasses = 1,
        kvcs_StopLightRamp = 2,
        kvcs_FromLegend = 3,
        kvcs_FromLegendWDD = 4,
        kvcs_BW = 5,
    };

    static quint32 DataDissatisfactionAdjustedColor(quint8 r, quint8 g, quint8 b, double dd);
    static quint32 DataDissatisfactionAdjustedColor(quint32 aColor, double dd);
    static quint32 Legacy(double x);
    static quint32 StopLightClasses(double x, double dd);
    static quint32 StopLightRamp(double x, double dd);
    static quint32 Legend(double x, double dd, const ZorvColorArray& aColors, const ZorvDoubleArray& aBreaks);
    static quint32 BW() { return White(); }
    static quint32 NonBoolean(double x);
    static quint32 TruenessToColor(double aTrueness, quint32 fColor, quint32 uColor, quint32 trColor);
};
