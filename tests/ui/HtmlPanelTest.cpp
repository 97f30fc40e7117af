#include "app/ui/uExternalWebView.h"
#include "app/ui/uHtmlPanel.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PngBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempDir.h"
#include "tests/ui/WebTestTools.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Closes every modal window the moment it opens, and counts them.
class TBoxCounter {
public:
    TBoxCounter()
    {
        fTimer.setInterval(5);
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++fCount;
                box->reject();
            }
        });
        fTimer.start();
    }

    int Count() const { return fCount; }

private:
    QTimer fTimer;
    int fCount = 0;
};

// A page that asks in a loop, notes the answers, and asks before it is left.
constexpr char cAskingPage[] = R"(<body><p id="text">asking</p><script>
  var answers = [];
  for (var i = 0; i < 50; ++i) {
    alert(i);
    answers.push(confirm(i), String(prompt(i, 'given')));
  }
  document.body.dataset.answers = answers.join(' ');
  addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'stay'; });
</script></body>)";

// Tries to keep 4 MB in IndexedDB and a little in every other storage of a
// page, and notes each as "kept" or "refused".
constexpr char cStorageProbe[] = R"JS(
(function () {
  var outcomes = {};
  window.storageOutcomes = outcomes;
  function attempt(name, run) {
    try {
      Promise.resolve(run()).then(function () { outcomes[name] = 'kept'; }, function () { outcomes[name] = 'refused'; });
    } catch (e) {
      outcomes[name] = 'refused';
    }
  }
  attempt('IndexedDB', function () {
    return new Promise(function (resolve, reject) {
      var open = indexedDB.open('probe');
      open.onupgradeneeded = function () { open.result.createObjectStore('s'); };
      open.onerror = reject;
      open.onsuccess = function () {
        var transaction = open.result.transaction('s', 'readwrite');
        transaction.objectStore('s').put(new Uint8Array(4 << 20).fill(7), 'x');
        transaction.oncomplete = resolve;
        transaction.onerror = transaction.onabort = reject;
      };
    });
  });
  attempt('localStorage', function () { localStorage.setItem('x', 'y'); });
  attempt('sessionStorage', function () { sessionStorage.setItem('x', 'y'); });
  attempt('Cache API', function () { return caches.open('c').then(function (c) { return c.put('/x', new Response('y')); }); });
  attempt('file system', function () {
    return new Promise(function (resolve, reject) { webkitRequestFileSystem(TEMPORARY, 1 << 20, resolve, reject); });
  });
  attempt('origin private file system', function () { return navigator.storage.getDirectory(); });
  attempt('WebSQL', function () { openDatabase('x', '1', 'x', 1 << 20); });
})();
)JS";
constexpr int cStorageKinds = 7;

// A shown panel that records every image name and click it passes on.
class HtmlPanelTest : public ::testing::Test {
protected:
    HtmlPanelTest()
    {
        fPanel.resize(800, 600);
        fPanel.show();
        fPanel.SetImageHandler([this](const QString& aName) {
            fImageNames << aName;
            return aName.endsWith(QLatin1String(".kv")) ? PngBytes(210, 24, Qt::red) : QByteArray();
        });
        fPanel.SetClickHandler([this](const QString& aId) { fClicks << aId; });
    }

    void Show(const QString& aHtml)
    {
        fPanel.SetHtml(aHtml);
        ASSERT_TRUE(fPanel.WaitForLoad(cWebTimeoutMs));
    }

    QVariant Script(const QString& aScript) { return RunPageScript(fPanel.View()->page(), aScript); }

    // Clicks the element and waits until aClicks link commands have arrived.
    void ClickAndWait(const QString& aElementId, qsizetype aClicks)
    {
        ASSERT_TRUE(ClickElement(fPanel.View(), aElementId));
        ASSERT_TRUE(WaitUntil([&] { return fClicks.size() >= aClicks; })) << aElementId.toStdString();
    }

    THtmlPanel fPanel;
    QStringList fImageNames;
    QStringList fClicks;
};

