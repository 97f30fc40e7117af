// main() of the window tests: a real QApplication on the offscreen platform,
// with WebEngine able to run as root in a container.

#include "app/ui/uWebEngineStart.h"
#include "foundation/ZorvFormatSettings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

// Chromium inside Qt WebEngine frees some objects through a base of another
// size and keeps some allocations to the end; neither is ours. Only these
// libraries are excused, and only in this test program.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\n"
           "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's own screen is smaller than a desktop's, and
    // than the window's design: the screen of the screenshots' display
    // instead. The platform reads the file as the application is made.
    QTemporaryFile screens;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && screens.open()) {
        screens.write(R"({"screens": [{"name": "desktop", "width": 1280, "height": 1024}]})");
        screens.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    TWebEngineStart webEngine(argc, argv);
    QApplication application(webEngine.Argc(), webEngine.Argv());
    TFormatSettings::InitUser();
    return RUN_ALL_TESTS();
}
