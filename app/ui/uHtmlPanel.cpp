#include "app/ui/uHtmlPanel.h"

#include "app/ui/uBoundedWebPage.h"
#include "app/ui/uCaptions.h"
#include "app/ui/uDnsPrefetchOff.h"
#include "app/ui/uPageHead.h"
#include "app/ui/uWebWait.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <algorithm>
#include <exception>

namespace {

// Runs in an isolated script world, so page scripts never see the channel.
// Only the user activates a link: a press and release of the primary button
// on the link or on its text and pictures, and the one click they make, or
// Enter on the focused link. A click aimed at a control inside a link belongs
// to the control, as does the trusted click the engine makes on a control
// when a page script clicks its label; custom elements may be such controls.
// Listeners outside a shadow tree see a click inside it aimed at the tree's
// host, so an open tree on the way to the link makes the press no link's,
// and so does a control in a closed tree that the press reaches: it takes
// the focus, or its label's click makes a second click.
constexpr char cClickListener[] = R"JS(
(function () {
  'use strict';
  if (window.location.protocol !== 'quenlar:')
    return;
  var controls = 'input, button, select, option, optgroup, textarea, summary, label, output, meter, progress, ' +
                 'video[controls], audio[controls]';
  function activatedLink(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      if (node instanceof ShadowRoot)
        return null;
      if (!(node instanceof Element))
        continue;
      if (node.matches('a, area'))
        return node;
      if (node.matches(controls) || node.localName.indexOf('-') >= 0)
        return null;
    }
    return null;
  }
  var panel = null;
  var pending = [];
  new QWebChannel(qt.webChannelTransport, function (channel) {
    panel = channel.objects.panel;
    pending.forEach(function (id) { panel.linkClicked(id); });
    pending = [];
  });
  function deliver(id) {
    if (panel)
      panel.linkClicked(id);
    else
      pending.push(id);
  }
  function primary(event) {
    return event.isTrusted && event.button === 0;
  }
  // The user's press of the primary button, while it lasts: its link and the
  // links of the clicks that follow its release in the same task.
  var press = null;
  function settle(settled) {
    if (press !== settled)
      return;
    press = null;
    var focused = settled.link.getRootNode().activeElement;
    if (settled.clicks.length === 1 && settled.clicks[0] === settled.link &&
        !(focused && focused !== settled.link && settled.link.contains(focused)))
      deliver(settled.link.id);
  }
  window.addEventListener('mousedown', function (event) {
    var link = primary(event) ? activatedLink(event) : null;
    press = link ? {link: link, clicks: null} : null;
  }, true);
  window.addEventListener('mouseup', function (event) {
    if (!press || press.clicks || !primary(event) || activatedLink(event) !== press.link) {
      press = null;
      return;
    }
    press.clicks = [];
    setTimeout(settle, 0, press);
  }, true);
  window.addEventListener('click', function (event) {
    if (!event.isTrusted)
      return;
    var link = event.button === 0 ? activatedLink(event) : null;
    if (press && press.clicks)
      press.clicks.push(link);
    // Only a click that would leave for the link's address is stopped: a
    // label inside the link still clicks its control, for the press to see.
    var href = link && link.getAttribute('href');
    if (href && href.charAt(0) !== '#')
      event.preventDefault();
  }, true);
  // A link that names a command has no address, so the keyboard would pass
  // it by: it takes the focus. Enter on a focused link runs its command, also
  // on one with an address, in place of the click the engine would make.
  function focusableLinks() {
    document.querySelectorAll('a[id]:not([href]), area[id]:not([href])').forEach(function (link) {
      if (!link.hasAttribute('tabindex'))
        link.tabIndex = 0;
    });
  }
  document.addEventListener('DOMContentLoaded', focusableLinks);
  document.addEventListener('quenlar-replaced', focusableLinks);
  document.addEventListener('keydown', function (event) {
    var link = event.target;
    if (!event.isTrusted || event.key !== 'Enter' || event.repeat || !(link instanceof Element) ||
        !link.matches('a, area'))
      return;
    var href = link.getAttribute('href');
    if (!href || href.charAt(0) !== '#')
      event.preventDefault();
    deliver(link.id);
  }, true);
})();
)JS";

// Replaces the shown document by the page given as its argument. Scripts in
// a parsed document never run, also not once they are in place.
constexpr char cReplaceDocument[] = R"JS(
(function (page) {
  var parsed = new DOMParser().parseFromString(page, 'text/html');
  document.replaceChild(document.adoptNode(parsed.documentElement), document.documentElement);
  window.scrollTo(0, 0);
  document.dispatchEvent(new Event('quenlar-replaced'));
  return true;
})
)JS";

