/*
 * Renders SVG sources to PNG bytes through Qt's SVG renderer, and packs icons as a count followed
 * by scale, length and PNG bytes for each entry of kIconScales. RenderPng is the one rendering
 * path. IconBlob calls it once per scale, and PngSize reads a PNG's pixel size back.
 */
#include "demo/builder/Pictures.h"

#include "demo/builder/DemoErrors.h"
#include "foundation/ZorvStream.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

const int kIconGrid = 32;
const double kIconScales[] = {1.0, 1.5, 2.0};

QByteArray encodedPng(const QImage& anImage, const QString& aName)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!anImage.save(&buffer, "PNG"))
        throw EDemoContentError(QStringLiteral("Cannot encode %1 as PNG").arg(aName));
    return png;
}

}  // namespace

QByteArray RenderPng(const QByteArray& anSvg, const QString& aName, int aWidth)
{
    QSvgRenderer renderer(anSvg);
    const QSize own = renderer.defaultSize();
    if (!renderer.isValid() || own.isEmpty())
        throw EDemoContentError(QStringLiteral("%1 is no SVG picture with a size").arg(aName));
    // The height keeps the aspect ratio using integer division, with a floor of 1. For example, a
    // 200×100 SVG at width 48 gives 48×24, and a 1000×1 SVG at width 32 gives height 1.
    const QSize size = aWidth > 0 ? QSize(aWidth, qMax(1, aWidth * own.height() / own.width())) : own;
    // The image is filled transparent so that areas the SVG does not paint stay transparent in the
    // PNG.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    return encodedPng(image, aName);
}

QSize PngSize(const QByteArray& aPng)
{
    // Data that does not decode as PNG gives the size of a null image.
    return QImage::fromData(aPng, "PNG").size();
}

QByteArray IconBlob(const QByteArray& anSvg, const QString& aName)
{
    TMemoryStream blob;
    blob.WriteInt(static_cast<qint32>(std::size(kIconScales)));
    for (const double scale : kIconScales) {
        // The widths come out as 32, 48 and 64 pixels, and each height follows the SVG's aspect
        // ratio.
        const QByteArray png = RenderPng(anSvg, aName, static_cast<int>(kIconGrid * scale));
        blob.WriteDouble(scale);
        blob.WriteInt(static_cast<qint32>(png.size()));
        blob.WriteBuffer(png.constData(), png.size());
    }
    return blob.Data();
}
