#pragma once
// TWorkersOff: keeps a local page (a web document, an external page that is
// a local file) from starting workers. A dedicated worker keeps IndexedDB
// and the Cache API whatever the profile's cookie filter says for its page,
// and the engine keeps them in the program's own process, where a worker
// could take gigabytes that stay until the program ends.
//
// Script() gives every HTML document of such a page, those of its frames
// from a file included, the content security policy "worker-src 'none'"
// before the page's own scripts run: no worker from a file, a blob: or a
// data: address. The documents the engine makes without loading anything (a
// new frame's first, empty one, one at about:blank, one from a srcdoc) take
// the policy over from the document that makes them.

#include <QWebEngineScript>

class TWorkersOff {
public:
    // For a page's scripts.
    static QWebEngineScript Script();
};
