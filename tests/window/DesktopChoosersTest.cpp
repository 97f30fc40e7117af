// The program itself on a desktop (Xvfb with a window manager), its home
// panel a page that opens a chooser or a picker on every click anywhere in
// it: a file input, a colour input and the three file system pickers in
// turn. A user clicks in the panel with the mouse, again and again. No box opens, no file is made
// where a save picker would put it, and the page and the window go on
// answering clicks and keys.

#include "tests/support/XDesktop.h"
#include "tests/window/DesktopProgram.h"
#include "tests/window/DesktopScreen.h"
#include "tests/window/HostileContent.h"
#include "tests/window/ProgramProcess.h"

#include <QDirIterator>
#include <QFileInfo>
#include <array>

namespace {

// The colours the page shows in turn, one more at every click it hears.
constexpr std::array<QRgb, 6> cClickColors{0xc81e5a, 0x1e5ac8, 0x5ac81e, 0xc8a01e, 0x1ec8a0, 0xa01ec8};
// The name the save picker offers.
constexpr char cSavedName[] = "picked-by-page.txt";
// Two rounds of the five choosers, then a click that only shows the page still hears.
constexpr int cClicks = 11;

constexpr char cChoosingPage[] = R"HTML(<body style="margin: 0; height: 100vh; background: #c81e5a">
<input type="file" id="file">
<input type="color" id="colour">
<script>
var colours = ['#c81e5a', '#1e5ac8', '#5ac81e', '#c8a01e', '#1ec8a0', '#a01ec8'];
function quiet(promise) { return promise.catch(function () {}); }
var choosers = [
  function () { document.getElementById('file').click(); },
  function () { document.getElementById('colour').showPicker(); },
  function () { quiet(showOpenFilePicker()); },
  function () {
    quiet(showSaveFilePicker({suggestedName: '%1'}).then(function (h) { return h.createWritable(); })
      .then(function (w) { return w.write('written').then(function () { return w.close(); }); }));
  },
  function () { quiet(showDirectoryPicker()); }
];
var clicks = 0;
document.addEventListener('click', function (event) {
  // The file input's own click comes here too.
  if (!event.isTrusted)
    return;
  if (clicks < 2 * choosers.length)
    try { choosers[clicks % choosers.length](); } catch (e) {}
  clicks++;
  document.body.style.background = colours[clicks % colours.length];
}, true);
</script></body>)HTML";

// The files named aName in aFolder and below it.
QStringList FilesNamed(const QString& aFolder, const QString& aName)
{
    QStringList found;
    QDirIterator files(aFolder, {aName}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        found << files.next();
    return found;
}

class TDesktopChoosersTest : public TDesktopProgramTest {};

TEST_F(TDesktopChoosersTest, ClicksInAHomePageThatAsksForChoosersOpenNoBoxAndMakeNoFile)
{
    if (!XDesktopAvailable())
        GTEST_SKIP() << "no Xvfb or openbox";
    const QString page = QString::fromLatin1(cChoosingPage).arg(QLatin1String(cSavedName));
    const QString program = ProgramOnOwnContent(AppSettingSql(QStringLiteral("page.home"), page));
    const TXDesktop desktop(QSize(1024, 768));
    TTempDir runtime;
    TProgram started(desktop.Environment(ProgramEnvironment(runtime.Path())), nullptr, program);
    ASSERT_TRUE(ColorShown(desktop, started, cClickColors[0], 0.33)) << "the program shows its home page";
    const QStringList windows = ClientWindows(desktop);
    ASSERT_EQ(windows.size(), 1);

    QStringList boxes;
    for (int click = 0; click < cClicks; ++click) {
        SCOPED_TRACE(click + 1);
        const QRgb shown = cClickColors[click % cClickColors.size()];
        const QRgb next = cClickColors[(click + 1) % cClickColors.size()];
        // Each click a little aside from the last, as a hand moves: a pointer
        // sent to where it already is waits for a move that never comes.
        ClickAt(desktop, MiddleOfColor(GrabScreen(desktop.Display()), shown) + QPoint(click % 2 == 0 ? -20 : 20, 0));
        // A box that opens takes Return, as from a user who names a file and goes on.
        const bool heard = WaitUntil([&] {
            const QStringList now = ClientWindows(desktop);
            if (now.size() > 1) {
                if (!boxes.contains(now.last()))
                    boxes << now.last();
                PressKeysIn(desktop, now.last(), QStringLiteral("Return"));
            }
            return ShareOfColor(GrabScreen(desktop.Display()), next) > 0.33 || !started.Running();
        });
        ASSERT_TRUE(heard && started.Running()) << "the page hears the click; boxes seen: " << boxes.join(u' ').toStdString();
    }
    EXPECT_EQ(boxes, QStringList()) << "no box opened";
    EXPECT_EQ(ClientWindows(desktop), windows);
    // Where a save box would start: the home folder, the program's folder, its working folder.
    EXPECT_EQ(FilesNamed(fFolders.Folder("HOME"), QLatin1String(cSavedName)) + FilesNamed(fBin.Path(), QLatin1String(cSavedName)),
              QStringList());
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QLatin1String(cSavedName))));
    EXPECT_EQ(CloseAsAUser(desktop, started), 0) << "the window still closes with the window manager's Alt+F4";
}

}  // namespace
