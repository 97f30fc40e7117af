#include "app/KvMessageBox.h"

#include <utility>

namespace {
TKvMessageBox::THandler gHandler;
}

TKvMessageBox::THandler TKvMessageBox::SetHandler(THandler aHandler)
{
    return std::exchange(gHandler, std::move(aHandler));
}

void TKvMessageBox::ShowMessage(const QString& aText)
{
    if (gHandler)
        gHandler(aText);
}
