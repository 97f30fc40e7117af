// Logging in to the data server and sending the answers there, both in the
// modal login dialog; the data post's report is the results page rendered
// into a PDF file by this window. Without a data server there is nobody to
// log in to, and the answers go straight to the data post's fallbacks.

#include "app/ui/uCaptions.h"
#include "app/ui/uIdleWork.h"
#include "app/ui/uLoginDialog.h"
#include "app/ui/uMain.h"

#include <QApplication>
#include <QScopeGuard>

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
    if (!TKvDataPost(*fApp).HasServer()) {
        Inform(Caption(QStringLiteral("TformMain.msgNoDataServer"),
                       QStringLiteral("No data server is set up, so there is nothing to log in to.")));
        return false;
    }
    return RunLoginDialog(*this, true);
}

// The data post notes the time of a successful sending itself.
bool TformMain::SendAnalysisData()
{
    TKvDataPost post(*fApp);
    if (post.HasServer())
        return RunLoginDialog(*this, false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const TIdleGuard guard;
    return post.PhoneHome(QString(), QString());
}