// How long a page asked for may take to start before it is asked for again.
constexpr int cRetryLoadMs = 250;
constexpr int cFocusFrameWidth = 2;

QString PanelHost(quint32 aSerial)
{
    return QStringLiteral("p%1").arg(aSerial);
}

bool IsPanelAddress(const QUrl& aUrl)
{
    return aUrl.scheme() == QLatin1String(THtmlPanel::cSchemeName);
}

// The image name as the page wrote it: the panel's base and the leading "/"
// stripped, percent-encoding undone, and a "?" or "#" in the name restored.
QString ImageName(const QUrl& aUrl)
{
    QString name = aUrl.path(QUrl::FullyDecoded).mid(1);
    if (aUrl.hasQuery())
        name += QLatin1Char('?') + aUrl.query(QUrl::FullyDecoded);
    if (aUrl.hasFragment())
        name += QLatin1Char('#') + aUrl.fragment(QUrl::FullyDecoded);
    return name;
}

QByteArray ImageMimeType(const QByteArray& aBytes)
{
    if (aBytes.startsWith("\x89PNG"))
        return QByteArrayLiteral("image/png");
    if (aBytes.startsWith("\xFF\xD8"))
        return QByteArrayLiteral("image/jpeg");
    if (aBytes.startsWith("GIF8"))
        return QByteArrayLiteral("image/gif");
    return QByteArrayLiteral("application/octet-stream");
}

// What a panel's page may load: its own host alone (its page and images);
// inline styles and scripts stay as pages write them. No worker of any kind.
constexpr char cContentSecurityPolicy[] = "default-src 'self'; style-src 'self' 'unsafe-inline'; "
                                          "script-src 'self' 'unsafe-inline' 'unsafe-eval'; worker-src 'none'";

// Page HTML with the panel's own head in front: DNS prefetch off before
// anything of the page can turn it on, the content security policy and the
// panel's style sheet.
QString ComposePage(const QString& aHtml, const QString& aCss)
{
    const QString head = QStringLiteral("<meta charset=\"utf-8\">") + QLatin1String(TDnsPrefetchOff::cMeta) +
                         QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
                         QLatin1String(cContentSecurityPolicy) + QStringLiteral("\"><style>") + aCss + QStringLiteral("</style>");
    return TPageHead::Insert(aHtml, head);
}

}  // namespace

// Serves the panels' pages and images; a request names its panel by host.
class TPanelSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void Add(THtmlPanel* aPanel) { fPanels.insert(PanelHost(aPanel->fSerial), aPanel); }
    void Remove(THtmlPanel* aPanel) { fPanels.remove(PanelHost(aPanel->fSerial)); }

    void requestStarted(QWebEngineUrlRequestJob* aJob) override
    {
        try {
            const QUrl url = aJob->requestUrl();
            THtmlPanel* panel = fPanels.value(url.host());
            if (!panel) {
                aJob->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            // WebEngine asks for the page a panel is told to show (with no
            // initiator); the page asks for its own images. No other page
            // may read a panel's page or images.
            const QUrl initiator = aJob->initiator();
            if (!initiator.isEmpty() && !(IsPanelAddress(initiator) && initiator.host() == url.host())) {
                aJob->fail(QWebEngineUrlRequestJob::RequestDenied);
                return;
            }
            const bool isPage = url.path() == QLatin1String("/") && QUrlQuery(url).hasQueryItem(QStringLiteral("v"));
            const QByteArray bytes = isPage ? panel->ServePage() : panel->ServeImage(ImageName(url));
            if (bytes.isEmpty()) {
                aJob->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            auto* buffer = new QBuffer(aJob);
            buffer->setData(bytes);
            aJob->reply(isPage ? QByteArrayLiteral("text/html") : ImageMimeType(bytes), buffer);
        } catch (const std::exception& e) {
            qWarning("HTML panel: a request failed: %s", e.what());
            aJob->fail(QWebEngineUrlRequestJob::RequestFailed);
        }
    }

private:
    QHash<QString, THtmlPanel*> fPanels;
};

// The one object a panel's page may call: it reports link clicks.
class TPanelBridge : public QObject {
    Q_OBJECT

public:
    explicit TPanelBridge(THtmlPanel* aPanel) : QObject(aPanel), fPanel(aPanel) {}

    Q_INVOKABLE void linkClicked(const QString& aElementId)
    {
        const QUrl shown = fPanel->fView->page()->url();
        if (!IsPanelAddress(shown) || shown.host() != PanelHost(fPanel->fSerial))
            return;
        // The channel calls in the middle of WebEngine's own work, which
        // stands still until the call returns: a command that waits for a
        // page (a PDF, a document viewer) would wait for ever. So the click
        // is handled once the call has returned.
        QMetaObject::invokeMethod(
            fPanel, [panel = fPanel, aElementId] { panel->DeliverClick(aElementId); }, Qt::QueuedConnection);
    }

private:
    THtmlPanel* fPanel;
};

namespace {

// Loads nothing but its own panel's page: links, forms, scripts and dropped
// files cannot take a panel to another address.
class TPanelPage : public TBoundedWebPage {
public:
    TPanelPage(QWebEngineProfile* aProfile, QString aHost, QObject* aParent)
        : TBoundedWebPage(aProfile, aParent), fHost(std::move(aHost))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& aUrl, NavigationType aType, bool aIsMainFrame) override
    {
        if (!aIsMainFrame)
            return QWebEnginePage::acceptNavigationRequest(aUrl, aType, aIsMainFrame);
        return IsPanelAddress(aUrl) && aUrl.host() == fHost;
    }

private:
    QString fHost;
};

// Lets a panel's page load only what its own host of the program's scheme
// serves: no file, no other scheme, no network (WebSockets included), and
// nothing of another panel. It sees every request of the profile, those of
// frames and workers too.
class TPanelRequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& anInfo) override
    {
        const QUrl url = anInfo.requestUrl();
        const QUrl page = anInfo.firstPartyUrl();
        anInfo.block(!(IsPanelAddress(url) && IsPanelAddress(page) && url.host() == page.host()));
    }
};

