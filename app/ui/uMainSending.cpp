// Logging in to the data server and sending the answers to it. This build
// has no data post: both say so.

#include "app/ui/uCaptions.h"
#include "app/ui/uMain.h"

namespace {

QString NotAvailableMessage()
{
    return Caption(QStringLiteral("TformMain.msgSendingNotAvailable"),
                   QStringLiteral("Sending is not available in this build of the program."));
}

}  // namespace

bool TformMain::Login()
{
    Inform(NotAvailableMessage());
    return false;
}

bool TformMain::SendAnalysisData()
{
    Inform(NotAvailableMessage());
    return false;
}
