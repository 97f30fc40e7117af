#include "foundation/ZorvFormatSettings.h"

#include <gtest/gtest.h>

// Firebird's client library never closes the character-set converters it
// opens with iconv; only that library is excused.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfbclient.so\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TFormatSettings::InitUser();
    return RUN_ALL_TESTS();
}
