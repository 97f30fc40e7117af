/*
 * Builds the state images for the navigation list. The drawn images share one square size, the
 * rounded image height: an empty transparent square, a thin black ring, a filled black disc, and a
 * filled light grey disc. The Ignored and Skipped entries are deep copies of the given icons, kept
 * at their own size.
 */
#include "app/ui/uIndicatorImages.h"

#include <QPainter>
#include <cmath>

namespace {

QImage Transparent(int aSize)
{
    QImage image(aSize, aSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage Circle(int aSize, const QPen& aPen, const QBrush& aBrush)
{
    QImage image = Transparent(aSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(aPen);
    painter.setBrush(aBrush);
    // The ellipse is inset by 2 pixels on each side, so the antialiased edge stays inside the
    // image; at size 16 it spans 2 to 14.
    painter.drawEllipse(QRectF(QPointF(2, 2), QPointF(aSize - 2, aSize - 2)));
    return image;
}

}  // namespace

TIndicatorImages CreateIndicatorImages(double aImageHeight, const QImage& aIgnoreIcon, const QImage& aSkipIcon)
{
    const int size = int(std::nearbyint(aImageHeight));
    return {
        {TIndicatorStyle::None, Transparent(size)},
        {TIndicatorStyle::NoData, Circle(size, QPen(Qt::black, 1), Qt::NoBrush)},
        {TIndicatorStyle::HasData, Circle(size, Qt::NoPen, QColor(Qt::black))},
        {TIndicatorStyle::Ignored, aIgnoreIcon.copy()},
        {TIndicatorStyle::Skipped, aSkipIcon.copy()},
        {TIndicatorStyle::NoImpact, Circle(size, Qt::NoPen, QColor::fromRgba(0xFFDDDDDD))},
    };
}
