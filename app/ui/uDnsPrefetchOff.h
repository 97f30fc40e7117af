#pragma once
// TDnsPrefetchOff: keeps pages from having the engine look up the names
// their links point to. Such a lookup goes out beside every request guard
// and content security policy, and a page turns it on with the
// x-dns-prefetch-control "on"; a document that has seen "off" ignores any
// later "on".
//
// cMeta goes first into the pages the program composes. Script() turns it
// off in every HTML document of a page as the engine loads it, those of
// frames (from a file or a srcdoc) included: the engine runs it in a task of
// its own once the document is committed, before the HTML parser, which
// parses in later tasks, has read anything of it. The XML parser reads what
// has arrived at once, so an XML document (XHTML, SVG, and the page an XSLT
// style sheet makes of one, which the script never sees) has taken its own
// "on" and looked up its links' names before the script runs: the views of
// outside pages do not show such documents, nor any a page makes from a
// blob: or data: address (TWebReach::ShowsDocument), and the panels' pages
// cannot load one.
//
// The script comes late or not at all to the documents the engine makes
// without loading anything (a new frame's first, empty one, which every frame
// has until the one it loads takes its place; one at about:blank; one of a
// javascript: address): a page script that writes the "on" and a link into
// one of those at once still has the link's name looked up.

#include <QWebEngineScript>

class TDnsPrefetchOff {
public:
    static constexpr char cMeta[] = "<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">";

    // For a page's or a profile's scripts.
    static QWebEngineScript Script();
};
