/*
 * Forwards every message to one process-wide handler, reached through an atomic pointer that
 * starts at, and falls back to, a silent handler answering 0.
 */
#include "foundation/ZorvDialogs.h"

#include <atomic>

namespace {

TZorvDialogHandler& silentHandler()
{
    static TZorvDialogHandler handler;
    return handler;
}

std::atomic<TZorvDialogHandler*>& installedHandler()
{
    static std::atomic<TZorvDialogHandler*> handler{&silentHandler()};
    return handler;
}

}  // namespace

quint8 TZorvDialogHandler::MessageDlg(TMsgDlgType, const QString&, quint16, quint8, qint32)
{
    return 0;
}

TZorvDialogHandler* TZorvDialogs::SetHandler(TZorvDialogHandler* aHandler)
{
    // exchange swaps in the new handler and hands back the old one in one step.
    return installedHandler().exchange(aHandler ? aHandler : &silentHandler());
}

quint8 TZorvDialogs::MessageDlg(TMsgDlgType aDlgType, const QString& aMsg, quint16 aButtons, quint8 aDefaultButton,
                                qint32 aHelpCtx)
{
    return installedHandler().load()->MessageDlg(aDlgType, aMsg, aButtons, aDefaultButton, aHelpCtx);
}
