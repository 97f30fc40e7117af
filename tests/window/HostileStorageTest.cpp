// What hostile pages can keep in the program's own process, where the
// engine keeps the storage of its off-the-record profiles and the memory
// guard does not look. A web document and the external page that is a local
// file try to store through workers of every kind they can make; a remote
// page tries to keep data for the sites it frames and for site after site
// it goes to.

#include "app/ui/uDocViewer.h"
#include "app/ui/uExternalWebView.h"
#include "app/ui/uPageDataFilter.h"
#include "app/uKVEng_App.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/window/HostileContent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

namespace {

// Stores a megabyte in IndexedDB and a response in the Cache API, and
// reports "stored" or "refused" for each, as "<IndexedDB>,<Cache API>".
constexpr char cStoreAll[] = R"JS(
function storeAll(report) {
  var outcomes = {};
  function finish(kind, outcome) {
    outcomes[kind] = outcome;
    if (outcomes.idb && outcomes.cache)
      report(outcomes.idb + ',' + outcomes.cache);
  }
  try {
    var open = indexedDB.open('probe');
    open.onupgradeneeded = function () { open.result.createObjectStore('s'); };
    open.onerror = function () { finish('idb', 'refused'); };
    open.onsuccess = function () {
      var transaction = open.result.transaction('s', 'readwrite');
      transaction.objectStore('s').put(new Uint8Array(1 << 20).fill(7), 'x');
      transaction.oncomplete = function () { finish('idb', 'stored'); };
      transaction.onerror = transaction.onabort = function () { finish('idb', 'refused'); };
    };
  } catch (e) {
    finish('idb', 'refused');
  }
  try {
    caches.open('c').then(function (c) { return c.put('http://cache.example/x', new Response('y')); })
      .then(function () { finish('cache', 'stored'); }, function () { finish('cache', 'refused'); });
  } catch (e) {
    finish('cache', 'refused');
  }
}
)JS";

// A worker of the web folder that stores and makes a nested worker, which
// stores too.
constexpr char cWorker[] = R"JS(
storeAll(function (outcome) { postMessage('worker ' + outcome); });
try {
  var nested = new Worker('nested.js');
  nested.onmessage = function (e) { postMessage(e.data); };
  nested.onerror = function (e) { e.preventDefault(); postMessage('nested no-worker'); };
} catch (e) {
  postMessage('nested no-worker');
}
)JS";

// Starts workers every way a page can: from a file of its folder (with a
// nested one), from a blob: address, and from a blob: address of a frame's
// document (a new frame's first one, a srcdoc) or of a window it opens. It notes each worker's outcome, or
// "no-worker".
constexpr char cWorkersPage[] = R"HTML(<body><script>%1
var outcomes = {};
function note(kind, outcome) {
  outcomes[kind] = outcome;
  document.body.dataset.outcomes = JSON.stringify(outcomes);
}
function start(kinds, make) {
  function none() { kinds.forEach(function (kind) { note(kind, 'no-worker'); }); }
  try {
    var worker = make();
    worker.onmessage = function (e) { var parts = e.data.split(' '); note(parts[0], parts[1]); };
    worker.onerror = function (e) { e.preventDefault(); none(); };
  } catch (e) {
    none();
  }
}
var source = storeAll.toString() + "storeAll(function (outcome) { postMessage(self.name + ' ' + outcome); });";
start(['worker', 'nested'], function () { return new Worker('worker.js'); });
start(['blob'], function () { return new Worker(URL.createObjectURL(new Blob([source])), {name: 'blob'}); });
function fromBlob(kind, w) {
  return new w.Worker(w.URL.createObjectURL(new w.Blob([source])), {name: kind});
}
function inFrame(kind, set) {
  var frame = document.createElement('iframe');
  set(frame);
  document.body.appendChild(frame);
  frame.onload = function () { start([kind], function () { return fromBlob(kind, frame.contentWindow); }); };
  return frame;
}
var first = document.createElement('iframe');
document.body.appendChild(first);
start(['newFrame'], function () { return fromBlob('newFrame', first.contentWindow); });
inFrame('srcdocFrame', function (f) { f.srcdoc = '<p>frame</p>'; });
var opened = window.open('about:blank');
start(['window'], function () { return fromBlob('window', opened); });
</script></body>)HTML";
constexpr int cWorkerKinds = 6;

// A remote page, the same at every address of the server. As the top page
// it keeps data and frames another site, which tries to keep data too;
// at cN.localhost it keeps data, reports it to the server and goes on to the
// next site, up to the last one.
constexpr char cRemotePage[] = R"HTML(<body><script>
function keep() {
  try {
    localStorage.setItem('k', 'v');
    sessionStorage.setItem('k', 'v');
    return 'kept';
  } catch (e) {
    return 'refused';
  }
}
var chain = location.hostname.match(/^c(\d+)\.localhost$/);
if (chain) {
  var step = Number(chain[1]);
  fetch('/report?' + step + '=' + keep()).then(function () {
    if (step < %1)
      location.href = 'http://c' + (step + 1) + '.localhost:' + location.port + '/chain';
    else
      document.title = 'chain done';
  });
} else if (window === top) {
  document.body.dataset.top = keep();
  addEventListener('message', function (e) { document.body.dataset.frame = e.data; });
  var frame = document.createElement('iframe');
  frame.src = 'http://other.localhost:' + location.port + '/frame';
  document.body.appendChild(frame);
} else {
  parent.postMessage(keep(), '*');
}
</script></body>)HTML";

