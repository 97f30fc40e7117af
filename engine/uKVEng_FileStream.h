#pragma once
// The inflated content of a knowledge-base or runtime-module file, or of
// such a compressed stream (the content's knowledge base): the foundation's
// load stream, whose bounds on what the data inflates to refuse a file with
// the engine's exception for bad streams, KalvorinStreamReadException.

#include "foundation/ZorvFileStream.h"

class TKvFileLoadStream : public TZorvFileLoadStream {
public:
    using TZorvFileLoadStream::TZorvFileLoadStream;

protected:
    [[noreturn]] void RefuseBound(const QString& aReason) const override;
};
