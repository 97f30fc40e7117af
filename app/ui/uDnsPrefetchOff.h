#pragma once
// TDnsPrefetchOff: keeps pages from having the engine look up the names
// their links point to. Such a lookup goes out beside every request guard
// and content security policy, and a page turns it on with the
// x-dns-prefetch-control "on"; a document that has seen "off" ignores any
// later "on".
//
// cMeta goes first into the pages the program composes. Script() turns it
// off in every document of a page as the engine loads it, those of frames
// (from a file, a blob: address or a srcdoc) included. It comes late or not
// at all to the documents the engine makes without loading anything (a new
// frame's first, empty one, which every frame has until the one it loads
// takes its place; one at about:blank; one of a javascript: address): a page
// script that writes the "on" and a link into one of those at once still has
// the link's name looked up.

#include <QWebEngineScript>

class TDnsPrefetchOff {
public:
    static constexpr char cMeta[] = "<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">";

    // For a page's or a profile's scripts.
    static QWebEngineScript Script();
};
