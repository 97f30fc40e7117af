#pragma once
// TDnsPrefetchOff: keeps pages from having the engine look up the names
// their links point to. Such a lookup goes out beside every request guard
// and content security policy, and a page turns it on with the
// x-dns-prefetch-control "on"; a document that has seen "off" ignores any
// later "on".
//
// cMeta goes first into the pages the program composes. Script() turns it
// off in every document of a page as the engine creates it, frames with an
// address or a srcdoc included. It does not reach a new frame's first, empty
// document, nor the document a javascript: address makes: a page script that
// writes the "on" and a link into one of those at once still has the link's
// name looked up.

#include <QWebEngineScript>

class TDnsPrefetchOff {
public:
    static constexpr char cMeta[] = "<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">";

    // For a page's or a profile's scripts.
    static QWebEngineScript Script();
};
