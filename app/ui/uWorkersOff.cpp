#include "app/ui/uWorkersOff.h"

namespace {

// The engine takes a policy from a meta element inside a head element the
// moment it is inserted, and keeps it when the element goes again, at once,
// before the page's own parser or scripts run.
constexpr char cPolicy[] = R"JS(
(function () {
  'use strict';
  var head = document.createElementNS('http://www.w3.org/1999/xhtml', 'head');
  var meta = document.createElementNS('http://www.w3.org/1999/xhtml', 'meta');
  meta.httpEquiv = 'Content-Security-Policy';
  meta.content = "worker-src 'none'";
  head.appendChild(meta);
  var parent = document.documentElement || document;
  parent.appendChild(head);
  parent.removeChild(head);
})();
)JS";

}  // namespace

QWebEngineScript TWorkersOff::Script()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quenlar-workers-off"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(cPolicy));
    return script;
}
