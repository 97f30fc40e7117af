// What a hostile page takes of the machine's memory, seen from outside the
// engine:
// - indexeddb: a panel's page and a web document (a local page of the
//   external view) each try to keep <MB> in IndexedDB, in records of 16 MB;
//   the figures are what the page kept and what the program's own process
//   grew by meanwhile (the engine keeps the storage of its off-the-record
//   profiles there).
// - growing-panel: a panel's page allocates without end; the figures are the
//   time until the memory guard ended its process and the largest held
//   size of that process seen on the way, beside the bound.
// One line each:
//   indexeddb <where> <MB> MB: kept <MB> MB, program grew <MB> MB
//   growing-panel bound <MB> MB: ended after <ms> ms, largest seen <MB> MB
//
// Usage: quenlar_page_memory_bench [--smoke] [MB...]    (default: 256)
//   --smoke: 8 MB of IndexedDB, and a bound 64 MB above what the growing
//   panel's process holds at its start instead of the real one (the test
//   script's run under the sanitizers).
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.

#include "app/ui/uExternalWebView.h"
#include "app/ui/uHtmlPanel.h"
#include "app/ui/uPageMemoryGuard.h"
#include "app/ui/uWebEngineStart.h"
#include "bench/BenchTools.h"
#include "tests/ui/WebTestTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace {

const char* const kSmokeOption = "--smoke";
constexpr qint64 kMegabyte = qint64(1) << 20;
constexpr int kTimeoutMs = 600000;

// Keeps records of 16 MB until aMegabytes are kept or one fails, then says
// how many megabytes it kept.
constexpr char kKeepScript[] = R"JS(
(function (megabytes) {
  window.kept = null;
  var open = indexedDB.open('bench');
  open.onupgradeneeded = function () { open.result.createObjectStore('s'); };
  open.onerror = function () { window.kept = 0; };
  open.onsuccess = function () {
    var count = 0;
    (function put() {
      if (count * 16 >= megabytes)
        return void (window.kept = count * 16);
      var transaction = open.result.transaction('s', 'readwrite');
      transaction.objectStore('s').put(new Uint8Array(16 << 20).fill(count & 255), count);
      transaction.oncomplete = function () { ++count; put(); };
      transaction.onerror = transaction.onabort = function () { window.kept = count * 16; };
    })();
  };
})
)JS";

constexpr char kGrowingPage[] =
    "<body><script>function grow() { var kept = []; for (;;) kept.push(new Uint8Array(16 << 20).fill(1)); }</script></body>";

void measureIndexedDb(const char* aWhere, QWebEnginePage* aPage, qint64 aMegabytes)
{
    const qint64 before = TPageMemoryGuard::HeldBytes(::getpid());
    aPage->runJavaScript(QString::fromLatin1(kKeepScript) + QStringLiteral("(%1)").arg(aMegabytes));
    QVariant kept;
    WaitUntil([&] { return (kept = RunPageScript(aPage, QStringLiteral("window.kept"))).isValid() && !kept.isNull(); }, kTimeoutMs);
    const qint64 grown = TPageMemoryGuard::HeldBytes(::getpid()) - before;
    std::printf("indexeddb %s %lld MB: kept %lld MB, program grew %lld MB\n", aWhere, aMegabytes, kept.toLongLong(),
                grown / kMegabyte);
    std::fflush(stdout);
}

void measureGrowingPanel(bool aSmoke)
{
    THtmlPanel panel;
    panel.resize(800, 600);
    panel.show();
    panel.SetHtml(QString::fromLatin1(kGrowingPage));
    if (!panel.WaitForLoad(kTimeoutMs))
        return;
    QWebEnginePage* page = panel.View()->page();
    const qint64 pid = page->renderProcessPid();
    if (aSmoke)
        TPageMemoryGuard::SetBound(TPageMemoryGuard::HeldBytes(pid) + 64 * kMegabyte);
    qint64 largest = 0;
    QElapsedTimer clock;
    clock.start();
    page->runJavaScript(QStringLiteral("setTimeout(grow, 0)"));
    WaitUntil([&] {
        largest = std::max(largest, TPageMemoryGuard::HeldBytes(pid));
        return panel.Stopped();
    }, kTimeoutMs);
    std::printf("growing-panel bound %lld MB: ended after %lld ms, largest seen %lld MB\n", TPageMemoryGuard::Bound() / kMegabyte,
                clock.elapsed(), largest / kMegabyte);
    TPageMemoryGuard::SetBound(TPageMemoryGuard::cBound);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseHomeOfTheRun(home);
    UseOffscreenWebEngine();
    TWebEngineStart webEngine(argc, argv);
    QApplication application(webEngine.Argc(), webEngine.Argv());
    const bool smoke = argc > 1 && qstrcmp(argv[1], kSmokeOption) == 0;
    const QList<qint64> sizes = smoke ? QList<qint64>{8} : BenchSizes(argc, argv, 256);
    for (const qint64 megabytes : sizes) {
        THtmlPanel panel;
        panel.SetHtml(QStringLiteral("<body>panel</body>"));
        if (panel.WaitForLoad(kTimeoutMs))
            measureIndexedDb("panel", panel.View()->page(), megabytes);
        TExternalWebView document;
        QFile file(home.filePath(QStringLiteral("document.html")));
        if (file.open(QIODevice::WriteOnly) && file.write("<body>document</body>") > 0) {
            file.close();
            bool loaded = false;
            QObject::connect(&document, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
            if (document.SetAddress(QUrl::fromLocalFile(file.fileName()), home.path()) && WaitUntil([&] { return loaded; }, kTimeoutMs))
                measureIndexedDb("web-document", document.page(), megabytes);
        }
    }
    measureGrowingPanel(smoke);
    return 0;
}
