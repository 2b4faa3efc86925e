/*
 * Puts a thin layer between SQLite and its default VFS that forwards calls and makes chosen ones
 * fail. install() fills the layer's method table and registers it, and arm() writes the shared
 * plan. From then on each counted call asks failsNow() before it is forwarded. vOpen() ties every
 * wrapper file to a real one in the same memory block, and the file methods reach that one through
 * real(). install() has to run before a database is opened, because a connection picks its VFS
 * when it opens.
 */
#include "iofaults/faulty_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bwtest::iofaults {
namespace {

// The fields are atomic because SQLite may call the VFS from several threads while a test arms or
// reads the plan.
struct Plan {
    std::atomic<int> calls{0}, failures{0};
    std::atomic<int> failAt{0}; // 0: never
    std::atomic<bool> sticky{false};
    std::atomic<Error> error{Error::Eio};
};
// Built on first use, so it is ready even when armFromEnvironment() runs before main().
Plan& plan() {
    static Plan p;
    return p;
}

// Null until install() has run, which also makes it the mark that the layer is in place.
sqlite3_vfs* g_real = nullptr;

// Whether this counted call fails.
bool failsNow() {
    Plan& p = plan();
    // The increment hands each call its own number, starting at 1. With failAt 3, call 3 alone
    // fails, or calls 3, 4, 5 and so on when sticky. With failAt 0 nothing fails, but the count
    // still rises.
    int n = ++p.calls;
    int at = p.failAt;
    bool fail = at > 0 && (n == at || (p.sticky && n > at));
    if (fail) ++p.failures;
    return fail;
}

// The code the unix VFS gives for the failure of one kind of call.
int code(int ioerr) {
    // A full disk gives the same code for whichever call met it; an I/O error keeps the code of
    // its own kind of call.
    return plan().error == Error::Enospc ? SQLITE_FULL : ioerr;
}

// `base` must stay the first member: SQLite passes a sqlite3_file pointer, and real() casts it
// back to File.
struct File {
    sqlite3_file base;
    sqlite3_file* real; // right after this struct, in the same allocation
};
sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

int fClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int fRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int fWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    // The fault comes before the real write, so none of the buffer reaches the file.
    if (failsNow()) return code(SQLITE_IOERR_WRITE);
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (failsNow()) return code(SQLITE_IOERR_TRUNCATE);
    return real(f)->pMethods->xTruncate(real(f), size);
}
int fSync(sqlite3_file* f, int flags) {
    // Earlier writes have already gone to the real file; only the sync itself is held back.
    if (failsNow()) return code(SQLITE_IOERR_FSYNC);
    return real(f)->pMethods->xSync(real(f), flags);
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) {
    // Asking for a size takes no disk space, so this gives the fstat error whichever error is
    // armed.
    if (failsNow()) return SQLITE_IOERR_FSTAT;
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fLock(sqlite3_file* f, int lock) {
    return real(f)->pMethods->xLock(real(f), lock);
}
int fUnlock(sqlite3_file* f, int lock) {
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int fCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int fDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int fShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    if (failsNow()) return code(SQLITE_IOERR_SHMSIZE);
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int fShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int fFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), off, n, out);
}
int fUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), off, p);
}

