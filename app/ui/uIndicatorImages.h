#pragma once
// The state images of the question navigation list: one small square image
// per TIndicatorStyle (no data, has data, ignored, skipped, no impact). The
// icons "ignore" and "skip" come from the content, at half the window's
// display scale; the other images are drawn here.

#include <QImage>
#include <map>

enum class TIndicatorStyle { None, NoData, HasData, Ignored, Skipped, NoImpact };

using TIndicatorImages = std::map<TIndicatorStyle, QImage>;

// aImageHeight is the list's image height (16 in the window's design).
TIndicatorImages CreateIndicatorImages(double aImageHeight, const QImage& aIgnoreIcon, const QImage& aSkipIcon);
