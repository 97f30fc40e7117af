/*
 * Reads source files as raw bytes, or as strictly checked UTF-8 text with a leading byte-order
 * mark removed, raising EDemoContentError naming the file.
 */
#include "demo/builder/SourceFiles.h"

#include "demo/builder/DemoErrors.h"

#include <QFile>
#include <QStringDecoder>

QByteArray ReadSourceFile(const QString& aFileName)
{
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EDemoContentError(QStringLiteral("Cannot read %1: %2").arg(aFileName, file.errorString()));
    return file.readAll();
}

QString ReadUtf8File(const QString& aFileName)
{
    // A stateless decoder over the whole file lets hasError report any invalid byte sequence after
    // the single call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(ReadSourceFile(aFileName));
    if (decoder.hasError())
        throw EDemoContentError(QStringLiteral("%1 is not UTF-8 text").arg(aFileName));
    // Only one leading U+FEFF is dropped; any later one stays in the text.
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}
