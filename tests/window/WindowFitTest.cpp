// The window on the screen it opens on. The program itself starts, as a user
// starts it, on screens of several sizes and display scales (screens of the
// offscreen platform, which frames a window as a window manager does): at
// its first start, whose designed size is larger than those screens, and
// after a window larger than the screen was closed, in each language. The
// size it opens at is the size it keeps for the next start.

#include "tests/support/QtPrinters.h"
#include "tests/window/ProgramProcess.h"
#include "tests/window/WindowTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtMath>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

// A frame is at least a pixel wide on each side, and not this many pixels.
constexpr int cWidestFrame = 8;

struct TScreen {
    const char* what;
    // In device pixels.
    QSize size;
    double scale;

    // The size the program sees, in device-independent pixels.
    QSize Logical() const { return {qFloor(size.width() / scale), qFloor(size.height() / scale)}; }
};

const TScreen cSmallScreen{"a small screen", {1024, 768}, 1};
const TScreen cTwiceTheScale{"twice the scale", {1400, 900}, 2};
const TScreen cOneAndAHalfTheScale{"one and a half times the scale", {1400, 900}, 1.5};

class TWindowFitTest : public TMainWindowTest {
protected:
    // The program under the name of this one, which names the user's
    // folders: the window in this process and the program meet on one
    // user database.
    void SetUp() override
    {
        TMainWindowTest::SetUp();
        fProgram = fBin.File(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        const std::pair<QString, QString> links[] = {{QStringLiteral(QUENLAR_PROGRAM), fProgram},
                                                     {QStringLiteral(QUENLAR_DEMO_CONTENT), fBin.File(QStringLiteral("kvapp.dat"))}};
        for (const auto& [from, to] : links) {
            const bool linked = ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
            ASSERT_TRUE(linked || QFile::copy(from, to)) << to.toStdString();
        }
    }

    // The size the window was saved at last; none before the program wrote one.
    std::optional<QSize> SavedSize() const
    {
        if (!QFile::exists(DKalvorinApp::UserDbFileName()))
            return std::nullopt;
        try {
            const QStringList size = UserDb(QStringLiteral("SELECT (SELECT setting FROM settings WHERE id = 'main_width') || "
                                                           "' ' || (SELECT setting FROM settings WHERE id = 'main_height');"))
                                         .split(u' ');
            if (size.size() == 2)
                return QSize(size[0].toInt(), size[1].toInt());
        } catch (const std::exception&) {
            // The program is still making the file.
        }
        return std::nullopt;
    }

    // Chooses a language, sizes the window larger than any of the screens
    // and closes it.
    void CloseLargeWindow(const char* aCode)
    {
        TformMain& window = Start();
        const QString code = QString::fromLatin1(aCode);
        if (window.App().LangCode() != code) {
            ClickLink(Panel("htmlHome"), QStringLiteral("SetLanguage('%1')").arg(code));
            ASSERT_TRUE(WaitUntil([&] { return window.App().LangCode() == code; }));
        }
        window.resize(2400, 1500);
        Quit();
        ASSERT_EQ(SavedSize(), QSize(2400, 1500));
    }

    // Starts the program on aScreen and waits until the size it saved lies
    // within the screen, frame and all; ends it then.
    void ExpectOpensWithin(const TScreen& aScreen)
    {
        SCOPED_TRACE(aScreen.what);
        TTempDir run;
        QFile screens(run.File(QStringLiteral("screens.json")));
        ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
        screens.write(QStringLiteral(R"({"screens": [{"name": "screen", "width": %1, "height": %2}]})")
                          .arg(aScreen.size.width())
                          .arg(aScreen.size.height())
                          .toUtf8());
        screens.close();
        QProcessEnvironment environment = ProgramEnvironment(run.Path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens.fileName());
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(aScreen.scale));
        TProgram program(environment, nullptr, fProgram);

        const QSize screen = aScreen.Logical();
        const auto within = [&screen](const QSize& aSize) {
            return aSize.width() + 2 <= screen.width() && aSize.height() + 2 <= screen.height();
        };
        std::optional<QSize> saved;
        WaitUntil([&] {
            saved = SavedSize();
            return (saved && within(*saved)) || !program.Running();
        });
        EXPECT_TRUE(program.Running()) << "the program runs";
        program.Crash();
        ASSERT_TRUE(saved && within(*saved)) << "opened at " << ::testing::PrintToString(saved.value_or(QSize()))
                                             << " on a screen of " << ::testing::PrintToString(screen);
        EXPECT_GE(saved->width(), screen.width() - 2 * cWidestFrame) << "it takes the room there is";
        EXPECT_GE(saved->height(), screen.height() - 2 * cWidestFrame) << "it takes the room there is";
    }

    TTempDir fBin;
    QString fProgram;
};

TEST_F(TWindowFitTest, AtItsFirstStartTheWindowOpensWithinTheScreen)
{
    for (const TScreen& screen : {cTwiceTheScale, cOneAndAHalfTheScale}) {
        ASSERT_TRUE(QDir(QFileInfo(DKalvorinApp::UserDbFileName()).absolutePath()).removeRecursively());
        ExpectOpensWithin(screen);
    }
}

// Twice the scale of a screen of 1400 by 900 leaves the smallest room of
// all: the window's contents, in every language, shrink into it.
TEST_F(TWindowFitTest, AfterALargeWindowWasClosedTheNextStartOpensWithinTheScreen)
{
    CloseLargeWindow("en");
    ExpectOpensWithin(cSmallScreen);
    for (const char* code : {"en", "de", "he"}) {
        SCOPED_TRACE(code);
        CloseLargeWindow(code);
        ExpectOpensWithin(cTwiceTheScale);
    }
}

}  // namespace
