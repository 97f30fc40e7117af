#pragma once
// The demo's pictures are SVG sources rendered to PNG at build time.
//
// An icon is a multi-resolution blob (little-endian): a 32-bit count, then
// per resolution the display scale (8-byte double), the length (32-bit) and
// that many bytes of one PNG file. Icons are drawn on a 32 by 32 grid and
// rendered at the scales 1, 1.5 and 2.

#include <QByteArray>
#include <QSize>
#include <QString>

// The PNG of an SVG source at its own size, or scaled to aWidth pixels wide.
// Raises EDemoContentError for an SVG that does not render.
QByteArray RenderPng(const QByteArray& anSvg, const QString& aName, int aWidth = 0);
QSize PngSize(const QByteArray& aPng);
QByteArray IconBlob(const QByteArray& anSvg, const QString& aName);
