#include "foundation/ZorvSqliteVfs.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace {

// The system's layer, under this one.
sqlite3_vfs* gBase = nullptr;

// Run as root, the unix layer gives a log, journal or shared-memory file it
// opens the database file's owner (fchown), and an empty one the database
// file's mode (fchmod): both change a file this layer only reads, its time
// of last status change too. Its table of system calls is the whole
// process's, the user's own databases' as well, so the stand-ins put there
// pass every call on but those made while this layer opens a file it
// reads, on the thread that opens it.
thread_local bool tOpeningReadFile = false;
sqlite3_syscall_ptr gFchown = nullptr;
sqlite3_syscall_ptr gFchmod = nullptr;

int fchownUnlessOpeningReadFile(int aFile, uid_t anOwner, gid_t aGroup)
{
    return tOpeningReadFile ? 0 : reinterpret_cast<int (*)(int, uid_t, gid_t)>(gFchown)(aFile, anOwner, aGroup);
}

int fchmodUnlessOpeningReadFile(int aFile, mode_t aMode)
{
    return tOpeningReadFile ? 0 : reinterpret_cast<int (*)(int, mode_t)>(gFchmod)(aFile, aMode);
}

// A call into the unix layer that may open a file this layer reads.
class TOpeningReadFile {
public:
    TOpeningReadFile() : fWas(tOpeningReadFile) { tOpeningReadFile = true; }
    ~TOpeningReadFile() { tOpeningReadFile = fWas; }
    TOpeningReadFile(const TOpeningReadFile&) = delete;
    TOpeningReadFile& operator=(const TOpeningReadFile&) = delete;

private:
    bool fWas;
};

// A base layer without these system calls is no unix layer, which alone
// changes owners and modes.
void standInForMetadataCalls()
{
    if (gBase->iVersion < 3 || !gBase->xGetSystemCall || !gBase->xSetSystemCall)
        return;
    const auto standIn = [](const char* aName, sqlite3_syscall_ptr& anOriginal, sqlite3_syscall_ptr aStandIn) {
        anOriginal = gBase->xGetSystemCall(gBase, aName);
        if (anOriginal)
            gBase->xSetSystemCall(gBase, aName, aStandIn);
    };
    standIn("fchown", gFchown, reinterpret_cast<sqlite3_syscall_ptr>(fchownUnlessOpeningReadFile));
    standIn("fchmod", gFchmod, reinterpret_cast<sqlite3_syscall_ptr>(fchmodUnlessOpeningReadFile));
}

// A file of this layer; the system's file follows it in the same block.
struct TInPlaceFile {
    sqlite3_file base;
    // The database, its log or its journal: never written.
    bool beside;
    // A database without a shared-memory file: its log's index lives in
    // the regions here.
    bool privateIndex;
    std::vector<void*>* regions;
};

constexpr int kRealOffset = int((sizeof(TInPlaceFile) + 7) & ~std::size_t(7));

TInPlaceFile* shimOf(sqlite3_file* aFile)
{
    return reinterpret_cast<TInPlaceFile*>(aFile);
}

sqlite3_file* realOf(sqlite3_file* aFile)
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(aFile) + kRealOffset);
}

void freeRegions(TInPlaceFile* aFile)
{
    if (!aFile->regions)
        return;
    for (void* region : *aFile->regions)
        sqlite3_free(region);
    delete aFile->regions;
    aFile->regions = nullptr;
}

