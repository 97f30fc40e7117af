#pragma once
// Fixture of the script-host tests: an engine with a small memory limit, the
// message boxes it shows recorded instead of shown, and a helper that runs
// lines.

#include "app/KvMessageBox.h"
#include "app/ZorvBesenUtils.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

class TBesenTest : public ::testing::Test {
protected:
    static constexpr std::size_t kMemoryLimit = std::size_t(32) << 20;
    static constexpr std::chrono::milliseconds kTimeLimit{5000};

    void SetUp() override
    {
        fSavedHandler = TKvMessageBox::SetHandler([this](const QString& aText) { boxes.append(aText); });
    }
    void TearDown() override { TKvMessageBox::SetHandler(fSavedHandler); }

    // Runs the lines as analyses do; true when they ran without error.
    bool Run(const QStringList& aLines) { return TBesenHelper::ExecuteScript(engine, aLines); }

    // A global function that hands its arguments to the test.
    void Capture(const QString& aName, TBesenArguments& aInto)
    {
        engine.RegisterFunction(aName, 1, [&aInto](const TBesenArguments& a) {
            aInto = a;
            return TBesenValue();
        });
    }

    TBesenEngine engine{kMemoryLimit, kTimeLimit};
    QStringList boxes;

private:
    TKvMessageBox::THandler fSavedHandler;
};