struct TPanelProfile {
    QWebEngineProfile* profile;
    TPanelSchemeHandler* handler;
};

// The panels' profile, made with the first panel and freed with the
// application; off the record, so nothing is written to disk. File and
// network access of local content stay off, though the panels' pages are no
// local content (see RegisterUrlScheme); the request guard holds every page
// to its own host, and no document of a panel looks up the names of its
// links. Its pages keep no cookies and no storage: the engine keeps the
// storage of an off-the-record profile in the program's own process, where
// a page's IndexedDB alone could take gigabytes, for as long as it runs.
TPanelProfile& SharedProfile()
{
    static TPanelProfile shared{nullptr, nullptr};
    static QPointer<QWebEngineProfile> alive;
    if (!alive) {
        shared.profile = new QWebEngineProfile(QCoreApplication::instance());
        shared.profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        shared.profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        shared.profile->setUrlRequestInterceptor(new TPanelRequestGuard(shared.profile));
        shared.profile->cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest&) { return false; });
        shared.profile->scripts()->insert(TDnsPrefetchOff::Script());
        shared.handler = new TPanelSchemeHandler(shared.profile);
        shared.profile->installUrlSchemeHandler(THtmlPanel::cSchemeName, shared.handler);
        alive = shared.profile;
    }
    return shared;
}

QWebEngineScript ClickListenerScript()
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("quenlar-click-listener"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()) + QString::fromUtf8(cClickListener));
    return script;
}

quint32 gNextPanelSerial = 1;

}  // namespace

void THtmlPanel::RegisterUrlScheme()
{
    QWebEngineUrlScheme scheme(cSchemeName);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not local: WebEngine never lets its pages load a local file (a local
    // scheme would load its own images only with file access on). Secure, as
    // its pages come from the program itself.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

THtmlPanel::THtmlPanel(QWidget* aParent)
    : QWidget(aParent),
      fView(new QWebEngineView(this)),
      fStoppedNotice(new QWidget(this)),
      fStoppedText(new QLabel(fStoppedNotice)),
      fLoadAgain(new QPushButton(fStoppedNotice)),
      fSerial(gNextPanelSerial++)
{
    TPanelProfile& shared = SharedProfile();
    auto* page = new TPanelPage(shared.profile, PanelHost(fSerial), fView);
    page->scripts().insert(ClickListenerScript());
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("panel"), new TPanelBridge(this));
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    fView->setPage(page);
    TBoundedWebPage::RefuseColourBoxes(fView);
    fView->setContextMenuPolicy(Qt::NoContextMenu);
    setFocusProxy(fView);
    connect(page, &QWebEnginePage::loadingChanged, this, &THtmlPanel::OnLoadingChanged);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this](QWebEnginePage::RenderProcessTerminationStatus aStatus) {
        if (aStatus != QWebEnginePage::NormalTerminationStatus)
            ShowStopped();
    });
    fRetryLoad = new QTimer(this);
    fRetryLoad->setSingleShot(true);
    fRetryLoad->setInterval(cRetryLoadMs);
    connect(fRetryLoad, &QTimer::timeout, this, [this] {
        if (fStartedGeneration < fGeneration && !Stopped())
            LoadCurrentPage();
    });
    shared.handler->Add(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(cFocusFrameWidth, cFocusFrameWidth, cFocusFrameWidth, cFocusFrameWidth);
    layout->addWidget(fView);
    layout->addWidget(fStoppedNotice);
    LayOutStoppedNotice();
    connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
}

