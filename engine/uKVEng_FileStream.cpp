/*
 * Turns a refused inflation bound into the engine's stream-read exception.
 */
#include "engine/uKVEng_FileStream.h"

#include "engine/uKVEng_Exceptions.h"

void TKvFileLoadStream::RefuseBound(const QString& aReason) const
{
    throw KalvorinStreamReadException(aReason);
}
