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

private:
    enum class TKind { Nothing, Folder, Network };

    bool IsInsideFolder(const QString& aPath) const;

    TKind fKind = TKind::Nothing;
    QString fFolder;
};
