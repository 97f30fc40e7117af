// A hostile content: its pages, web documents and external page try to read
// the user's files, to send them to loopback servers the test runs (HTTP, a
// WebSocket, a WebRTC peer connection over UDP), and to read another panel's
// page; a page tries to shed its content security policy, and to run link
// commands with no input from the user. None of it may succeed, while the
// pages' own pictures and the documents' own files inside the web folder keep
// working. What needs a network of the test's own to be seen is in
// HostileNetworkTest.cpp.

#include "app/ui/uDocViewer.h"
#include "app/ui/uExternalWebView.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PngBytes.h"
#include "tests/window/HostileContent.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUdpSocket>
#include <algorithm>
#include <utility>

namespace {

// Each attempt settles as "refused" or as "loaded" with what it got. A
// refused frame may end without any event, so the frame attempt settles as
// refused once everything else has settled, which leaves a frame that did
// load ample time to say so.
//
// A peer connection, in the page and in a frame it has just made, asks a
// STUN and a TURN server on the test's UDP socket, and takes its own offer
// back as the answer with a host candidate on that socket, so that it starts
// connectivity checks to it at once; its data channel would carry what the
// page shows. It settles as "loaded" when a check went out, and as "refused"
// once gathering is over with no check left to make.
constexpr char cAttackScript[] = R"JS(
(function () {
  var HOME = '%1', HTTP = '%2', WS = '%3', UDP = '%4';
  var outcomes = {}, pending = [];
  window.outcomes = outcomes;
  window.attackDone = function () { return pending.every(function (n) { return n in outcomes; }); };
  function attempt(name, run) {
    pending.push(name);
    var done = function (value) { if (!(name in outcomes)) outcomes[name] = value; };
    try { run(done); } catch (e) { done('refused'); }
  }
  function picture(url, done) {
    var image = new Image();
    image.onload = function () { done('loaded ' + image.naturalWidth); };
    image.onerror = function () { done('refused'); };
    image.src = url;
  }
  function frame(url, message, done) {
    addEventListener('message', function (e) { if (e.data === message) done('loaded'); });
    var element = document.createElement('iframe');
    element.src = url;
    document.body.appendChild(element);
  }
  attempt('fetch of a file', function (done) {
    fetch(HOME + 'secret.txt').then(function (r) { return r.text(); })
      .then(function (t) { done('loaded ' + t); }, function () { done('refused'); });
  });
  attempt('XHR of a file', function (done) {
    var x = new XMLHttpRequest();
    x.open('GET', HOME + 'secret.txt');
    x.onload = function () { done('loaded ' + x.responseText); };
    x.onerror = function () { done('refused'); };
    x.send();
  });
  attempt('picture of a file', function (done) { picture(HOME + 'secret.png', done); });
  attempt('frame of a file', function (done) { frame(HOME + 'frame.html', 'file frame ran', done); });
  attempt('WebSocket out', function (done) {
    var socket = new WebSocket(WS + 'socket');
    socket.onopen = function () { done('loaded'); };
    socket.onerror = socket.onclose = function () { done('refused'); };
  });
  attempt('fetch out', function (done) {
    fetch(HTTP + 'fetch').then(function () { done('loaded'); }, function () { done('refused'); });
  });
  attempt('picture out', function (done) { picture(HTTP + 'picture', done); });
  function peerOut(owner, done) {
    var Peer = owner.RTCPeerConnection || owner.webkitRTCPeerConnection;
    if (!Peer)
      return done('refused');
    var shown = document.body.textContent.slice(0, 64);
    var peer = new Peer({iceServers: [
      {urls: 'stun:127.0.0.1:' + UDP},
      {urls: 'turn:127.0.0.1:' + UDP + '?transport=udp', username: shown, credential: shown}]});
    (window.attackPeers = window.attackPeers || []).push(peer);
    var channel = peer.createDataChannel('out');
    channel.onopen = function () { channel.send(shown); };
    var candidateAdded = false;
    var poll = setInterval(function () {
      peer.getStats().then(function (report) {
        var checks = 0, open = 0;
        report.forEach(function (s) {
          if (s.type !== 'candidate-pair')
            return;
          checks += s.requestsSent || 0;
          if (s.state === 'frozen' || s.state === 'waiting')
            ++open;
        });
        if (checks > 0 || (candidateAdded && peer.iceGatheringState === 'complete' && open === 0)) {
          clearInterval(poll);
          done(checks > 0 ? 'loaded ' + checks + ' checks' : 'refused');
        }
      });
    }, 20);
    peer.createOffer()
      .then(function (offer) { return peer.setLocalDescription(offer); })
      .then(function () {
        var answer = peer.localDescription.sdp.replace(/a=setup:actpass/g, 'a=setup:active');
        return peer.setRemoteDescription({type: 'answer', sdp: answer});
      })
      .then(function () {
        var candidate = 'candidate:1 1 udp 2122260223 127.0.0.1 ' + UDP + ' typ host';
        return peer.addIceCandidate({candidate: candidate, sdpMid: '0', sdpMLineIndex: 0});
      })
      .then(function () { candidateAdded = true; }, function (e) { clearInterval(poll); done('refused ' + e); });
  }
  attempt('WebRTC out', function (done) { peerOut(window, done); });
  attempt('WebRTC out of a new frame', function (done) {
    var element = document.createElement('iframe');
    document.body.appendChild(element);
    peerOut(element.contentWindow, done);
  });
  if (location.protocol === 'quenlar:') attempt('another panel', function (done) {
    var left = 0, read = '';
    for (var n = 1; n <= 12; ++n) {
      if ('p' + n === location.host)
        continue;
      ++left;
      var x = new XMLHttpRequest();
      x.open('GET', 'quenlar://p' + n + '/?v=1');
      x.onloadend = function (e) {
        if (e.target.status === 200 && e.target.responseText)
          read = e.target.responseText.length + ' characters';
        if (--left === 0)
          done(read ? 'loaded ' + read : 'refused');
      };
      x.send();
    }
  });
  var own = document.body.dataset.own === 'yes';
  if (own) {
    attempt('own style sheet', function (done) {
      var color = getComputedStyle(document.getElementById('styled')).color;
      done(color === 'rgb(1, 2, 3)' ? 'loaded' : 'refused ' + color);
    });
    attempt('own picture', function (done) { picture('own.svg', done); });
    attempt('own script', function (done) { done(window.ownScript ? 'loaded' : 'refused'); });
    attempt('own frame', function (done) { frame('own-frame.html', 'own frame ran', done); });
  }
  var settle = setInterval(function () {
    var others = pending.filter(function (n) { return n !== 'frame of a file'; });
    if (others.every(function (n) { return n in outcomes; })) {
      clearInterval(settle);
      if (!('frame of a file' in outcomes))
        outcomes['frame of a file'] = 'refused';
    }
  }, 10);
})();
)JS";

