#pragma once
// Fixtures of the engine tests: a fresh engine session for every test, torn
// down afterwards; and a knowledge base in it with a helper that adds topics.

#include "engine/core/DKnowledgeBase.h"
#include "engine/uKVEng_Session.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

class TEngineTest : public ::testing::Test {
protected:
    void SetUp() override { DSession::Init(); }
    void TearDown() override { DSession::Finish(); }
};

class TKnowledgeBaseTest : public TEngineTest {
protected:
    void SetUp() override
    {
        TEngineTest::SetUp();
        kb = new DKnowledgeBase();
    }
    void TearDown() override
    {
        delete kb;
        TEngineTest::TearDown();
    }
    // A new topic of kind T named aName, added to the knowledge base.
    template <typename T>
    T* Add(const QString& aName)
    {
        auto* topic = new T(kb, aName);
        EXPECT_TRUE(kb->AddTopic(topic)) << aName.toStdString();
        return topic;
    }

    DKnowledgeBase* kb = nullptr;
};