TEST_F(HtmlPanelTest, ClickOnLinkDeliversTheLinkElementsId)
{
    Show(QStringLiteral("<body><a id=\"RunAnalysis('x')\">Run</a><br>"
                        "<a id=\"ShowDocument(guide.rtf)\"><img id=\"inner\" src=\"none.png\" width=\"30\" height=\"30\"></a><br>"
                        "<p id=\"text\">plain text</p><a id=\"\" href=\"#\">no id</a><span id=\"noidlink\"></span>"
                        "<a id=\"sentinel\">end</a></body>"));
    ClickAndWait(QStringLiteral("RunAnalysis('x')"), 1);
    ClickAndWait(QStringLiteral("inner"), 2);
    // A click beside any link is no command; the sentinel shows it was handled.
    ASSERT_TRUE(ClickElement(fPanel.View(), QStringLiteral("text")));
    ClickAndWait(QStringLiteral("sentinel"), 3);
    EXPECT_EQ(fClicks, QStringList({QStringLiteral("RunAnalysis('x')"), QStringLiteral("ShowDocument(guide.rtf)"),
                                    QStringLiteral("sentinel")}));
}

TEST_F(HtmlPanelTest, ClicksMadeByPageScriptsAreNoCommands)
{
    Show(QStringLiteral("<body><a id=\"ClearUserDb()\">clear</a><a id=\"sentinel\">end</a></body>"));
    Script(QStringLiteral("document.getElementById('ClearUserDb()').click();"
                          "document.getElementById('ClearUserDb()').dispatchEvent(new MouseEvent('click', {bubbles: true}));"));
    ClickAndWait(QStringLiteral("sentinel"), 1);
    EXPECT_EQ(fClicks, QStringList({QStringLiteral("sentinel")}));
}

// Only the link itself, its text and its pictures take a click as the
// link's. A click aimed at a control inside a link is the control's, also the
// trusted click the engine makes on a control when a script clicks its label.
TEST_F(HtmlPanelTest, ClicksAimedAtControlsInsideALinkAreNoCommands)
{
    Show(QStringLiteral("<body>"
                        "<a id=\"ClearUserDb()\"><input id=\"input\" type=\"checkbox\"></a><label id=\"inputLabel\" for=\"input\">i</label>"
                        "<a id=\"ClearAllData()\"><button id=\"button\">b</button></a><label id=\"buttonLabel\" for=\"button\">b</label>"
                        "<a id=\"UnSkipAll()\"><select id=\"select\"><option>o</option></select></a>"
                        "<label id=\"selectLabel\" for=\"select\">s</label>"
                        "<a id=\"NextPage()\"><b id=\"bold\">bold</b> <img id=\"picture\" src=\"bar.kv\"></a>"
                        "<a id=\"sentinel\">end</a>"
                        // Last, as it grows when it opens.
                        "<a id=\"LogIn()\"><details><summary id=\"summary\">more</summary>inside</details></a></body>"));
    Script(QStringLiteral("['inputLabel', 'buttonLabel', 'selectLabel'].forEach(function (id) { document.getElementById(id).click(); });"));
    for (const char* control : {"input", "button", "summary"})
        ASSERT_TRUE(ClickElement(fPanel.View(), QString::fromLatin1(control))) << control;
    ClickAndWait(QStringLiteral("bold"), 1);
    ClickAndWait(QStringLiteral("picture"), 2);
    ClickAndWait(QStringLiteral("sentinel"), 3);
    EXPECT_EQ(fClicks, QStringList({QStringLiteral("NextPage()"), QStringLiteral("NextPage()"), QStringLiteral("sentinel")}));
}

// A script's click on a label makes the engine click the label's control
// with a trusted click. Inside a shadow tree, closed or open, that click
// reaches a listener outside aimed at the tree's host, which sits in a link.
TEST_F(HtmlPanelTest, ScriptsClickingLabelsInShadowTreesRunNoCommand)
{
    Show(QStringLiteral("<body><a id=\"ClearUserDb()\"><span id=\"closed\"></span></a>"
                        "<a id=\"ClearAllData()\"><span id=\"open\"></span></a><a id=\"sentinel\">end</a>"
                        "<script>['closed', 'open'].forEach(function (mode) {"
                        " var root = document.getElementById(mode).attachShadow({mode: mode});"
                        " root.innerHTML = '<input id=i><label id=l for=i>i</label><button id=b>b</button><label id=m for=b>b</label>';"
                        " root.getElementById('l').click(); root.getElementById('m').click(); });</script></body>"));
    ClickAndWait(QStringLiteral("sentinel"), 1);
    EXPECT_EQ(fClicks, QStringList({QStringLiteral("sentinel")}));
}

