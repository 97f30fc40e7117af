#include "foundation/ZorvFormatSettings.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TFormatSettings::InitUser();
    return RUN_ALL_TESTS();
}
