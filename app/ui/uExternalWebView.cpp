#include "app/ui/uExternalWebView.h"

#include "app/ui/uBoundedWebPage.h"
#include "app/ui/uDnsPrefetchOff.h"
#include "app/ui/uHtmlPanel.h"
#include "app/ui/uPageDataFilter.h"
#include "app/ui/uWebReach.h"
#include "app/ui/uWorkersOff.h"

#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// Blocks every request of its page, subresources, frames, workers and
// WebSockets included, that the page's reach does not allow.
class TReachInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void SetReach(const TWebReach& aReach) { fReach = aReach; }

    void interceptRequest(QWebEngineUrlRequestInfo& anInfo) override { anInfo.block(!fReach.Allows(anInfo.requestUrl())); }

private:
    TWebReach fReach;
};

// One filter for the default profile, whichever view sets it: its bound
// counts the origins of the whole run.
bool KeepsData(const QWebEngineCookieStore::FilterRequest& aRequest)
{
    static TPageDataFilter filter;
    return filter.Keeps(aRequest);
}

}  // namespace

class TExternalPage : public TBoundedWebPage {
public:
    explicit TExternalPage(QObject* aParent)
        : TBoundedWebPage(QWebEngineProfile::defaultProfile(), aParent), fInterceptor(new TReachInterceptor(this))
    {
        profile()->cookieStore()->setCookieFilter(KeepsData);
        setUrlRequestInterceptor(fInterceptor);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    }

    // A local page needs file access for its own style sheets, pictures and
    // scripts; the interceptor keeps it inside its folder, its documents do
    // not look up the names of their links, and it starts no worker and
    // opens no chooser.
    void SetReach(const TWebReach& aReach, bool aLocal)
    {
        fReach = aReach;
        fLocal = aLocal;
        fInterceptor->SetReach(aReach);
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, aLocal);
        SetOpensChoosers(!aLocal);
        for (const QWebEngineScript& script : {TDnsPrefetchOff::Script(), TWorkersOff::Script()}) {
            scripts().remove(script);
            if (aLocal)
                scripts().insert(script);
        }
    }

protected:
    // Sees every document the page and its frames go to, also one a page
    // makes from a blob: or data: address, which the interceptor never sees.
    bool acceptNavigationRequest(const QUrl& aUrl, NavigationType aType, bool aIsMainFrame) override
    {
        if (aUrl.scheme() == QLatin1String(THtmlPanel::cSchemeName))
            return false;
        if (fLocal && !fReach.ShowsDocument(aUrl))
            return false;
        return QWebEnginePage::acceptNavigationRequest(aUrl, aType, aIsMainFrame);
    }

private:
    TReachInterceptor* fInterceptor;
    TWebReach fReach;
    bool fLocal = false;
};

TExternalWebView::TExternalWebView(QWidget* aParent) : QWebEngineView(aParent), fPage(new TExternalPage(this))
{
    setPage(fPage);
    TBoundedWebPage::RefuseColourBoxes(this);
    connect(fPage, &QWebEnginePage::loadFinished, this, &TExternalWebView::HistoryChanged);
    connect(fPage, &QWebEnginePage::urlChanged, this, &TExternalWebView::HistoryChanged);
}

bool TExternalWebView::SetAddress(const QUrl& aUrl, const QString& aLocalFolder)
{
    const TWebReach reach = TWebReach::OfPage(aUrl, aLocalFolder);
    if (!reach.ShowsDocument(aUrl))
        return false;
    fPage->SetReach(reach, aUrl.isLocalFile());
    setUrl(aUrl);
    return true;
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
