#pragma once
// The engine's and the runtime module's named exceptions. All derive from
// the foundation's Exception.

#include "foundation/ZorvExceptions.h"

class KalvorinStreamReadException : public Exception {
public:
    using Exception::Exception;
};

class KalvorinStreamWriteException : public Exception {
public:
    using Exception::Exception;
};

class KalvorinCreateNodeException : public Exception {
public:
    using Exception::Exception;
};

class KalvorinLegacyParseException : public Exception {
public:
    using Exception::Exception;
};

// A failure of the runtime module (a script command, or no runtime at hand).
class KalvorinRuntimeException : public Exception {
public:
    using Exception::Exception;
};
