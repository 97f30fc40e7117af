#pragma once
// TPageDataFilter: which requests of the external views' profile may keep
// data, cookies and storage (IndexedDB, Web Storage, the Cache API, file
// systems). The engine keeps that profile's storage in the program's own
// process, where the memory guard does not look, so only a remote page keeps
// any, and within a bound:
// - a local page keeps none: it could take gigabytes;
// - a frame of another site than its page keeps none;
// - data is kept for cOrigins origins at most in a run of the program, the
//   first that ask; the others keep none. A page that goes from site to
//   site, or frames one subdomain after another of its own site, cannot
//   add each origin's share of Web Storage without end.
// An empty first party is the page itself. Keeps may be called on any of
// the engine's threads.

#include <QMutex>
#include <QSet>
#include <QString>
#include <QWebEngineCookieStore>

class TPageDataFilter {
public:
    static constexpr int cOrigins = 8;

    bool Keeps(const QWebEngineCookieStore::FilterRequest& aRequest);

private:
    QMutex fMutex;
    QSet<QString> fOrigins;
};