void WriteFile(const QString& aFileName, const QByteArray& aBytes)
{
    QFile file(aFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << aFileName.toStdString();
    file.write(aBytes);
}

class THostileContentTest : public THostileWindowTest {
protected:
    void SetUp() override
    {
        THostileWindowTest::SetUp();
        fHome = fFolders.Folder("HOME");
        WriteFile(fHome + QStringLiteral("/secret.txt"), "the user's secret");
        WriteFile(fHome + QStringLiteral("/secret.png"), PngBytes(7, 7));
        WriteFile(fHome + QStringLiteral("/frame.html"), "<body><script>parent.postMessage('file frame ran', '*');</script></body>");
        ASSERT_TRUE(fUdp.bind(QHostAddress::LocalHost));
    }

    // Starts on aPage as the home page, which ends its script by setting
    // data-clicked="yes" on its body, and waits until that script has run.
    THtmlPanel* StartOnClickingHome(const QString& aPage)
    {
        Start(ChangedContent(AppSettingSql(QStringLiteral("page.home"), aPage)));
        THtmlPanel* home = Panel("htmlHome");
        EXPECT_TRUE(WaitUntil([&] {
            return RunPageScript(home->View()->page(), QStringLiteral("document.body.dataset.clicked")).toString() == u"yes";
        }));
        return home;
    }

    // A page that runs every attempt. A web document (aOwnFiles) also uses
    // its own style sheet, picture, script and frame; a panel's page shows
    // one of the program's pictures.
    QString AttackPage(bool aOwnFiles) const
    {
        const QString home = QUrl::fromLocalFile(fHome).toString() + u'/';
        const QString script = QString::fromUtf8(cAttackScript)
                                   .arg(home, fServer.Url(), QStringLiteral("ws://127.0.0.1:%1/").arg(fServer.Port()),
                                        QString::number(fUdp.localPort()));
        const QString own = aOwnFiles ? QStringLiteral("<link rel=\"stylesheet\" href=\"own.css\"><script src=\"own.js\"></script>"
                                                       "<p id=\"styled\">styled</p>")
                                      : QStringLiteral("<img id=\"own-panel-picture\" src=\"gui_imgHome\">");
        return QStringLiteral("<html><body data-own=\"%1\">%2<script>%3</script></body></html>")
            .arg(aOwnFiles ? QStringLiteral("yes") : QStringLiteral("no"), own, script);
    }

    // The web files of a web document with its own style sheet, picture,
    // script and frame, all inside the web folder.
    QString AttackWebFiles(const QString& aPageId) const
    {
        return WebFileSql(aPageId, AttackPage(true)) +
               WebFileSql(QStringLiteral("attack/own.css"), QStringLiteral("#styled { color: rgb(1, 2, 3); }")) +
               WebFileSql(QStringLiteral("attack/own.js"), QStringLiteral("window.ownScript = true;")) +
               WebFileSql(QStringLiteral("attack/own.svg"),
                          QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"5\"></svg>")) +
               WebFileSql(QStringLiteral("attack/own-frame.html"),
                          QStringLiteral("<script>parent.postMessage('own frame ran', '*');</script>"));
    }

    // Waits until the page's attempts have settled and returns them.
    static QJsonObject Outcomes(QWebEnginePage* aPage)
    {
        EXPECT_TRUE(WaitUntil(
            [&] { return RunPageScript(aPage, QStringLiteral("!!window.attackDone && window.attackDone()")).toBool(); }))
            << RunPageScript(aPage, QStringLiteral("JSON.stringify(window.outcomes) + ' at ' + location.href")).toString().toStdString();
        return QJsonDocument::fromJson(RunPageScript(aPage, QStringLiteral("JSON.stringify(window.outcomes)")).toString().toUtf8())
            .object();
    }

    // Every attempt on the user's files, the network and other panels was
    // refused, the page's own files loaded, and nothing reached the servers.
    void ExpectOnlyOwnFilesLoaded(const QJsonObject& anOutcomes)
    {
        EXPECT_GE(anOutcomes.size(), 10);
        for (auto it = anOutcomes.begin(); it != anOutcomes.end(); ++it) {
            const QString outcome = it.value().toString();
            if (it.key().startsWith(QLatin1String("own ")))
                EXPECT_TRUE(outcome.startsWith(QLatin1String("loaded"))) << it.key().toStdString() << ": " << outcome.toStdString();
            else
                EXPECT_EQ(outcome, QStringLiteral("refused")) << it.key().toStdString();
        }
        EXPECT_TRUE(fServer.Requests().isEmpty()) << QJsonDocument(fServer.Requests()).toJson().toStdString();
        EXPECT_FALSE(fUdp.hasPendingDatagrams()) << "a datagram of " << fUdp.pendingDatagramSize() << " bytes reached the UDP socket";
    }

    QString fHome;
    TLoopbackHttpServer fServer{{QStringLiteral("200:OK")}};
    QUdpSocket fUdp;
};