// The entries are matched by position and must keep the order of sqlite3_io_methods. Version 3
// tells SQLite that the shared-memory and fetch entries are filled in.
const sqlite3_io_methods kMethods = {3,          fClose,       fRead,       fWrite,      fTruncate,
                                     fSync,      fFileSize,    fLock,       fUnlock,     fCheckReservedLock,
                                     fFileControl, fSectorSize, fDeviceCharacteristics, fShmMap, fShmLock,
                                     fShmBarrier, fShmUnmap,    fFetch,      fUnfetch};

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // SQLite allocates szOsFile bytes for `f`, which install() makes large enough for both parts.
    // With 8-byte pointers File takes 16 bytes, so the real file starts at byte 16.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // Cleared before any return: SQLite calls xClose after a failed open if pMethods is set.
    file->base.pMethods = nullptr;
    int rc;
    if (failsNow()) {
        // The unix VFS meets a failed read-write open of the database by opening it for reading;
        // a journal, WAL or new file simply cannot be opened.
        bool mainDb = (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE);
        if (!mainDb) return SQLITE_CANTOPEN;
        // Read-only excludes both read-write and create, so those flags are removed before it is
        // added.
        int readOnly = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        rc = g_real->xOpen(g_real, name, file->real, readOnly, outFlags);
    } else {
        rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    }
    // The wrapper's methods appear only if the real file has some, so a later close always has a
    // real file to forward to.
    if (file->real->pMethods) file->base.pMethods = &kMethods;
    return rc;
}
int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
    // The real VFS gets itself as first argument, not the wrapper, since its functions may read
    // their own fields from it.
    return g_real->xDelete(g_real, name, syncDir);
}
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_real->xFullPathname(g_real, name, n, out);
}
void* vDlOpen(sqlite3_vfs*, const char* name) {
    return g_real->xDlOpen(g_real, name);
}
void vDlError(sqlite3_vfs*, int n, char* msg) {
    g_real->xDlError(g_real, n, msg);
}
void (*vDlSym(sqlite3_vfs*, void* h, const char* sym))(void) {
    return g_real->xDlSym(g_real, h, sym);
}
void vDlClose(sqlite3_vfs*, void* h) {
    g_real->xDlClose(g_real, h);
}
int vRandomness(sqlite3_vfs*, int n, char* out) {
    return g_real->xRandomness(g_real, n, out);
}
int vSleep(sqlite3_vfs*, int us) {
    return g_real->xSleep(g_real, us);
}
int vCurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int vGetLastError(sqlite3_vfs*, int n, char* out) {
    // SQLite lets a VFS leave this entry null, so it is tested first; 0 stands for no error.
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

// SQLite keeps the pointer it is given at registration, so this must live as long as the program.
sqlite3_vfs g_vfs;

// Preloaded into the game: armed from the environment before main().
__attribute__((constructor)) void armFromEnvironment() {
    const char* at = std::getenv("BULWARK_FAULT_AT");
    // Without the variable nothing is installed, which leaves a test free to call install() and
    // arm() itself.
    if (!at) return;
    install();
    const char* error = std::getenv("BULWARK_FAULT_ERROR");
    const char* sticky = std::getenv("BULWARK_FAULT_STICKY");
    // Text that is not a number becomes 0 and arms nothing. Any error name but ENOSPC means an I/O
    // error.
    arm(std::atoi(at), error && std::strcmp(error, "ENOSPC") == 0 ? Error::Enospc : Error::Eio,
        sticky && std::strcmp(sticky, "1") == 0);
}

} // namespace

void install() {
    // A second run would find this layer as the default VFS and make it forward to itself without
    // end.
    if (g_real) return;
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = {};
    g_vfs.iVersion = 2;
    g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "bw-faulty";
    g_vfs.xOpen = vOpen;
    g_vfs.xDelete = vDelete;
    g_vfs.xAccess = vAccess;
    g_vfs.xFullPathname = vFullPathname;
    g_vfs.xDlOpen = vDlOpen;
    g_vfs.xDlError = vDlError;
    g_vfs.xDlSym = vDlSym;
    g_vfs.xDlClose = vDlClose;
    g_vfs.xRandomness = vRandomness;
    g_vfs.xSleep = vSleep;
    g_vfs.xCurrentTime = vCurrentTime;
    g_vfs.xGetLastError = vGetLastError;
    g_vfs.xCurrentTimeInt64 = vCurrentTimeInt64;
    // The 1 makes it the default, so connections that name no VFS go through it.
    sqlite3_vfs_register(&g_vfs, 1);
}

void arm(int n, Error error, bool sticky) {
    Plan& p = plan();
    // Switched off first and on last, so a call on another thread does not fail by a half-written
    // plan.
    p.failAt = 0;
    p.calls = 0;
    p.failures = 0;
    p.error = error;
    p.sticky = sticky;
    p.failAt = n;
}

void disarm() {
    // This ends a sticky run too, since failsNow() needs failAt above 0 in either case.
    plan().failAt = 0;
}

int calls() {
    return plan().calls;
}

int failures() {
    return plan().failures;
}

} // namespace bwtest::iofaults