int inPlaceClose(sqlite3_file* aFile)
{
    freeRegions(shimOf(aFile));
    sqlite3_file* real = realOf(aFile);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int inPlaceRead(sqlite3_file* aFile, void* aBuffer, int anAmount, sqlite3_int64 anOffset)
{
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xRead(real, aBuffer, anAmount, anOffset);
}

int inPlaceWrite(sqlite3_file* aFile, const void* aBuffer, int anAmount, sqlite3_int64 anOffset)
{
    if (shimOf(aFile)->beside)
        return SQLITE_IOERR_WRITE;
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xWrite(real, aBuffer, anAmount, anOffset);
}

int inPlaceTruncate(sqlite3_file* aFile, sqlite3_int64 aSize)
{
    if (shimOf(aFile)->beside)
        return SQLITE_IOERR_TRUNCATE;
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xTruncate(real, aSize);
}

int inPlaceSync(sqlite3_file* aFile, int aFlags)
{
    if (shimOf(aFile)->beside)
        return SQLITE_OK;
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xSync(real, aFlags);
}

int inPlaceFileSize(sqlite3_file* aFile, sqlite3_int64* aSize)
{
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xFileSize(real, aSize);
}

int inPlaceLock(sqlite3_file* aFile, int aLevel)
{
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xLock(real, aLevel);
}

int inPlaceUnlock(sqlite3_file* aFile, int aLevel)
{
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xUnlock(real, aLevel);
}

int inPlaceCheckReservedLock(sqlite3_file* aFile, int* aResult)
{
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xCheckReservedLock(real, aResult);
}

int inPlaceFileControl(sqlite3_file* aFile, int anOperation, void* anArgument)
{
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xFileControl(real, anOperation, anArgument);
}

int inPlaceSectorSize(sqlite3_file* aFile)
{
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xSectorSize(real);
}

int inPlaceDeviceCharacteristics(sqlite3_file* aFile)
{
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xDeviceCharacteristics(real);
}

// A region of the private index, zeroed when made; none when it is not
// there and may not be made (SQLite then knows the index is new).
int inPlaceShmMap(sqlite3_file* aFile, int aRegion, int aRegionSize, int anExtend, void volatile** aMapping)
{
    TInPlaceFile* file = shimOf(aFile);
    if (!file->privateIndex) {
        // The first map opens the writer's shared-memory file.
        const TOpeningReadFile opening;
        sqlite3_file* real = realOf(aFile);
        return real->pMethods->xShmMap(real, aRegion, aRegionSize, anExtend, aMapping);
    }
    *aMapping = nullptr;
    try {
        if (!file->regions)
            file->regions = new std::vector<void*>;
        std::vector<void*>& regions = *file->regions;
        if (std::size_t(aRegion) >= regions.size()) {
            if (!anExtend)
                return SQLITE_OK;
            regions.resize(std::size_t(aRegion) + 1, nullptr);
        }
        if (!regions[std::size_t(aRegion)]) {
            if (!anExtend)
                return SQLITE_OK;
            void* region = sqlite3_malloc(aRegionSize);
            if (!region)
                return SQLITE_NOMEM;
            std::memset(region, 0, std::size_t(aRegionSize));
            regions[std::size_t(aRegion)] = region;
        }
        *aMapping = regions[std::size_t(aRegion)];
        return SQLITE_OK;
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

// The private index is this connection's alone: every lock on it is granted.
int inPlaceShmLock(sqlite3_file* aFile, int anOffset, int aCount, int aFlags)
{
    if (shimOf(aFile)->privateIndex)
        return SQLITE_OK;
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xShmLock(real, anOffset, aCount, aFlags);
}

void inPlaceShmBarrier(sqlite3_file* aFile)
{
    if (shimOf(aFile)->privateIndex) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return;
    }
    sqlite3_file* real = realOf(aFile);
    real->pMethods->xShmBarrier(real);
}

// A writer's shared-memory file is never deleted from here.
int inPlaceShmUnmap(sqlite3_file* aFile, int)
{
    TInPlaceFile* file = shimOf(aFile);
    if (file->privateIndex) {
        freeRegions(file);
        return SQLITE_OK;
    }
    sqlite3_file* real = realOf(aFile);
    return real->pMethods->xShmUnmap(real, 0);
}

// Version 2: shared memory, and no memory-mapped reading.
const sqlite3_io_methods kInPlaceMethods{
    2,
    inPlaceClose,
    inPlaceRead,
    inPlaceWrite,
    inPlaceTruncate,
    inPlaceSync,
    inPlaceFileSize,
    inPlaceLock,
    inPlaceUnlock,
    inPlaceCheckReservedLock,
    inPlaceFileControl,
    inPlaceSectorSize,
    inPlaceDeviceCharacteristics,
    inPlaceShmMap,
    inPlaceShmLock,
    inPlaceShmBarrier,
    inPlaceShmUnmap,
    nullptr,
    nullptr,
};

// Whether no writer keeps a shared-memory file beside the database aPath;
// a name too long to tell counts as one that has it.
bool lacksSharedMemory(const char* aPath)
{
    char path[PATH_MAX];
    if (std::snprintf(path, sizeof path, "%s-shm", aPath) >= int(sizeof path))
        return false;
    struct stat info {};
    return ::stat(path, &info) != 0;
}

// The database and the files beside it are opened read-only and never
// made; temporary files (sorting, statement journals) are SQLite's own.
int inPlaceOpen(sqlite3_vfs*, const char* aName, sqlite3_file* aFile, int aFlags, int* anOutFlags)
{
    TInPlaceFile* file = shimOf(aFile);
    file->base.pMethods = nullptr;
    file->regions = nullptr;
    file->beside = (aFlags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL |
                              SQLITE_OPEN_SUPER_JOURNAL)) != 0;
    file->privateIndex = (aFlags & SQLITE_OPEN_MAIN_DB) && aName && lacksSharedMemory(aName);
    int flags = aFlags;
    if (file->beside)
        flags = (aFlags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE |
                              SQLITE_OPEN_DELETEONCLOSE)) |
                SQLITE_OPEN_READONLY;
    sqlite3_file* real = realOf(aFile);
    real->pMethods = nullptr;
    std::optional<TOpeningReadFile> opening;
    if (file->beside)
        opening.emplace();
    const int result = gBase->xOpen(gBase, aName, real, flags, anOutFlags);
    if (real->pMethods)
        file->base.pMethods = &kInPlaceMethods;
    return result;
}

