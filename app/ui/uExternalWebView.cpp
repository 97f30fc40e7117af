#include "app/ui/uExternalWebView.h"

#include "app/ui/uHtmlPanel.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

class TExternalPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& aUrl, NavigationType aType, bool aIsMainFrame) override
    {
        if (aUrl.scheme() == QLatin1String(THtmlPanel::cSchemeName))
            return false;
        return QWebEnginePage::acceptNavigationRequest(aUrl, aType, aIsMainFrame);
    }
};

}  // namespace

TExternalWebView::TExternalWebView(QWidget* aParent) : QWebEngineView(aParent)
{
    setPage(new TExternalPage(QWebEngineProfile::defaultProfile(), this));
    connect(page(), &QWebEnginePage::loadFinished, this, &TExternalWebView::HistoryChanged);
    connect(page(), &QWebEnginePage::urlChanged, this, &TExternalWebView::HistoryChanged);
}

void TExternalWebView::SetAddress(const QUrl& aUrl)
{
    if (aUrl.scheme() != QLatin1String(THtmlPanel::cSchemeName))
        setUrl(aUrl);
}

bool TExternalWebView::CanGoBack() const
{
    return history()->canGoBack();
}

bool TExternalWebView::CanGoForward() const
{
    return history()->canGoForward();
}

void TExternalWebView::Home()
{
    QWebEngineHistory* entries = history();
    if (entries->canGoBack())
        entries->goToItem(entries->itemAt(0));
}
