#pragma once
// TWebReach: what a web page from outside the program's panels may load.
// A local page (a web document, an external page that is a local file)
// reaches the files inside one folder and nothing else: no other file, no
// network. A remote page reaches the network (http, https and their
// WebSockets) and no local file, nor the program's own scheme. A view that
// was given no page reaches nothing.
//
// A path reaches into the folder after "." and ".." are resolved and
// symbolic links are followed: those of the path itself where it exists,
// else those of its nearest existing parent.
//
// A local page shows as a document (its own, a frame's, one its links lead
// to) only an HTML file or a picture, known by the ending of its name alone:
// the engine gives those endings their types itself, before the system's
// list of types and without looking into the file. A document the engine
// would read as XML (XHTML, SVG, the HTML an XSLT style sheet makes) switches
// the lookup of its links' names back on before anything of the program
// runs in it (see TDnsPrefetchOff); a document that a page makes itself
// from a blob: or data: address may be one, and only the page knows.

#include <QString>
#include <QUrl>

class TWebReach {
public:
    // Reaches nothing.
    TWebReach() = default;
    static TWebReach Folder(const QString& aFolder);
    static TWebReach Network();
    // The reach of a page shown at aPage: the network for an http(s) page,
    // else aLocalFolder. A page its own reach does not allow is not shown.
    static TWebReach OfPage(const QUrl& aPage, const QString& aLocalFolder);

    bool Allows(const QUrl& aUrl) const;
    // Whether a page of this reach may show aUrl as a document: a remote
    // page any address it reaches, a local page only an HTML file or a
    // picture it reaches.
    bool ShowsDocument(const QUrl& aUrl) const;

private:
    enum class TKind { Nothing, Folder, Network };

    bool IsInsideFolder(const QString& aPath) const;

    TKind fKind = TKind::Nothing;
    QString fFolder;
};