void THtmlPanel::LayOutStoppedNotice()
{
    fStoppedNotice->hide();
    fStoppedText->setObjectName(QStringLiteral("lblPageStopped"));
    fStoppedText->setWordWrap(true);
    fStoppedText->setAlignment(Qt::AlignCenter);
    fLoadAgain->setObjectName(QStringLiteral("btnLoadAgain"));
    auto* layout = new QVBoxLayout(fStoppedNotice);
    layout->addStretch();
    layout->addWidget(fStoppedText);
    layout->addWidget(fLoadAgain, 0, Qt::AlignHCenter);
    layout->addStretch();
    connect(fLoadAgain, &QPushButton::clicked, this, &THtmlPanel::ShowPage);
}

THtmlPanel::~THtmlPanel()
{
    SharedProfile().handler->Remove(this);
    // A page replaced in place whose answer is still to come is no longer
    // the panel's: the page calls it back while it is freed.
    ++fGeneration;
    // The page must go before its profile, which may outlive the panel.
    delete fView;
}

void THtmlPanel::SetImageHandler(TImageHandler aHandler)
{
    fImageHandler = std::move(aHandler);
}

void THtmlPanel::SetClickHandler(TClickHandler aHandler)
{
    fClickHandler = std::move(aHandler);
}

void THtmlPanel::SetHtml(const QString& aHtml)
{
    fHtml = aHtml;
    ShowPage();
}

void THtmlPanel::SetCss(const QString& aCss)
{
    fCss = aCss;
    ShowPage();
}

void THtmlPanel::BeginUpdate()
{
    ++fUpdateDepth;
}

void THtmlPanel::EndUpdate()
{
    if (fUpdateDepth > 0 && --fUpdateDepth == 0 && fChangedInUpdate)
        ShowPage();
}

void THtmlPanel::ShowPage()
{
    if (fUpdateDepth > 0) {
        fChangedInUpdate = true;
        return;
    }
    fChangedInUpdate = false;
    ++fGeneration;
    fStoppedNotice->hide();
    fView->show();
    if (fReplaceInPlace && fDocumentShown)
        ReplaceCurrentPage();
    else
        LoadCurrentPage();
}

void THtmlPanel::ReplaceCurrentPage()
{
    const quint64 generation = fGeneration;
    fStartedGeneration = generation;
    // A JSON string is a script literal of the same text.
    const QString page = QString::fromUtf8(QJsonDocument(QJsonArray{ComposePage(fHtml, fCss)}).toJson(QJsonDocument::Compact));
    const QString script = QString::fromLatin1(cReplaceDocument) + u'(' + page.mid(1, page.size() - 2) + u')';
    fView->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                 [panel = QPointer<THtmlPanel>(this), generation](const QVariant& aResult) {
                                     if (!panel || generation != panel->fGeneration || panel->Stopped())
                                         return;
                                     if (!aResult.toBool()) {
                                         // The document is gone (a crash, a reload): load the page.
                                         panel->fDocumentShown = false;
                                         panel->LoadCurrentPage();
                                         return;
                                     }
                                     panel->fLoadedGeneration = generation;
                                     panel->fLoadFailed = false;
                                     Q_EMIT panel->PageLoaded(true);
                                 });
}

void THtmlPanel::LoadCurrentPage()
{
    fView->page()->load(QUrl(QStringLiteral("%1://%2/?v=%3").arg(QLatin1String(cSchemeName), PanelHost(fSerial)).arg(fGeneration)));
}

