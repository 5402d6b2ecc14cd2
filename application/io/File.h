#pragma once
// One path and the everyday questions and changes about it: does it exist and what is it,
// create or remove it, write to it through a stream, copy, move, absolute form, start it as a
// program. Every filesystem question goes through its own POSIX filesystem; failures are
// reduced to boolean results (the path itself for `getAbsolutePath`).
//
// `copy` replaces the destination only by a complete copy: a source that is missing or fails
// to read, or a write that fails, leaves the destination as it was, and an empty source
// copies as an empty file. The copy takes the destination's name (a link there is replaced,
// never written through) and keeps the executable flag of the file it replaces; a device,
// folder or other special file of that name is never replaced. A copy onto the source itself
// (the same name, a link or a hard link to it) fails untouched.
// `move` is a rename only, never a copy and a removal; across devices it fails with a message.
// A File belongs to one thread; copying a File copies only its path, never an open stream.
#include "filesystem/path.h"
#include "filesystem/posix_filesystem.h"

#include <cstddef>
#include <fstream>
#include <ios>
#include <list>
#include <string>

class File {
public:
    explicit File(const kelmor::filesystem::path& path);
    // `dir`'s path joined with `relative`; a rooted `relative` stands alone.
    File(const File& dir, const kelmor::filesystem::path& relative);
    File(const File& other);
    File& operator=(const File&) = delete;

    const kelmor::filesystem::path& getPath() const { return path; }

    bool exist() const;
    // Symbolic links are not followed: a link is neither a file nor a directory.
    bool isFile() const;
    bool isDirectory() const;

    // True at once for an existing directory; `mkDir` needs the parent, `mkDirs` makes it.
    bool mkDir() const;
    bool mkDirs() const;
    // Removes the path and everything under it; links are removed, not followed; a missing path
    // counts as removed.
    bool remove() const;

    // False for a directory. Otherwise true even when the open failed: the stream is then in its
    // failed state and later writes are lost.
    bool openFile(std::ios_base::openmode mode);
    void write(const char* data, std::size_t length);
    void flush();
    void close();

    bool copy(const kelmor::filesystem::path& destination);
    bool move(const kelmor::filesystem::path& destination);

    kelmor::filesystem::path getAbsolutePath() const;

    // Starts this path as a program (no PATH search) with `arguments` in `workingDirectory`
    // (empty: the current folder), waiting for it to end when `wait` is set. True when it was
    // started (and, with `wait`, has ended), whatever its exit status; false when it could not
    // be started, with two Error log lines.
    bool launchApplication(std::list<std::string> arguments, const std::string& workingDirectory, bool wait);

private:
    kelmor::filesystem::posix_filesystem fs;
    kelmor::filesystem::path path;
    std::fstream stream;
};
