/*
 * Keeps one process-wide handler, empty until SetHtmlDialogHandler installs one; ShowHtmlDialog
 * does nothing without it, and otherwise rewinds the stream before calling it.
 */
#include "foundation/ZorvHtmlDialog.h"

#include "foundation/ZorvStream.h"

#include <utility>

namespace {

THtmlDialogHandler& installedHandler()
{
    static THtmlDialogHandler handler;
    return handler;
}

}  // namespace

void ShowHtmlDialog(const QString& aCaption, TStream& aStream)
{
    if (!installedHandler())
        return;
    aStream.Rewind();
    installedHandler()(aCaption, aStream);
}

THtmlDialogHandler SetHtmlDialogHandler(THtmlDialogHandler aHandler)
{
    return std::exchange(installedHandler(), std::move(aHandler));
}
