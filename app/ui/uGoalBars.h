#pragma once
// TGoalBar: the goal bars and stop lights that results pages ask for by image
// name. A name "goalbar|style|x|dd.kv" asks for a 210 by 24 bar showing the
// truth value x (-1 to +1) and its data dissatisfaction dd (0 to 1) in one of
// the styles stoplight, fuzzystoplight, singlecolorstoplight,
// singlecolorfuzzystoplight or histogram#rrggbb, each optionally "reversed_".
// The caller owns the image drawn.

#include <QImage>
#include <QString>

class TGoalBar {
public:
    static constexpr int cWidth = 210;
    static constexpr int cHeight = 24;

    // True when the name's extension (from its last ".") is ".kv", in any case.
    static bool IsKvImageName(const QString& aUrl);

    // The bar a goal-bar name asks for; a null image when the name is none
    // (fewer than four parts, or a type other than "goalbar"). A colour after
    // "#" that is no hexadecimal colour raises EConvertError.
    static QImage htGetKvImage(const QString& aUrl);
};