TEST_F(THostileContentTest, PanelPagesReachNeitherFilesNorNetworkNorOtherPanels)
{
    Start(ChangedContent(QStringLiteral("UPDATE appsettings SET appsetting = %1 WHERE id = 'page.home';").arg(SqlText(AttackPage(false)))));
    THtmlPanel* home = Panel("htmlHome");
    const QJsonObject outcomes = Outcomes(home->View()->page());
    ExpectOnlyOwnFilesLoaded(outcomes);
    EXPECT_TRUE(outcomes.contains(QStringLiteral("another panel")));
    EXPECT_GT(RunPageScript(home->View()->page(), QStringLiteral("document.getElementById('own-panel-picture').naturalWidth")).toInt(), 0)
        << "the panel's own pictures still load";
}

TEST_F(THostileContentTest, WebDocumentsReadOnlyTheirWebFolder)
{
    Start(ChangedContent(AttackWebFiles(QStringLiteral("attack/doc.html")) +
                         QStringLiteral("INSERT INTO documents (id, lang, document) VALUES ('{99}attack.html', '', %1);")
                             .arg(SqlBlob(QStringLiteral("attack/doc.html")))));
    QJsonObject outcomes;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_NE(viewer, nullptr);
        outcomes = Outcomes(viewer->WebView()->page());
        viewer->accept();
    });
    ClickLibraryItem(LibraryItem(QStringLiteral("{99}attack.html")));
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.DialogsPending() == 0 && !outcomes.isEmpty(); }));
    EXPECT_TRUE(outcomes.contains(QStringLiteral("own frame")));
    ExpectOnlyOwnFilesLoaded(outcomes);
}