// While the user releases the mouse over one link, a script clicks a label
// whose control sits in a shadow tree inside another link, or inside the
// same one: the other link's command never runs, the pressed one's at most
// once.
TEST_F(HtmlPanelTest, AScriptClickingALabelAsTheUserReleasesRunsNoOtherCommand)
{
    for (const char* inside : {"ClearUserDb()", "NextPage()"}) {
        SCOPED_TRACE(inside);
        fClicks.clear();
        Show(QStringLiteral("<body><a id=\"NextPage()\"><span id=\"pressed\">next</span></a><br>"
                            "<a id=\"ClearUserDb()\">clear</a><br><a id=\"sentinel\">end</a>"
                            "<script>var root = document.getElementById('%1').appendChild(document.createElement('span'))"
                            ".attachShadow({mode: 'closed'});"
                            "root.innerHTML = '<input id=i><label id=l for=i>i</label>';"
                            "addEventListener('mouseup', function (e) {"
                            " if (e.target.id === 'pressed') root.getElementById('l').click(); });</script></body>")
                 .arg(QString::fromLatin1(inside)));
        ASSERT_TRUE(ClickElement(fPanel.View(), QStringLiteral("pressed")));
        ClickAndWait(QStringLiteral("sentinel"), 1);
        ASSERT_TRUE(WaitUntil([this] { return fClicks.endsWith(QStringLiteral("sentinel")); }));
        EXPECT_FALSE(fClicks.contains(QStringLiteral("ClearUserDb()")));
        EXPECT_LE(fClicks.count(QStringLiteral("NextPage()")), 1);
    }
}

// The user's click on a control in a shadow tree inside a link, and on
// anything in an open tree there, is not the link's; a click on the link's
// own text runs its command once.
TEST_F(HtmlPanelTest, UsersClicksInShadowTreesInsideALinkAreNoCommands)
{
    Show(QStringLiteral("<body><a id=\"ClearUserDb()\"><span id=\"closed\"></span></a><br>"
                        "<a id=\"ClearAllData()\"><span id=\"open\"></span></a><br>"
                        "<a id=\"NextPage()\"><b id=\"bold\">next</b></a><br><a id=\"sentinel\">end</a>"
                        "<script>window.roots = {};"
                        "['closed', 'open'].forEach(function (mode) {"
                        " var root = roots[mode] = document.getElementById(mode).attachShadow({mode: mode});"
                        " root.innerHTML = '<input id=field> <button id=button>b</button> <input id=box type=checkbox>"
                        "<label id=label for=box>box</label> <i id=text>text</i>'; });</script></body>"));
    const struct {
        const char* mode;
        const char* element;
    } clicks[] = {{"closed", "field"}, {"closed", "button"}, {"closed", "box"}, {"closed", "label"},
                  {"open", "field"},   {"open", "button"},   {"open", "box"},   {"open", "label"},
                  {"open", "text"}};
    for (const auto& click : clicks)
        ASSERT_TRUE(ClickElementFoundBy(fPanel.View(), QStringLiteral("roots.%1.getElementById('%2')")
                                                           .arg(QString::fromLatin1(click.mode), QString::fromLatin1(click.element))))
            << click.mode << ' ' << click.element;
    ClickAndWait(QStringLiteral("bold"), 1);
    ClickAndWait(QStringLiteral("sentinel"), 2);
    EXPECT_EQ(fClicks, QStringList({QStringLiteral("NextPage()"), QStringLiteral("sentinel")}));
}

