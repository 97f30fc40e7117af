// The program entry: the user-interface application, the process-wide state
// (number formats, the engine session), the application's message boxes, and
// the main window on the content beside the executable. Closing the window
// ends it, and so do SIGTERM, SIGHUP and SIGINT (TProgramEnd): the window
// saves and releases what it holds as it goes.

#include "app/KvMessageBox.h"
#include "app/ui/uMain.h"
#include "app/ui/uMessageBoxes.h"
#include "app/ui/uProgramEnd.h"
#include "app/ui/uRendererCaches.h"
#include "app/ui/uWebEngineStart.h"
#include "engine/uKVEng_Session.h"
#include "foundation/ZorvFormatSettings.h"
#include "foundation/ZorvLocalization.h"
#include "foundation/ZorvPath.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv)
{
    // The user's folders, WebEngine's among them, are found through HOME.
    TZorvPath::SetUpUserHome();
    TRendererCaches::Choose();
    TWebEngineStart webEngine(argc, argv);
    QApplication application(webEngine.Argc(), webEngine.Argv());
    // Never freed: it ends with the process (see TProgramEnd).
    TProgramEnd* programEnd = nullptr;
    TFormatSettings::InitUser();
    DSession::Init();
    TKvMessageBox::SetHandler([](const QString& aText) { TMessageBoxes::Show(formMain, TMessageKind::Warning, aText); });
    int exitCode = 1;
    try {
        programEnd = new TProgramEnd;
        auto window = std::make_unique<TformMain>();
        // A signal while the window was made ended the loops it ran; a new one would not end.
        if (!programEnd->Signalled()) {
            window->show();
            exitCode = QApplication::exec();
        }
    } catch (const EAlreadyOpen&) {
        // The copy that is open shows its window.
        exitCode = 0;
    } catch (const EStartDeclined&) {
        // The user was asked, and chose not to start.
    } catch (const std::exception& e) {
        // The content or the user's database could not be opened, or the
        // process has no file left for hearing signals.
        TMessageBoxes::Show(nullptr, TMessageKind::Error, QString::fromUtf8(e.what()));
    }
    if (programEnd && programEnd->Signalled())
        exitCode = 0;
    TKvMessageBox::SetHandler(nullptr);
    DSession::Finish();
    t::Reset();
    return exitCode;
}
