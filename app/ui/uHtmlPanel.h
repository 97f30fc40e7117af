#pragma once
// THtmlPanel: one of the program's own HTML panels, on Qt WebEngine.
//
// The panel shows page HTML given as text, with a style sheet of its own. The
// page and every image it asks for come through the program's URL scheme: an
// image request reaches the image handler with the image name as written in
// the page (base stripped, percent-encoding undone), and the handler answers
// PNG or JPEG bytes, or nothing. A click on a link reaches the click handler
// as the id of the clicked link element; only the user activates a link, on
// a page the panel itself serves: a click on the link or on its text and
// pictures, or Enter on the focused link. A click made by a script, one
// aimed at a control inside the link, and one the engine makes on such a
// control for its label are no link clicks.
//
// A page loads nothing but what its own panel serves: no local file, no
// other scheme, no network, no other panel's page or images. WebEngine's own
// rules for a scheme that is not local (no local files), a guard on every
// request of the panels' profile and a content security policy put in front
// of every page, whatever it begins with, each hold it; the policy allows
// no worker. No document of a panel looks up the names of its links
// (TDnsPrefetchOff, with the limit it states). Neither guard nor policy sees
// WebRTC: TWebEngineStart keeps every page's peer connections off UDP, but
// one over TCP still goes out.
//
// A page's dialogs and its engine process are bounded as those of every page
// (TBoundedWebPage), and it keeps no data: no cookies and no storage
// (IndexedDB, Web Storage, the Cache API, file systems), which the engine
// would keep in the program's own memory. When the engine process of its page
// ends (the memory guard ended it, or it failed), the panel shows in its place
// that the page stopped, in the program's language, with a button that loads
// the page again; a page given meanwhile is shown at once.
//
// While the keyboard has brought the focus into its page, the panel draws a
// focus frame around the page, so the focus shows also on a page without a
// link to take it.
//
// RegisterUrlScheme must run before the QApplication is made (TWebEngineStart
// does it). Panels share one private, off-the-record WebEngine profile that
// only they use; the external views (TExternalWebView) never see the scheme
// or the click bridge. Handlers run on the user-interface thread and must not
// throw; the panel fails an image request and drops a click when one does.

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPrinter;
class QPushButton;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEngineView;

class THtmlPanel : public QWidget {
    Q_OBJECT

public:
    using TImageHandler = std::function<QByteArray(const QString& aImageName)>;
    using TClickHandler = std::function<void(const QString& aElementId)>;

    static constexpr const char* cSchemeName = "quenlar";

    // Registers the URL scheme with WebEngine; call once, before QApplication.
    static void RegisterUrlScheme();

    explicit THtmlPanel(QWidget* aParent = nullptr);
    ~THtmlPanel() override;

    void SetImageHandler(TImageHandler aHandler);
    // An empty handler leaves clicks without effect.
    void SetClickHandler(TClickHandler aHandler);

    // Each setter shows the page again at once, unless an update is open:
    // then EndUpdate shows it once with everything set in between.
    void SetHtml(const QString& aHtml);
    void SetCss(const QString& aCss);
    const QString& Html() const { return fHtml; }
    const QString& Css() const { return fCss; }
    void BeginUpdate();
    void EndUpdate();
    // For pages without scripts of their own: once a page has loaded, the
    // next ones replace its document in place instead of loading anew, which
    // puts them on screen much sooner. Such a page counts as loaded when its
    // HTML is in place; its images follow.
    void SetReplaceInPlace(bool aInPlace) { fReplaceInPlace = aInPlace; }

    // Runs the event loop until the last page given has finished loading,
    // images included. False when it failed or aTimeoutMs passed first.
    bool WaitForLoad(int aTimeoutMs);
    // A page given in an update that is still open is not loaded yet.
    bool IsLoaded() const { return fLoadedGeneration == fGeneration && !fChangedInUpdate; }

    // Writes the shown page to a PDF file, paged by aLayout (its margins are
    // the page margins), and waits for the file. False on failure or time-out.
    bool SaveToPdf(const QString& aFileName, const QPageLayout& aLayout, int aTimeoutMs);
    // Prints the shown page; a printer that writes PDF gets the page as
    // vector text through SaveToPdf, other printers get rendered pages.
    bool Print(QPrinter& aPrinter, int aTimeoutMs);

    QWebEngineView* View() const { return fView; }
    // The engine process of its page ended and no page was shown since.
    bool Stopped() const;

Q_SIGNALS:
    // The last page given has finished loading (aOk false when it failed).
    void PageLoaded(bool aOk);

protected:
    void paintEvent(QPaintEvent* anEvent) override;

private:
    friend class TPanelSchemeHandler;
    friend class TPanelBridge;

    QByteArray ServePage() const;
    QByteArray ServeImage(const QString& aImageName) const;
    void DeliverClick(const QString& aElementId);
    void ShowPage();
    void LoadCurrentPage();
    void ReplaceCurrentPage();
    void OnLoadingChanged(const QWebEngineLoadingInfo& aInfo);
    bool ShowsKeyboardFocus() const;
    void LayOutStoppedNotice();
    void ShowStopped();

    QWebEngineView* fView;
    QWidget* fStoppedNotice;
    QLabel* fStoppedText;
    QPushButton* fLoadAgain;
    QTimer* fRetryLoad;
    QString fHtml;
    QString fCss;
    TImageHandler fImageHandler;
    TClickHandler fClickHandler;
    quint32 fSerial;
    quint64 fGeneration = 0;
    quint64 fLoadedGeneration = 0;
    // The newest page WebEngine has begun to load.
    quint64 fStartedGeneration = 0;
    bool fLoadFailed = false;
    int fUpdateDepth = 0;
    bool fChangedInUpdate = false;
    bool fReplaceInPlace = false;
    // A page of this panel has loaded and no load has started since.
    bool fDocumentShown = false;
};
