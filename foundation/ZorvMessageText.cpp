/*
 * Shortens quoted text to kQuotedLength characters plus an ellipsis without splitting a surrogate
 * pair.
 */
#include "foundation/ZorvMessageText.h"

QString ZorvMessageText::Clipped(QStringView aText)
{
    if (aText.size() <= kQuotedLength)
        return aText.toString();
    qsizetype length = kQuotedLength;
    if (aText[length - 1].isHighSurrogate())
        --length;
    return aText.left(length).toString() + QChar(0x2026);
}
