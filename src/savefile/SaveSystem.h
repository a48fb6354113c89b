#pragma once
// The operating system's side of a save: the calls that differ between
// POSIX systems (SaveSystem.cpp) and Windows (SaveSystemWindows.cpp), and
// nothing else. Which file is written, how, and when the old text may go is
// decided once, in SavedFile.cpp, on top of these.
//
// Files are C runtime descriptors on both systems (on Windows each owns the
// handle it was made from), paths are native bytes (UTF-8 on Windows). A
// call that can fail returns 0 or the errno value of the failure, Windows'
// own codes mapped to their errno values, so that one table of texts names
// the errors of both systems.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace savefile::os {

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
inline constexpr std::string_view kSeparators = "\\/";
#else
inline constexpr char kSeparator = '/';
inline constexpr std::string_view kSeparators = "/";
#endif

// The folder path lies in ("." for a bare name).
inline std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

inline std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

inline std::string joined(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && kSeparators.find(folder.back()) != std::string_view::npos)
        return folder + name;
    return folder + kSeparator + name;
}

enum class Kind {
    Missing,
    Regular,
    Directory,
    // A FIFO, socket or device: never opened for writing, never replaced.
    Special,
};

// What the chosen path leads to.
struct Target {
    // Where the file is, as the system resolved the chosen path (POSIX: the
    // kernel's own walk, links followed with its link protection; a missing
    // file: the chosen path); on Windows in extended-length form.
    std::string path;
    Kind kind = Kind::Missing;
    std::uint64_t links = 0;
    // Room on the volume that truncating the file gives back.
    std::int64_t occupiedBytes = 0;
    // POSIX: what a replacing file has to take over to leave the file what
    // it was. Windows' replace carries these over itself.
    unsigned owner = 0;
    unsigned group = 0;
    unsigned mode = 0;
    // POSIX: the folder the file is (or is to be) in, open, and its name
    // there: every later step works relative to it, so nothing is looked up
    // by path again. -1 on Windows.
    int folder = -1;
    std::string name;
    // POSIX: the save made the file itself, through a dangling link (the
    // kernel's open with O_CREAT, so that its link protection decides); it
    // goes again when the save fails.
    bool created = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Looks at what path names without opening anything that could wait.
// Errors where the system refuses or cannot say; a missing file is
// Kind::Missing. A dangling link's file is created (Target::created).
int inspect(const std::string& path, Target& target);
// Closes what inspect holds open.
void release(Target& target);
// Removes the file inspect created, if it is still the one it made.
void removeCreated(const Target& target);

// Opens the existing regular target for writing, as the system's own
// permission check allows, and looks again through the open file: target's
// kind and sizes are updated, so a FIFO swapped in meanwhile shows there.
// fd is set whenever something was opened, even if the kind then is wrong.
int openForWriting(Target& target, int& fd);

// Whether the folder takes name as the name of a new file.
bool nameFits(const std::string& folder, const std::string& name);

enum class NewFile {
    // Named, for writing, with the mode any new file gets.
    Temporary,
    // For reading and writing, private, gone once closed.
    Spool,
};
// Creates path, which must not exist yet (EEXIST when it does).
int createNew(const std::string& path, NewFile kind, int& fd);
// A spool with no name at all, where the system can make one.
int createUnnamedSpool(const std::string& folder, int& fd);
// The file that is to replace target, in its folder, for writing. Without
// a name (temporary empty) where the system can make one, so that nothing
// is left behind when the process dies; otherwise under a fresh temporary
// name (temporary: its path).
int createTemporary(const Target& target, std::string& temporary, int& fd);
// Gives the complete file fd a temporary name beside target if it has none
// yet (temporary set).
int nameTemporary(const Target& target, int fd, std::string& temporary);
void removeTemporary(const Target& target, const std::string& temporary);
// Copies the extended attributes and ACLs of the file from (the old file)
// to the file to (its replacement); an error when any of them cannot be
// copied.
int copyAttributes(int from, int to);
// Where spools go: the user's temporary folder; variable is the
// environment variable that named it ("TMPDIR"), empty for the default.
std::string spoolFolder(std::string& variable);

// Gives fd, a file just made, the owner, group and mode of target.
int takeOver(int fd, const Target& target);

int writeSome(int fd, const char* data, std::size_t size, std::size_t& written);
int readAt(int fd, char* data, std::size_t size, std::int64_t offset, std::size_t& got);
// Leaves the file empty, written from its start next.
int truncateToEmpty(int fd);
// The file's data on disk (what a crash must not lose).
int flushToDisk(int fd);
int close(int fd);
// Puts temporary in the place of target, in one step, target's metadata
// kept where the system can keep it.
int replace(const std::string& temporary, const Target& target);

struct FreeSpace {
    std::uint64_t bytes = 0;
    // Files take whole blocks of this size.
    std::uint64_t block = 1;
};
// What the user may still write on the volume of fd, which lies in folder;
// false when the system does not say.
bool freeSpace(int fd, const std::string& folder, FreeSpace& space);
// The process's limit on the size of a file it writes; false for none.
bool fileSizeLimit(std::uint64_t& bytes);

} // namespace savefile::os
