// Logging in to the data server and sending the answers there, both in the
// modal login dialog; the data post's report is the results page rendered
// into a PDF file by this window.

#include "app/ui/uIdleWork.h"
#include "app/ui/uLoginDialog.h"
#include "app/ui/uMain.h"

namespace {

// True when the dialog closed with OK and its login or sending succeeded.
bool RunLoginDialog(TformMain& aWindow, bool aLoginOnly)
{
    TformLogin dialog(&aWindow, &aWindow.App(), aLoginOnly);
    dialog.DataPost().SetReportRenderer([&aWindow](DKalvorinAnalysis* anAnalysis, const QString& aFileName) {
        aWindow.SaveAnalysisResultsToPDF(anAnalysis, aFileName);
    });
    const TIdleGuard guard;
    return dialog.exec() == QDialog::Accepted && dialog.Success();
}

}  // namespace

bool TformMain::Login()
{
    return RunLoginDialog(*this, true);
}

// The data post notes the time of a successful sending itself.
bool TformMain::SendAnalysisData()
{
    return RunLoginDialog(*this, false);
}
