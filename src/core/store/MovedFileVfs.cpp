#include "core/store/MovedFileVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

namespace velmar {

namespace {

// SQLite's default layer, under ours.
sqlite3_vfs *base()
{
    static sqlite3_vfs *const unixVfs = sqlite3_vfs_find(nullptr);
    return unixVfs;
}

// Our file: the methods below, then the base layer's own file in the same allocation.
struct File {
    sqlite3_file head;
    sqlite3_file *real;
    bool mainDatabase;
};

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file)->real;
}

// SQLite asks whether another connection holds a file's reserved lock only when a journal stands
// at the file's path, to tell a live writer's journal from one a crash left behind. Once the file
// has moved away (a restore renamed another into its place and let its lock go), no journal at
// that path is its own: the restore rolled back any journal of it before it took its exclusive
// lock, and no connection can write it afterwards. So a journal there is a writer's of the file
// now at the path, whether or not that writer holds the lock of this one.
int checkReservedLock(sqlite3_file *file, int *locked)
{
    sqlite3_file *r = real(file);
    const int rc = r->pMethods->xCheckReservedLock(r, locked);
    if (rc != SQLITE_OK || *locked || !reinterpret_cast<File *>(file)->mainDatabase)
        return rc;
    int moved = 0;
    if (r->pMethods->xFileControl(r, SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        *locked = 1;
    return SQLITE_OK;
}

sqlite3_io_methods methodsOfVersion(int version)
{
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = [](sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); };
    m.xRead = [](sqlite3_file *f, void *data, int amount, sqlite3_int64 offset) {
        return real(f)->pMethods->xRead(real(f), data, amount, offset);
    };
    m.xWrite = [](sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset) {
        return real(f)->pMethods->xWrite(real(f), data, amount, offset);
    };
    m.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); };
    m.xSync = [](sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
    m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); };
    m.xLock = [](sqlite3_file *f, int lock) { return real(f)->pMethods->xLock(real(f), lock); };
    m.xUnlock = [](sqlite3_file *f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); };
    m.xCheckReservedLock = &checkReservedLock;
    m.xFileControl = [](sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); };
    m.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
    m.xShmMap = [](sqlite3_file *f, int region, int size, int extend, void volatile **mapped) {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, mapped);
    };
    m.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    };
    m.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
    m.xShmUnmap = [](sqlite3_file *f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); };
    m.xFetch = [](sqlite3_file *f, sqlite3_int64 offset, int amount, void **pointer) {
        return real(f)->pMethods->xFetch(real(f), offset, amount, pointer);
    };
    m.xUnfetch = [](sqlite3_file *f, sqlite3_int64 offset, void *pointer) {
        return real(f)->pMethods->xUnfetch(real(f), offset, pointer);
    };
    return m;
}

// One table per version of the base layer's methods: SQLite calls only what that version has.
const std::array<sqlite3_io_methods, 3> kMethods{methodsOfVersion(1), methodsOfVersion(2), methodsOfVersion(3)};

int openFile(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *ours = reinterpret_cast<File *>(file);
    ours->head.pMethods = nullptr;
    ours->real = reinterpret_cast<sqlite3_file *>(ours + 1);
    ours->real->pMethods = nullptr;
    ours->mainDatabase = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = base()->xOpen(base(), name, ours->real, flags, outFlags);
    // A file the base layer set methods on is closed through ours, even when the open failed.
    if (const sqlite3_io_methods *methods = ours->real->pMethods)
        ours->head.pMethods = &kMethods[std::clamp(methods->iVersion, 1, 3) - 1];
    return rc;
}

sqlite3_vfs makeVfs()
{
    sqlite3_vfs *under = base();
    sqlite3_vfs vfs{};
    vfs.iVersion = std::min(under->iVersion, 3);
    vfs.szOsFile = static_cast<int>(sizeof(File)) + under->szOsFile;
    vfs.mxPathname = under->mxPathname;
    vfs.zName = "velmar";
    vfs.xOpen = &openFile;
    vfs.xDelete = [](sqlite3_vfs *, const char *name, int sync) { return base()->xDelete(base(), name, sync); };
    vfs.xAccess = [](sqlite3_vfs *, const char *name, int flags, int *result) {
        return base()->xAccess(base(), name, flags, result);
    };
    vfs.xFullPathname = [](sqlite3_vfs *, const char *name, int size, char *out) {
        return base()->xFullPathname(base(), name, size, out);
    };
    vfs.xDlOpen = [](sqlite3_vfs *, const char *name) { return base()->xDlOpen(base(), name); };
    vfs.xDlError = [](sqlite3_vfs *, int size, char *out) { base()->xDlError(base(), size, out); };
    vfs.xDlSym = [](sqlite3_vfs *, void *handle, const char *symbol) { return base()->xDlSym(base(), handle, symbol); };
    vfs.xDlClose = [](sqlite3_vfs *, void *handle) { base()->xDlClose(base(), handle); };
    vfs.xRandomness = [](sqlite3_vfs *, int size, char *out) { return base()->xRandomness(base(), size, out); };
    vfs.xSleep = [](sqlite3_vfs *, int microseconds) { return base()->xSleep(base(), microseconds); };
    vfs.xCurrentTime = [](sqlite3_vfs *, double *now) { return base()->xCurrentTime(base(), now); };
    vfs.xGetLastError = [](sqlite3_vfs *, int size, char *out) { return base()->xGetLastError(base(), size, out); };
    if (vfs.iVersion >= 2)
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs *, sqlite3_int64 *now) { return base()->xCurrentTimeInt64(base(), now); };
    if (vfs.iVersion >= 3) {
        vfs.xSetSystemCall = [](sqlite3_vfs *, const char *name, sqlite3_syscall_ptr call) {
            return base()->xSetSystemCall(base(), name, call);
        };
        vfs.xGetSystemCall = [](sqlite3_vfs *, const char *name) { return base()->xGetSystemCall(base(), name); };
        vfs.xNextSystemCall = [](sqlite3_vfs *, const char *name) { return base()->xNextSystemCall(base(), name); };
    }
    return vfs;
}

} // namespace

const char *movedFileVfs()
{
    static sqlite3_vfs vfs = makeVfs();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? vfs.zName : nullptr;
}

} // namespace velmar
