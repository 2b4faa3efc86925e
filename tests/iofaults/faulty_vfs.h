#pragma once
// A SQLite VFS over the default one that makes one chosen call of the store fail as a real disk
// would: EIO or a full disk, once or from then on. Counted calls are opening a file, writing,
// syncing, truncating, sizing a file and mapping the shared-memory file.
//
// In the tests it is armed through the functions below. Preloaded into the game
// (LD_PRELOAD=libbw_faulty_vfs.so) it arms itself from BULWARK_FAULT_AT=N,
// BULWARK_FAULT_ERROR=EIO|ENOSPC and BULWARK_FAULT_STICKY=1.
namespace bwtest::iofaults {

enum class Error { Eio, Enospc };

/// Makes it SQLite's default VFS (once).
void install();
/// The `n`th counted call from now on (1 = the next one) fails with `error`; `sticky`: so does
/// every counted call after it.
void arm(int n, Error error, bool sticky);
/// No more faults; the count goes on.
void disarm();
/// Counted calls since the last arm().
int calls();
/// Calls that were made to fail since the last arm().
int failures();

} // namespace bwtest::iofaults