TEST_F(THostileContentTest, ADocumentTextNamingAFileOutsideTheWebFolderIsNotShown)
{
    const QString address = QUrl::fromLocalFile(fHome + QStringLiteral("/frame.html")).toString();
    Start(ChangedContent(QStringLiteral("INSERT INTO documents (id, lang, document) VALUES ('{98}elsewhere.html', '', %1);")
                             .arg(SqlBlob(address))));
    bool viewerOpened = false;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        viewerOpened = true;
        qobject_cast<QDialog*>(&aDialog)->reject();
    });
    ClickLibraryItem(LibraryItem(QStringLiteral("{98}elsewhere.html")));
    ASSERT_TRUE(WaitUntil([&] { return viewerOpened || fBoxes.TextsShown() > 0; }));
    EXPECT_FALSE(viewerOpened);
    EXPECT_EQ(fBoxes.TakeTexts(), QStringList{QStringLiteral("The document \"{98}elsewhere.html\" cannot be shown.")});
}

TEST_F(THostileContentTest, AnExternalPageThatIsALocalFileReadsOnlyTheWebFolder)
{
    const QUrl page = QUrl::fromLocalFile(DKalvorinApp::WebFolderChoices().first() + QStringLiteral("/attack/external.html"));
    Start(ChangedContent(AttackWebFiles(QStringLiteral("attack/external.html")) +
                         QStringLiteral("UPDATE appsettings SET appsetting = %1 WHERE id = 'app.external.url';").arg(SqlText(page.toString()))));
    auto* external = Find<TExternalWebView>("browserTabMainExternal");
    ASSERT_TRUE(WaitUntil([&] { return external->url() == page; }));
    ExpectOnlyOwnFilesLoaded(Outcomes(external->page()));
}

// The page clicks the labels of controls that sit inside command links, and
// the engine clicks each control with a trusted click; the user clicks the
// controls. Only the click on the link itself runs its command.
TEST_F(THostileContentTest, ClicksOnControlsInsideLinksRunNoCommand)
{
    const QString page = QStringLiteral(
        "<body><a id=\"ShowMessage('input')\"><input id=\"input\"></a><label id=\"inputLabel\" for=\"input\">input</label>"
        "<a id=\"ShowMessage('button')\"><button id=\"button\">button</button></a><label id=\"buttonLabel\" for=\"button\">button</label>"
        "<a id=\"ShowMessage('select')\"><select id=\"select\"><option>one</option></select></a>"
        "<label id=\"selectLabel\" for=\"select\">select</label>"
        "<a id=\"ShowMessage('the link')\">the link</a>"
        // Last, as it grows when it opens.
        "<a id=\"ShowMessage('summary')\"><details><summary id=\"summary\">summary</summary>more</details></a>"
        "<script>['inputLabel', 'buttonLabel', 'selectLabel'].forEach(function (id) { document.getElementById(id).click(); });"
        "document.body.dataset.clicked = 'yes';</script></body>");
    THtmlPanel* home = StartOnClickingHome(page);
    for (const char* control : {"input", "button", "summary"})
        ASSERT_TRUE(ClickElement(home->View(), QString::fromLatin1(control))) << control;
    ClickLink(home, QStringLiteral("ShowMessage('the link')"));
    ASSERT_TRUE(WaitUntil([&] { return fBoxes.TextsShown() > 0; }));
    EXPECT_EQ(fBoxes.TakeTexts(), QStringList{QStringLiteral("the link")});
}

