#pragma once
// The updater's log file, which more than one updater may write at once (two started together,
// or one started while another still runs).
//
// The first writer starts the file afresh; a writer that finds it in use by another adds to its
// end instead, so neither wipes the other's record. Every writer holds a shared `flock` on the
// file for the rest of its life; the one that finds nobody holding it (an exclusive lock
// granted at once) truncates the file and then keeps a shared lock like the others. So a run
// alone always begins with an empty file and the file never grows from run to run. Nobody waits
// beyond another writer's truncation (a second at most, then it appends all the same). Lines are
// appended (O_APPEND), each in one write as logging::open makes them, so concurrent writers'
// lines interleave whole.
//
// Where the file cannot be locked at all, it is opened as logging::open(fs, file, false) would.
#include "filesystem/base_filesystem.h"
#include "filesystem/path.h"

// Installs `file` as the process's log file as above. Call once per process.
void openSharedLog(kelmor::filesystem::base_filesystem& fs, const kelmor::filesystem::path& file);
