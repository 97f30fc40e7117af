#include "app/ui/uBoundedWebPage.h"

#include "app/ui/uPageMemoryGuard.h"

#include <QCoreApplication>

TBoundedWebPage::TBoundedWebPage(QWebEngineProfile* aProfile, QObject* aParent) : QWebEnginePage(aProfile, aParent)
{
    TPageMemoryGuard::Watch(this);
}

void TBoundedWebPage::javaScriptAlert(const QUrl&, const QString&) {}

bool TBoundedWebPage::javaScriptConfirm(const QUrl&, const QString& aMsg)
{
    // WebEngine asks its question before leaving a page as a confirmation
    // with this text of its own. A page's own confirm() of the same text is
    // answered OK, which is of no harm.
    return aMsg == QCoreApplication::translate("QWebEnginePage",
                                               "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

bool TBoundedWebPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}
