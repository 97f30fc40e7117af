/*
 * Keeps the handler and quiet flag in process-wide state consulted by every ShowMessage.
 */
#include "app/KvMessageBox.h"

#include <utility>

namespace {
TKvMessageBox::THandler gHandler;
bool gQuiet = false;
}

TKvMessageBox::THandler TKvMessageBox::SetHandler(THandler aHandler)
{
    return std::exchange(gHandler, std::move(aHandler));
}

void TKvMessageBox::SetQuiet(bool aQuiet)
{
    gQuiet = aQuiet;
}

void TKvMessageBox::ShowMessage(const QString& aText)
{
    // Quiet drops messages even with a handler.
    if (gHandler && !gQuiet)
        gHandler(aText);
}
