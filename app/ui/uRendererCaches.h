#pragma once
// TRendererCaches: keeps the shader caches of the system's OpenGL renderer
// off a disk that cannot hold them. Mesa keeps the shaders it compiled in a
// cache folder and maps that cache's index into memory; a page of it that
// the disk cannot back (a full disk) ends the program with SIGBUS as soon as
// the first window paints. Qt keeps a shader cache of its own beside it.
//
// Where the user's cache folder (~/.cache) has room, both caches go there,
// Mesa's named to it, so that the disk looked at is the disk used; where it
// has not, or cannot be written, they are off for this run, and shaders are
// compiled anew. A setting of the user's own for Mesa's cache is left as it
// is. WebEngine keeps no cache on disk: the program's profiles are off the
// record.
//
// Call Choose() in main() before the QApplication: the renderers read these
// settings as the first window is made.

#include <QString>
#include <QtGlobal>

class TRendererCaches {
public:
    // The room a disk must have left for the caches to go on it: far more
    // than one run writes (Mesa's index takes 1.3 MB, the program's shaders
    // some hundred KB), so that the disk does not fill under them.
    static constexpr qint64 cRoom = qint64(64) << 20;

    static void Choose();
    // Whether the caches go in aFolder: it, or the folder it would be made
    // in, can be written, and its disk has cRoom left.
    static bool Fits(const QString& aFolder);
};
