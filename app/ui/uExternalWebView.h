#pragma once
// TExternalWebView: a web view for pages from outside the program (the
// external web tab, HTML documents of the content). It has neither the
// program's URL scheme nor the link-command bridge: it uses WebEngine's
// default profile, where no handler for the scheme is installed, and refuses
// to go to an address of that scheme, so nothing a remote page does can run a
// link command or reach the program's images.
//
// Each page is confined where WebEngine decides its requests, those of its
// frames and workers included (TWebReach): a local page reads only the files
// inside the folder SetAddress names and reaches no network, not even by
// DNS prefetch (TDnsPrefetchOff, with the limit it states); a remote page
// reaches the network and no local file. Before its first address a view
// reaches nothing. Where it goes from one document to another, in itself or
// in a frame, a local page shows only HTML files and pictures of its folder
// (TWebReach::ShowsDocument): no XML document, none from a blob: or data:
// address.
//
// Its pages' dialogs, choosers and engine process are bounded as those of
// every page (TBoundedWebPage); a local page starts no worker (TWorkersOff).
// Only a remote page keeps data (cookies and storage, in the engine's memory
// within its own quota and TPageDataFilter's bound); a local page keeps none.
//
// Home, Back and Forward move through its history; HistoryChanged tells when
// what they can do may have changed.

#include <QString>
#include <QUrl>
#include <QWebEngineView>

class TExternalPage;

class TExternalWebView : public QWebEngineView {
    Q_OBJECT

public:
    explicit TExternalWebView(QWidget* aParent = nullptr);

    // Shows an http(s) page, or a local HTML file or picture that lies inside
    // aLocalFolder; any other address is refused and leaves the view as it
    // was. False when refused.
    bool SetAddress(const QUrl& aUrl, const QString& aLocalFolder);
    bool CanGoBack() const;
    bool CanGoForward() const;
    // Back to the first page of the history; back() alone is asynchronous.
    void Home();

Q_SIGNALS:
    void HistoryChanged();

private:
    TExternalPage* fPage;
};
