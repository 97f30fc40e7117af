#pragma once
// The one failure of the demo content builder: a source that is missing,
// malformed or incomplete. The message names the file and what is wrong, so
// a content author can mend it; the builder then writes nothing.

#include "foundation/ZorvExceptions.h"

class EDemoContentError : public Exception {
public:
    using Exception::Exception;
};
