#pragma once
// Runs a test under the point ("en_US") and the comma ("fr_FR") user locale,
// restoring the user's settings afterwards.

#include "foundation/ZorvFormatSettings.h"

#include <gtest/gtest.h>
#include <string>

class TUserLocaleTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        fSaved = TFormatSettings::User();
        TFormatSettings::SetUser(TFormatSettings::ForLocale(QLocale(QString::fromStdString(GetParam()))));
    }
    void TearDown() override { TFormatSettings::SetUser(fSaved); }

private:
    TFormatSettings fSaved;
};

#define INSTANTIATE_USER_LOCALES(fixture)                                                   \
    INSTANTIATE_TEST_SUITE_P(Locales, fixture, ::testing::Values("en_US", "fr_FR", "de_DE"), \
                             [](const auto& info) { return info.param; })
