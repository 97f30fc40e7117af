/*
 * Keeps each message both as given and as UTF-8, so what() returns bytes the exception owns.
 */
#include "foundation/ZorvExceptions.h"

Exception::Exception(const QString& aMessage)
    : fMessage(aMessage), fUtf8(aMessage.toUtf8())
{
}

EReadError::EReadError() : Exception(QStringLiteral("Stream read error")) {}

EWriteError::EWriteError() : Exception(QStringLiteral("Stream write error")) {}