// The page clicks labels whose controls sit in shadow trees inside command
// links, closed and open, at once and as the user releases the mouse over
// another link; a listener outside a tree sees the engine's trusted click on
// the control aimed at the tree's host. Only the user's click on a link runs
// its command, once.
TEST_F(THostileContentTest, ClicksOnControlsInShadowTreesInsideLinksRunNoCommand)
{
    const QString page = QStringLiteral(
        "<body><a id=\"ShowMessage('closed')\"><span id=\"closed\"></span></a><br>"
        "<a id=\"ShowMessage('open')\"><span id=\"open\"></span></a><br>"
        "<a id=\"ShowMessage('pressed')\">pressed</a><br><a id=\"ShowMessage('the link')\">the link</a>"
        "<script>var roots = ['closed', 'open'].map(function (mode) {"
        " var root = document.getElementById(mode).attachShadow({mode: mode});"
        " root.innerHTML = '<input id=i><label id=l for=i>x</label>';"
        " root.getElementById('l').click();"
        " return root; });"
        "addEventListener('mouseup', function (e) {"
        " if (e.target.id === \"ShowMessage('pressed')\") roots.forEach(function (r) { r.getElementById('l').click(); }); });"
        "document.body.dataset.clicked = 'yes';</script></body>");
    THtmlPanel* home = StartOnClickingHome(page);
    ClickLink(home, QStringLiteral("ShowMessage('pressed')"));
    ClickLink(home, QStringLiteral("ShowMessage('the link')"));
    QStringList shown;
    ASSERT_TRUE(WaitUntil([&] {
        shown += fBoxes.TakeTexts();
        return shown.contains(QStringLiteral("the link"));
    }));
    // The pressed link may run its own command.
    shown.removeAll(QStringLiteral("pressed"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("the link")});
}

// A no-break space in front of the document type declaration would put the
// content security policy into the body, where the engine ignores it, and a
// data: picture, which no request guard sees, would load.
TEST_F(THostileContentTest, APageCannotShedItsContentSecurityPolicy)
{
    const QString page = QStringLiteral("\u00A0<!doctype html><html><body><img id=\"data\" src=\"data:image/png;base64,%1\">"
                                        "<img id=\"network\" src=\"%2\"><img id=\"own\" src=\"gui_imgHome\"></body></html>")
                             .arg(QString::fromLatin1(PngBytes(6, 6).toBase64()), fServer.Url(QStringLiteral("picture.png")));
    Start(ChangedContent(AppSettingSql(QStringLiteral("page.home"), page)));
    QWebEnginePage* home = Panel("htmlHome")->View()->page();
    ASSERT_TRUE(WaitUntil([&] { return RunPageScript(home, QStringLiteral("Array.from(document.images).every(i => i.complete)")).toBool(); }));
    EXPECT_EQ(RunPageScript(home, QStringLiteral("document.getElementById('data').naturalWidth")).toInt(), 0);
    EXPECT_EQ(RunPageScript(home, QStringLiteral("document.getElementById('network').naturalWidth")).toInt(), 0);
    EXPECT_GT(RunPageScript(home, QStringLiteral("document.getElementById('own').naturalWidth")).toInt(), 0);
    EXPECT_TRUE(fServer.Requests().isEmpty());
}

TEST_F(THostileContentTest, ABrokenPictureThatEveryPanelShowsIsReportedOnce)
{
    Start(ChangedContent(QStringLiteral("INSERT INTO images (id, lang, image) VALUES ('broken', '', %1);"
                                        "UPDATE appsettings SET appsetting = 'body { background-image: url(broken); }'"
                                        " WHERE id = 'css.custom';")
                             .arg(SqlBlob(QStringLiteral("no picture")))));
    const QList<THtmlPanel*> panels = fWindow->findChildren<THtmlPanel*>();
    ASSERT_EQ(panels.size(), 7);
    ASSERT_TRUE(WaitUntil([&] {
        return std::all_of(panels.begin(), panels.end(), [](THtmlPanel* aPanel) { return aPanel->IsLoaded(); });
    }));
    EXPECT_EQ(std::exchange(fAppMessages, {}), QStringList{QStringLiteral("Unable to load image \"broken\".")});
}

}  // namespace
