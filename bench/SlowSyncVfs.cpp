/*
 * Every sync SQLite makes through the default file layer is made to wait first, while every other
 * call goes through untouched. UseSlowSyncVfs copies the default layer's record, enlarges each
 * file's memory to hold a TSlowFile with the base layer's file right behind it, and puts slowOpen
 * in place of the open call. slowOpen opens the base file in that trailing memory and gives the
 * outer file the gSlowMethods table, whose entries each call the base file's own method. The base
 * layer and the delay are globals shared by every open file.
 */
#include "bench/SlowSyncVfs.h"

#include <chrono>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

namespace {

sqlite3_vfs* gBase = nullptr;
sqlite3_vfs gSlowVfs;
std::chrono::milliseconds gSyncDelay{0};

// The base layer's file follows this one in the memory SQLite gives it.
struct TSlowFile {
    // Kept as the first member, so the sqlite3_file pointer SQLite hands back can be cast to the
    // whole TSlowFile.
    sqlite3_file file;
    sqlite3_file* base;
};

sqlite3_file* baseOf(sqlite3_file* aFile)
{
    return reinterpret_cast<TSlowFile*>(aFile)->base;
}

int slowSync(sqlite3_file* aFile, int aFlags)
{
    std::this_thread::sleep_for(gSyncDelay);
    return baseOf(aFile)->pMethods->xSync(baseOf(aFile), aFlags);
}

int passClose(sqlite3_file* aFile)
{
    return baseOf(aFile)->pMethods->xClose(baseOf(aFile));
}

// Every other call of a file, passed on as it is.
template <auto Method, class... TArgs>
int pass(sqlite3_file* aFile, TArgs... anArgs)
{
    // Calls the named member of the base file's method table through a pointer to member, with the
    // arguments unchanged.
    return (baseOf(aFile)->pMethods->*Method)(baseOf(aFile), anArgs...);
}

void passShmBarrier(sqlite3_file* aFile)
{
    baseOf(aFile)->pMethods->xShmBarrier(baseOf(aFile));
}

// Version 3 of the table is what lets the shared-memory and fetch entries below be called; their
// order follows sqlite3_io_methods.
const sqlite3_io_methods gSlowMethods = {
    3,
    passClose,
    pass<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>,
    pass<&sqlite3_io_methods::xWrite, const void*, int, sqlite3_int64>,
    pass<&sqlite3_io_methods::xTruncate, sqlite3_int64>,
    slowSync,
    pass<&sqlite3_io_methods::xFileSize, sqlite3_int64*>,
    pass<&sqlite3_io_methods::xLock, int>,
    pass<&sqlite3_io_methods::xUnlock, int>,
    pass<&sqlite3_io_methods::xCheckReservedLock, int*>,
    pass<&sqlite3_io_methods::xFileControl, int, void*>,
    pass<&sqlite3_io_methods::xSectorSize>,
    pass<&sqlite3_io_methods::xDeviceCharacteristics>,
    pass<&sqlite3_io_methods::xShmMap, int, int, int, void volatile**>,
    pass<&sqlite3_io_methods::xShmLock, int, int, int>,
    passShmBarrier,
    pass<&sqlite3_io_methods::xShmUnmap, int>,
    pass<&sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>,
    pass<&sqlite3_io_methods::xUnfetch, sqlite3_int64, void*>,
};

int slowOpen(sqlite3_vfs*, const char* aName, sqlite3_file* aFile, int aFlags, int* anOutFlags)
{
    auto* file = reinterpret_cast<TSlowFile*>(aFile);
    // The memory just past this TSlowFile, which the enlarged szOsFile reserved for the base
    // layer's file.
    file->base = reinterpret_cast<sqlite3_file*>(file + 1);
    const int result = gBase->xOpen(gBase, aName, file->base, aFlags, anOutFlags);
    // When the base open leaves no methods, this file gets none either, so SQLite will not call
    // passClose on a file the base never opened.
    file->file.pMethods = file->base->pMethods ? &gSlowMethods : nullptr;
    return result;
}

}  // namespace

void UseSlowSyncVfs(int aSyncMs)
{
    gBase = sqlite3_vfs_find(nullptr);
    if (!gBase || gBase->iVersion < 3)
        throw std::runtime_error("no SQLite file layer to put a slow disk over");
    gSyncDelay = std::chrono::milliseconds(aSyncMs);
    gSlowVfs = *gBase;
    // Each file is a TSlowFile followed by the base layer's file, hence the two sizes added
    // together.
    gSlowVfs.szOsFile = static_cast<int>(sizeof(TSlowFile)) + gBase->szOsFile;
    gSlowVfs.zName = "quenlar-slow-sync";
    gSlowVfs.pNext = nullptr;
    gSlowVfs.xOpen = slowOpen;
    // The 1 makes this layer the default, so databases opened without naming a layer go through
    // it.
    if (sqlite3_vfs_register(&gSlowVfs, 1) != SQLITE_OK)
        throw std::runtime_error("the slow disk's SQLite file layer cannot be registered");
}