// Enter on a focused link runs its command once, also on a link with an
// address, which stays where it is.
TEST_F(HtmlPanelTest, EnterOnAFocusedLinkRunsItsCommandOnce)
{
    Show(QStringLiteral("<body><a id=\"NextPage()\">next</a><a id=\"PrevPage()\" href=\"#end\">back</a>"
                        "<a id=\"away\" href=\"http://127.0.0.1:9/\">away</a><a id=\"sentinel\">end</a></body>"));
    const QUrl shown = fPanel.View()->page()->url();
    fPanel.View()->setFocus(Qt::TabFocusReason);
    const QStringList links{QStringLiteral("NextPage()"), QStringLiteral("PrevPage()"), QStringLiteral("away")};
    for (const QString& link : links) {
        Script(QStringLiteral("document.getElementById('%1').focus()").arg(link));
        ASSERT_TRUE(WaitUntil([&] { return Script(QStringLiteral("document.activeElement.id")).toString() == link; }));
        const qsizetype before = fClicks.size();
        QTest::keyClick(fPanel.View()->focusProxy(), Qt::Key_Return);
        // The key reaches the page after a while; the next focus must not overtake it.
        ASSERT_TRUE(WaitUntil([&] { return fClicks.size() > before; })) << link.toStdString();
    }
    ClickAndWait(QStringLiteral("sentinel"), 4);
    EXPECT_EQ(fClicks, links + QStringList{QStringLiteral("sentinel")});
    EXPECT_EQ(fPanel.View()->page()->url().adjusted(QUrl::RemoveFragment), shown.adjusted(QUrl::RemoveFragment));
}

