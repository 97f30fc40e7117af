#include "app/ui/uDnsPrefetchOff.h"

namespace {

// A document takes the switch from a meta element the moment it is inserted
// anywhere in it; the element goes again at once, before the page's own
// parser or scripts run. It is made an HTML element in any kind of document.
constexpr char cSwitchOff[] = R"JS(
(function () {
  'use strict';
  var meta = document.createElementNS('http://www.w3.org/1999/xhtml', 'meta');
  meta.httpEquiv = 'x-dns-prefetch-control';
  meta.content = 'off';
  var parent = document.documentElement || document;
  parent.appendChild(meta);
  parent.removeChild(meta);
})();
)JS";

}  // namespace

QWebEngineScript TDnsPrefetchOff::Script()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quenlar-dns-prefetch-off"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(cSwitchOff));
    return script;
}