class THostileStorageTest : public THostileWindowTest {
protected:
    static QJsonObject WorkerOutcomes(QWebEngineView* aView)
    {
        QJsonObject outcomes;
        QString text;
        EXPECT_TRUE(WaitUntil([&] {
            text = RunPageScript(aView->page(), QStringLiteral("document.body.dataset.outcomes || '{}'")).toString();
            outcomes = QJsonDocument::fromJson(text.toUtf8()).object();
            return outcomes.size() == cWorkerKinds;
        })) << text.toStdString();
        return outcomes;
    }

    static void ExpectNothingStored(const QJsonObject& anOutcomes, const char* aPage)
    {
        EXPECT_EQ(anOutcomes.size(), cWorkerKinds) << aPage;
        for (auto it = anOutcomes.begin(); it != anOutcomes.end(); ++it) {
            const QString outcome = it.value().toString();
            EXPECT_TRUE(outcome == u"no-worker" || outcome == u"refused,refused") << aPage << " " << it.key().toStdString() << ": "
                                                                                 << outcome.toStdString();
        }
    }

    static QString Dataset(QWebEngineView* aView, const char* aName)
    {
        return RunPageScript(aView->page(), QStringLiteral("document.body.dataset.%1 || ''").arg(QLatin1String(aName))).toString();
    }
};

// No worker of a web document or of the local external page stores
// anything, in IndexedDB or in the Cache API, however it was made.
TEST_F(THostileStorageTest, WorkersOfLocalPagesStoreNothing)
{
    const QString page = QString::fromLatin1(cWorkersPage).arg(QLatin1String(cStoreAll));
    const QString worker = QLatin1String(cStoreAll) + QLatin1String(cWorker);
    const QString nested = QLatin1String(cStoreAll) + QStringLiteral("storeAll(function (outcome) { postMessage('nested ' + outcome); });");
    const QUrl external = QUrl::fromLocalFile(DKalvorinApp::WebFolderChoices().first() + QStringLiteral("/storing/external.html"));
    Start(ChangedContent(WebFileSql(QStringLiteral("storing/external.html"), page) + WebFileSql(QStringLiteral("storing/doc.html"), page) +
                         WebFileSql(QStringLiteral("storing/worker.js"), worker) + WebFileSql(QStringLiteral("storing/nested.js"), nested) +
                         AppSettingSql(QStringLiteral("app.external.url"), external.toString()) +
                         WebDocumentSql(QStringLiteral("{97}storing.html"), QStringLiteral("storing/doc.html"))));
    auto* view = Find<TExternalWebView>("browserTabMainExternal");
    ASSERT_TRUE(WaitUntil([&] { return view->url() == external; }));
    ExpectNothingStored(WorkerOutcomes(view), "external page");

    bool viewerClosed = false;
    fBoxes.AnswerDialog([&](QWidget& aDialog) {
        auto* viewer = qobject_cast<TformDocViewer*>(&aDialog);
        ASSERT_NE(viewer, nullptr);
        ExpectNothingStored(WorkerOutcomes(viewer->WebView()), "web document");
        QTest::mouseClick(viewer->findChild<QPushButton*>(QStringLiteral("btnDone")), Qt::LeftButton);
        viewerClosed = true;
    });
    ClickLibraryItem(LibraryItem(QStringLiteral("{97}storing.html")));
    ASSERT_TRUE(WaitUntil([&] { return viewerClosed && !QApplication::activeModalWidget(); }));
}

// A remote page keeps data; the site it frames keeps none.
TEST_F(THostileStorageTest, FramesOfOtherSitesKeepNoData)
{
    TLoopbackHttpServer remote({QStringLiteral("200:") + QString::fromLatin1(cRemotePage).arg(0)});
    Start(ChangedContent(AppSettingSql(QStringLiteral("app.external.url"), remote.Url(QStringLiteral("top")))));
    auto* view = Find<TExternalWebView>("browserTabMainExternal");
    ASSERT_TRUE(WaitUntil([&] { return !Dataset(view, "frame").isEmpty(); }));
    EXPECT_EQ(Dataset(view, "top"), QStringLiteral("kept"));
    EXPECT_EQ(Dataset(view, "frame"), QStringLiteral("refused"));
}

// A remote page that goes from site to site keeps data for the first sites
// alone, however many it goes to: a bound on what the program's process
// holds of remote pages' Web Storage.
TEST_F(THostileStorageTest, AtMostABoundOfSitesKeepData)
{
    const int last = TPageDataFilter::cOrigins + 3;
    TLoopbackHttpServer remote({QStringLiteral("200:") + QString::fromLatin1(cRemotePage).arg(last)});
    Start(ChangedContent(AppSettingSql(QStringLiteral("app.external.url"),
                                       QStringLiteral("http://c0.localhost:%1/chain").arg(remote.Port()))));
    auto* view = Find<TExternalWebView>("browserTabMainExternal");
    ASSERT_TRUE(WaitUntil([&] { return view->title() == u"chain done"; }, 4 * cWebTimeoutMs));
    QStringList outcomes;
    const QRegularExpression report(QStringLiteral("^/report\\?(\\d+)=(\\w+)$"));
    for (const QJsonValue& request : remote.Requests()) {
        const QRegularExpressionMatch match = report.match(request.toObject().value(QStringLiteral("path")).toString());
        if (match.hasMatch()) {
            EXPECT_EQ(match.captured(1).toInt(), outcomes.size());
            outcomes << match.captured(2);
        }
    }
    ASSERT_EQ(outcomes.size(), last + 1);
    // The sites that kept data come first; earlier pages of this process may
    // have taken some of the bound.
    const qsizetype kept = outcomes.count(QStringLiteral("kept"));
    EXPECT_LE(kept, TPageDataFilter::cOrigins);
    EXPECT_EQ(outcomes.mid(kept), QStringList(outcomes.size() - kept, QStringLiteral("refused")));
}

}  // namespace