// Nothing is deleted. A log beside a database of no pages belongs to a
// database since gone: SQLite deletes it and reads the database as empty.
// Here the log stays and the read goes on as SQLite's would; deleting any
// other file fails.
int inPlaceDelete(sqlite3_vfs*, const char* aName, int)
{
    constexpr std::string_view kLogSuffix = "-wal";
    return aName && std::string_view(aName).ends_with(kLogSuffix) ? SQLITE_OK : SQLITE_IOERR_DELETE;
}

int inPlaceAccess(sqlite3_vfs*, const char* aName, int aFlags, int* aResult)
{
    return gBase->xAccess(gBase, aName, aFlags, aResult);
}

int inPlaceFullPathname(sqlite3_vfs*, const char* aName, int aSize, char* anOut)
{
    return gBase->xFullPathname(gBase, aName, aSize, anOut);
}

void* inPlaceDlOpen(sqlite3_vfs*, const char* aName)
{
    return gBase->xDlOpen(gBase, aName);
}

void inPlaceDlError(sqlite3_vfs*, int aSize, char* anOut)
{
    gBase->xDlError(gBase, aSize, anOut);
}

void (*inPlaceDlSym(sqlite3_vfs*, void* aHandle, const char* aSymbol))(void)
{
    return gBase->xDlSym(gBase, aHandle, aSymbol);
}

void inPlaceDlClose(sqlite3_vfs*, void* aHandle)
{
    gBase->xDlClose(gBase, aHandle);
}

int inPlaceRandomness(sqlite3_vfs*, int aSize, char* anOut)
{
    return gBase->xRandomness(gBase, aSize, anOut);
}

int inPlaceSleep(sqlite3_vfs*, int aMicroseconds)
{
    return gBase->xSleep(gBase, aMicroseconds);
}

int inPlaceCurrentTime(sqlite3_vfs*, double* aTime)
{
    return gBase->xCurrentTime(gBase, aTime);
}

int inPlaceGetLastError(sqlite3_vfs*, int aSize, char* anOut)
{
    return gBase->xGetLastError(gBase, aSize, anOut);
}

int inPlaceCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* aTime)
{
    return gBase->xCurrentTimeInt64(gBase, aTime);
}

sqlite3_vfs* registerInPlaceVfs()
{
    gBase = sqlite3_vfs_find(nullptr);
    standInForMetadataCalls();
    static sqlite3_vfs vfs{
        2,
        kRealOffset + gBase->szOsFile,
        gBase->mxPathname,
        nullptr,
        "quenlar-in-place",
        nullptr,
        inPlaceOpen,
        inPlaceDelete,
        inPlaceAccess,
        inPlaceFullPathname,
        inPlaceDlOpen,
        inPlaceDlError,
        inPlaceDlSym,
        inPlaceDlClose,
        inPlaceRandomness,
        inPlaceSleep,
        inPlaceCurrentTime,
        inPlaceGetLastError,
        inPlaceCurrentTimeInt64,
        nullptr,
        nullptr,
        nullptr,
    };
    sqlite3_vfs_register(&vfs, 0);
    return &vfs;
}

}  // namespace

const char* ZorvSqliteInPlaceVfs()
{
    static const sqlite3_vfs* vfs = registerInPlaceVfs();
    return vfs->zName;
}
