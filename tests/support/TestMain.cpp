#include "foundation/ZorvFormatSettings.h"

#include <gtest/gtest.h>

// Firebird's client library never closes the character-set converters it
// opens with iconv; only that library is excused.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\n";
}

// With Firebird's engine plugins loaded, the leak check's record of dynamic
// TLS blocks (kept by its __tls_get_addr interceptor) can hold a range that is
// no block, and the check crashes scanning it ("Tracer caught signal 11"),
// depending on the layout of the test program. Blocks of libraries loaded
// later (dlopen) go unscanned instead; those loaded at start-up still count.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TFormatSettings::InitUser();
    return RUN_ALL_TESTS();
}