// The content security policy reaches the head, and a document type
// declaration that the engine honours keeps the page in standards mode,
// whatever comes before either: a data: picture, which no request guard sees,
// and a picture from the network do not load, the panel's own one does.
TEST_F(HtmlPanelTest, ThePolicyHoldsWhateverThePageBeginsWith)
{
    TLoopbackHttpServer server({QStringLiteral("200:OK")});
    const QString pictures = QStringLiteral("<img id=\"data\" src=\"data:image/png;base64,%1\"><img id=\"network\" src=\"%2\">"
                                            "<img id=\"own\" src=\"bar.kv\">")
                                 .arg(QString::fromLatin1(PngBytes(4, 4).toBase64()), server.Url(QStringLiteral("picture.png")));
    const struct {
        QString start;
        bool standardsMode;
    } cases[] = {
        {QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body>"), true},
        {QStringLiteral("\uFEFF<!doctype html><body>"), true},
        {QStringLiteral("\u00A0<!doctype html><body>"), false},
        {QStringLiteral(" \t\r\n<!-- a comment --><!doctype html><body>"), true},
        {QStringLiteral("<!-- ends here --!><!doctype html><!-- <!doctype html> --><body>"), true},
        {QStringLiteral("<!---><?xml version=\"1.0\"?><!doctype html><body>"), true},
        {QStringLiteral("<!-- -- ><!doctype html> --><body>"), false},
        {QStringLiteral("<!-- -!><!doctype html> --><body>"), false},
        {QStringLiteral("plain text <!doctype html><body>"), false},
        {QStringLiteral("<html><body>"), false},
        {QStringLiteral("<!doctype html><html><head></head><head><title>second head</title></head><body>"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        Show(c.start + pictures + QStringLiteral("</body></html>"));
        ASSERT_TRUE(WaitUntil([this] { return Script(QStringLiteral("Array.from(document.images).every(i => i.complete)")).toBool(); }));
        EXPECT_EQ(Script(QStringLiteral("document.getElementById('data').naturalWidth")).toInt(), 0);
        EXPECT_EQ(Script(QStringLiteral("document.getElementById('network').naturalWidth")).toInt(), 0);
        EXPECT_EQ(Script(QStringLiteral("document.getElementById('own').naturalWidth")).toInt(), 210);
        EXPECT_EQ(Script(QStringLiteral("document.compatMode")).toString(),
                  c.standardsMode ? QStringLiteral("CSS1Compat") : QStringLiteral("BackCompat"));
    }
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(HtmlPanelTest, LinksDoNotTakeThePanelElsewhere)
{
    Show(QStringLiteral("<body><a id=\"away\" href=\"http://127.0.0.1:9/\">away</a><a id=\"sentinel\">end</a></body>"));
    const QUrl shown = fPanel.View()->page()->url();
    ClickAndWait(QStringLiteral("away"), 1);
    ClickAndWait(QStringLiteral("sentinel"), 2);
    EXPECT_EQ(fPanel.View()->page()->url(), shown);
}

TEST_F(HtmlPanelTest, ImageRequestsReachTheHandlerAsWrittenInThePage)
{
    const QStringList names{QStringLiteral("goalbar|stoplight|1|0.kv"), QStringLiteral("goalbar|histogram#ff0000|0|0.kv"),
                            QStringLiteral("GOALBAR|STOPLIGHT|0.5|0.2.KV"), QStringLiteral("gui_imgGears"),
                            QStringLiteral("name with spaces.png"), QStringLiteral("a?b.png"),
                            QStringLiteral("caf\u00E9.png")};
    QString html = QStringLiteral("<body>");
    for (qsizetype i = 0; i < names.size(); ++i)
        html += QStringLiteral("<img id=\"i%1\" src=\"%2\">").arg(i).arg(names[i]);
    Show(html + QStringLiteral("</body>"));
    EXPECT_EQ(QStringList(fImageNames).size(), names.size());
    for (const QString& name : names)
        EXPECT_TRUE(fImageNames.contains(name)) << name.toStdString() << " in " << fImageNames.join(u' ').toStdString();
    // The bytes answered are what the page shows; no bytes, no image.
    EXPECT_EQ(Script(QStringLiteral("document.getElementById('i0').naturalWidth")).toInt(), 210);
    EXPECT_EQ(Script(QStringLiteral("document.getElementById('i3').naturalWidth")).toInt(), 0);
}

TEST_F(HtmlPanelTest, StyleSheetAppliesAndAnUpdateLoadsOnce)
{
    QSignalSpy loads(&fPanel, &THtmlPanel::PageLoaded);
    fPanel.BeginUpdate();
    fPanel.SetCss(QStringLiteral("p { color: rgb(1, 2, 3); }"));
    fPanel.SetHtml(QStringLiteral("<!DOCTYPE html><html><body><p id=\"p\">styled</p></body></html>"));
    fPanel.EndUpdate();
    ASSERT_TRUE(fPanel.WaitForLoad(cWebTimeoutMs));
    EXPECT_EQ(loads.size(), 1);
    EXPECT_EQ(Script(QStringLiteral("getComputedStyle(document.getElementById('p')).color")).toString(),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(Script(QStringLiteral("document.compatMode")).toString(), QStringLiteral("CSS1Compat"));
}

// Pages replaced in place: no new load, the page's links take clicks and
// the keyboard as before, and scripts in a replacement never run.
TEST_F(HtmlPanelTest, APageReplacedInPlaceWorksAsALoadedOne)
{
    fPanel.SetReplaceInPlace(true);
    Show(QStringLiteral("<body><p id=\"first\">first</p></body>"));
    const QUrl loaded = fPanel.View()->page()->url();
    QSignalSpy navigations(fPanel.View()->page(), &QWebEnginePage::loadStarted);
    fPanel.SetCss(QStringLiteral("p { color: rgb(1, 2, 3); }"));
    Show(QStringLiteral("<body dir=\"rtl\"><p id=\"second\">second</p><img src=\"bar.kv\">"
                        "<script>document.body.dataset.ran = 'yes';</script>"
                        "<a id=\"NextPage()\">next</a></body>"));
    EXPECT_EQ(navigations.size(), 0);
    EXPECT_EQ(fPanel.View()->page()->url(), loaded);
    EXPECT_EQ(Script(QStringLiteral("document.getElementById('first') === null && document.body.dir")).toString(),
              QStringLiteral("rtl"));
    EXPECT_EQ(Script(QStringLiteral("getComputedStyle(document.getElementById('second')).color")).toString(),
              QStringLiteral("rgb(1, 2, 3)"));
    EXPECT_EQ(Script(QStringLiteral("document.body.dataset.ran || 'no'")).toString(), QStringLiteral("no"));
    ASSERT_TRUE(WaitUntil([this] { return fImageNames.contains(QStringLiteral("bar.kv")); }));

    ClickAndWait(QStringLiteral("NextPage()"), 1);
    // The keyboard reaches the command link, and Enter on it is a click.
    fPanel.View()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([this] { return Script(QStringLiteral("document.activeElement.id")).toString() == u"NextPage()"; }));
    QTest::keyClick(fPanel.View()->focusProxy(), Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([this] { return fClicks.size() == 2; }));
    EXPECT_EQ(fClicks, QStringList({QStringLiteral("NextPage()"), QStringLiteral("NextPage()")}));
}

// Pages from outside, shown in the external kind of view: their clicks and
// image requests must never reach a panel, even one that is showing a page.
class ExternalWebViewTest : public HtmlPanelTest {
protected:
    void ShowExternal(const QUrl& anAddress, const QString& aLocalFolder)
    {
        fExternal.resize(800, 600);
        fExternal.show();
        bool loaded = false;
        QObject context;
        QObject::connect(&fExternal, &QWebEngineView::loadFinished, &context, [&loaded] { loaded = true; });
        ASSERT_TRUE(fExternal.SetAddress(anAddress, aLocalFolder));
        ASSERT_TRUE(WaitUntil([&loaded] { return loaded; }));
    }

    // A page in a file of aFolder.
    static QUrl LocalPage(const TTempDir& aFolder, const QString& aHtml)
    {
        QFile page(aFolder.File(QStringLiteral("page.html")));
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(aHtml.toUtf8());
        return QUrl::fromLocalFile(page.fileName());
    }

    QString ExternalScript(const QString& aScript) { return RunPageScript(fExternal.page(), aScript).toString(); }

    // A page that tries both ways into the panel, and notes what happened.
    QString AttackPage() const
    {
        const QString base = QStringLiteral("quenlar://p%1/").arg(PanelSerial());
        return QStringLiteral("<body><a id=\"RunAnalysis('x')\">run</a>"
                              "<img src=\"%1goalbar|stoplight|1|0.kv\" onload=\"document.body.dataset.img='loaded'\""
                              " onerror=\"document.body.dataset.img='error'\">"
                              "<iframe src=\"%1goalbar|stoplight|0|0.kv\" onload=\"document.body.dataset.frame='done'\"></iframe>"
                              "<script>document.addEventListener('click', function (e) { document.body.dataset.click = e.target.id; });"
                              "</script></body>")
            .arg(base);
    }

    QString PanelSerial() const { return fPanel.View()->page()->url().host().mid(1); }

    // The page's answers to its questions once it has loaded.
    static QString Answers(QWebEnginePage* aPage)
    {
        return RunPageScript(aPage, QStringLiteral("document.body.dataset.answers")).toString();
    }

    // What the page could keep, each kind of storage "kept" or "refused".
    static QJsonObject StorageOutcomes(QWebEnginePage* aPage)
    {
        aPage->runJavaScript(QString::fromLatin1(cStorageProbe));
        const QString count = QStringLiteral("Object.keys(window.storageOutcomes).length");
        EXPECT_TRUE(WaitUntil([&] { return RunPageScript(aPage, count).toInt() == cStorageKinds; }));
        return QJsonDocument::fromJson(RunPageScript(aPage, QStringLiteral("JSON.stringify(window.storageOutcomes)")).toString().toUtf8())
            .object();
    }

    static void ExpectEvery(const QJsonObject& anOutcomes, const QString& anOutcome)
    {
        EXPECT_EQ(anOutcomes.size(), cStorageKinds);
        for (auto it = anOutcomes.begin(); it != anOutcomes.end(); ++it)
            EXPECT_EQ(it.value().toString(), anOutcome) << it.key().toStdString();
    }

    TExternalWebView fExternal;
};

TEST_F(ExternalWebViewTest, RemoteAndLocalPagesReachNeitherCommandsNorImages)
{
    Show(QStringLiteral("<body><img src=\"goalbar|stoplight|1|0.kv\"></body>"));
    fImageNames.clear();
    TLoopbackHttpServer remote({QStringLiteral("200:") + AttackPage()});
    TTempDir folder;
    for (const QUrl& address : {QUrl(remote.Url(QStringLiteral("page.html"))), LocalPage(folder, AttackPage())}) {
        SCOPED_TRACE(address.toString().toStdString());
        ShowExternal(address, folder.Path());
        ASSERT_TRUE(ClickElement(&fExternal, QStringLiteral("RunAnalysis('x')")));
        ASSERT_TRUE(WaitUntil([this] { return ExternalScript(QStringLiteral("document.body.dataset.click || ''")) != QString(); }));
        ASSERT_TRUE(WaitUntil([this] { return ExternalScript(QStringLiteral("document.body.dataset.img || ''")) != QString(); }));
        ASSERT_TRUE(WaitUntil([this] { return ExternalScript(QStringLiteral("document.body.dataset.frame || ''")) != QString(); }));
        EXPECT_EQ(ExternalScript(QStringLiteral("document.body.dataset.img")), QStringLiteral("error"));
        EXPECT_EQ(ExternalScript(QStringLiteral("typeof qt")), QStringLiteral("undefined"));
    }
    EXPECT_TRUE(fClicks.isEmpty());
    EXPECT_TRUE(fImageNames.isEmpty()) << fImageNames.join(u' ').toStdString();
}

TEST_F(ExternalWebViewTest, GoesNeitherToTheProgramsSchemeNorToFilesOutsideItsFolder)
{
    Show(QStringLiteral("<body>panel</body>"));
    TTempDir folder;
    ShowExternal(LocalPage(folder, QStringLiteral("<body>outside</body>")), folder.Path());
    const QUrl before = fExternal.page()->requestedUrl();
    for (const QUrl& address : {fPanel.View()->page()->url(), QUrl::fromLocalFile(folder.File(QStringLiteral("../page.html"))),
                                QUrl(QStringLiteral("ftp://127.0.0.1/page.html")), QUrl(QStringLiteral("data:text/html,page"))}) {
        EXPECT_FALSE(fExternal.SetAddress(address, folder.Path())) << address.toString().toStdString();
        EXPECT_EQ(fExternal.page()->requestedUrl(), before);
    }
}

// A page's dialogs, asked in a loop, open no box and are answered at once:
// confirm and prompt as Cancel. A page that asks before it is left, after a
// click of the user's, is left when the program shows another.
TEST_F(ExternalWebViewTest, PageDialogsOpenNoBoxAndAPageIsAlwaysLeft)
{
    TBoxCounter boxes;
    const QString expected = QStringList(50, QStringLiteral("false null")).join(u' ');
    Show(QString::fromLatin1(cAskingPage));
    EXPECT_EQ(Answers(fPanel.View()->page()), expected);
    ASSERT_TRUE(ClickElement(fPanel.View(), QStringLiteral("text")));
    Show(QStringLiteral("<body>next</body>"));

    TTempDir folder;
    QFile next(folder.File(QStringLiteral("next.html")));
    ASSERT_TRUE(next.open(QIODevice::WriteOnly) && next.write("<body>next</body>") > 0);
    next.close();
    ShowExternal(LocalPage(folder, QString::fromLatin1(cAskingPage)), folder.Path());
    EXPECT_EQ(Answers(fExternal.page()), expected);
    ASSERT_TRUE(ClickElement(&fExternal, QStringLiteral("text")));
    ShowExternal(QUrl::fromLocalFile(next.fileName()), folder.Path());
    EXPECT_EQ(fExternal.url(), QUrl::fromLocalFile(next.fileName()));
    EXPECT_EQ(boxes.Count(), 0);
}

// The engine keeps the storage of the pages' off-the-record profiles in the
// program's own process: a panel and a local page keep nothing there, while a
// remote page keeps what a browser lets it keep.
TEST_F(ExternalWebViewTest, PanelsAndLocalPagesKeepNoDataWhileRemotePagesDo)
{
    Show(QStringLiteral("<body>panel</body>"));
    ExpectEvery(StorageOutcomes(fPanel.View()->page()), QStringLiteral("refused"));
    TTempDir folder;
    ShowExternal(LocalPage(folder, QStringLiteral("<body>local</body>")), folder.Path());
    ExpectEvery(StorageOutcomes(fExternal.page()), QStringLiteral("refused"));
    TLoopbackHttpServer remote({QStringLiteral("200:<body>remote</body>")});
    ShowExternal(QUrl(remote.Url(QStringLiteral("page.html"))), folder.Path());
    ExpectEvery(StorageOutcomes(fExternal.page()), QStringLiteral("kept"));
}

}  // namespace
