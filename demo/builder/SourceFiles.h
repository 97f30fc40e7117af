#pragma once
// Reading the demo's source files. Sources are UTF-8 text (a byte-order mark
// is dropped) or raw bytes; a file that cannot be read raises
// EDemoContentError naming it.

#include <QByteArray>
#include <QString>

QByteArray ReadSourceFile(const QString& aFileName);
QString ReadUtf8File(const QString& aFileName);