void THtmlPanel::OnLoadingChanged(const QWebEngineLoadingInfo& aInfo)
{
    const quint64 generation = QUrlQuery(aInfo.url()).queryItemValue(QStringLiteral("v")).toULongLong();
    if (aInfo.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        fStartedGeneration = std::max(fStartedGeneration, generation);
        fDocumentShown = false;
        return;
    }
    if (aInfo.status() != QWebEngineLoadingInfo::LoadSucceededStatus &&
        aInfo.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return;
    if (generation != fGeneration) {
        // WebEngine now and then drops a page asked for while the one before
        // was loading: the earlier page finishes and the new one never
        // starts. When it has not started a moment later, it is asked for
        // again.
        if (fStartedGeneration < fGeneration)
            fRetryLoad->start();
        return;
    }
    fLoadedGeneration = fGeneration;
    fLoadFailed = aInfo.status() == QWebEngineLoadingInfo::LoadFailedStatus;
    fDocumentShown = !fLoadFailed;
    Q_EMIT PageLoaded(!fLoadFailed);
}

bool THtmlPanel::Stopped() const
{
    return !fStoppedNotice->isHidden();
}

void THtmlPanel::ShowStopped()
{
    fDocumentShown = false;
    fStoppedText->setText(Caption(QStringLiteral("THtmlPanel.msgPageStopped"),
                                  QStringLiteral("This page was stopped: it used more memory than a page may, or its engine failed.")));
    fLoadAgain->setText(Caption(QStringLiteral("THtmlPanel.btnLoadAgain"), QStringLiteral("Load again")));
    fView->hide();
    fStoppedNotice->show();
    // A page that was still loading never will; a loaded one is gone.
    fLoadFailed = true;
    if (fLoadedGeneration != fGeneration) {
        fLoadedGeneration = fGeneration;
        Q_EMIT PageLoaded(false);
    }
}

bool THtmlPanel::ShowsKeyboardFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == fView || fView->isAncestorOf(focus)) && window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void THtmlPanel::paintEvent(QPaintEvent*)
{
    if (!ShowsKeyboardFocus())
        return;
    QPainter painter(this);
    const qreal middle = cFocusFrameWidth / 2.0;
    painter.setPen(QPen(palette().color(QPalette::Highlight), cFocusFrameWidth));
    painter.drawRect(QRectF(rect()).adjusted(middle, middle, -middle, -middle));
}

bool THtmlPanel::WaitForLoad(int aTimeoutMs)
{
    if (fGeneration == 0)
        return false;
    TWebWait wait(aTimeoutMs);
    wait.QuitOn(this, &THtmlPanel::PageLoaded);
    if (!IsLoaded())
        wait.Run();
    return IsLoaded() && !fLoadFailed;
}

bool THtmlPanel::SaveToPdf(const QString& aFileName, const QPageLayout& aLayout, int aTimeoutMs)
{
    QByteArray pdf;
    bool done = false;
    TWebWait wait(aTimeoutMs);
    QPointer<QEventLoop> loop = wait.Loop();
    fView->page()->printToPdf(
        [&pdf, &done, loop](const QByteArray& aPdf) {
            if (!loop)
                return;
            pdf = aPdf;
            done = true;
            loop->quit();
        },
        aLayout);
    wait.Run();
    if (!done || pdf.isEmpty())
        return false;
    QSaveFile file(aFileName);
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size() && file.commit();
}

bool THtmlPanel::Print(QPrinter& aPrinter, int aTimeoutMs)
{
    if (aPrinter.outputFormat() == QPrinter::PdfFormat && !aPrinter.outputFileName().isEmpty())
        return SaveToPdf(aPrinter.outputFileName(), aPrinter.pageLayout(), aTimeoutMs);
    bool printed = false;
    bool done = false;
    TWebWait wait(aTimeoutMs);
    connect(fView, &QWebEngineView::printFinished, wait.Loop(), [&printed, &done, &wait](bool aOk) {
        printed = aOk;
        done = true;
        wait.Loop()->quit();
    });
    fView->print(&aPrinter);
    if (!done)
        wait.Run();
    return printed;
}

QByteArray THtmlPanel::ServePage() const
{
    return ComposePage(fHtml, fCss).toUtf8();
}

QByteArray THtmlPanel::ServeImage(const QString& aImageName) const
{
    return fImageHandler ? fImageHandler(aImageName) : QByteArray();
}

void THtmlPanel::DeliverClick(const QString& aElementId)
{
    if (!fClickHandler)
        return;
    try {
        fClickHandler(aElementId);
    } catch (const std::exception& e) {
        qWarning("HTML panel: a link command failed: %s", e.what());
    }
}

#include "uHtmlPanel.moc"
