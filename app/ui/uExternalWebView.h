#pragma once
// TExternalWebView: a web view for pages from outside the program (the
// external web tab, HTML documents of the content). It has neither the
// program's URL scheme nor the link-command bridge: it uses WebEngine's
// default profile, where no handler for the scheme is installed, and refuses
// to go to an address of that scheme, so nothing a remote page does can run a
// link command or reach the program's images.
//
// Home, Back and Forward move through its history; HistoryChanged tells when
// what they can do may have changed.

#include <QUrl>
#include <QWebEngineView>

class TExternalWebView : public QWebEngineView {
    Q_OBJECT

public:
    explicit TExternalWebView(QWidget* aParent = nullptr);

    void SetAddress(const QUrl& aUrl);
    bool CanGoBack() const;
    bool CanGoForward() const;
    // Back to the first page of the history; back() alone is asynchronous.
    void Home();

Q_SIGNALS:
    void HistoryChanged();
};
