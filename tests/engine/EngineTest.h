#pragma once
// A fresh engine session for every test, torn down afterwards.

#include "engine/uKVEng_Session.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

class TEngineTest : public ::testing::Test {
protected:
    void SetUp() override { DSession::Init(); }
    void TearDown() override { DSession::Finish(); }
};
