#pragma once
// Writes a text in the saved format to the file the user chose, keeping that
// file what it was: its name, links, owner, group and mode.
//
// - Replaced atomically where that changes nothing but the content: the
//   target is missing, or a regular file with one link in a folder the user
//   can create files in and whose owner and group the new file can take.
//   The bytes go to a temporary file in the same folder, which is flushed to
//   disk and then renamed over the target; any failure leaves the old file
//   as it was.
// - Rewritten in place otherwise (several links, a folder the user cannot
//   write to, an owner that cannot be kept): the text is first encoded to a
//   spool file, then, once it is known to fit on the target's file system,
//   the target is truncated, written and flushed.
// - A symbolic link is followed by the system alone (on Linux its link
//   protection decides): the file it names is saved, the link stays.
// - Extended attributes and ACLs go over to the replacing file; where they
//   cannot, the file is rewritten in place.
// - On Linux the replacing file has no name until it is complete, so that a
//   process killed meanwhile leaves nothing beside the target.
// - A folder, FIFO, socket or device is never opened for writing, never
//   waited on and never replaced: the save fails with the creation error.
//
// Usage: construct, check ok(), append() the text in pieces, then commit().
// Destroying it without a commit leaves the target untouched (atomic case)
// and removes every temporary file.

#include "FileSizeSignal.h"
#include "SaveResult.h"
#include "SavedFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace savefile {

namespace os {
struct Target;
}

// The bytes a file is written in; the text always arrives as UTF-8.
enum class FileEncoding : std::uint8_t {
    SavedFormat, // FF FE, UTF-16LE, CR LF (SavedFormatEncoder)
    Utf8,        // the text's bytes as they come
    Utf8WithBom, // EF BB BF, then the text's bytes
};

class SavedFile {
public:
    // path: native bytes, used unchanged (relative to the current folder
    // when relative).
    explicit SavedFile(std::string path, FileEncoding encoding = FileEncoding::SavedFormat);
    ~SavedFile();
    SavedFile(const SavedFile&) = delete;
    SavedFile& operator=(const SavedFile&) = delete;

    // False once anything failed; result() then says why.
    bool ok() const { return result_.status == SaveStatus::Saved; }
    const SaveResult& result() const { return result_; }
    // True when the target is rewritten in place rather than replaced.
    bool inPlace() const { return inPlace_; }
    // The temporary file next to the target while an atomic save writes it
    // under a name (where the system cannot write it unnamed); empty
    // otherwise.
    const std::string& temporaryPath() const { return temporaryPath_; }
    // Its name alone, empty when there is none: what a listing of the
    // folder it lies in leaves out (the command line's -o, the export).
    std::string temporaryFileName() const;

    // Adds the next piece of UTF-8 text. False (and result() set) on failure.
    bool append(std::string_view utf8);
    // Ends the text and puts it in place. Returns result().
    const SaveResult& commit();

private:
    // Encoded bytes gathered before a write: few system calls for a text
    // that arrives in small pieces.
    static constexpr std::size_t kWriteBytes = 512 * 1024;

    bool open();
    int openTemporary(const os::Target& target);
    int openSpool();
    bool flushBuffer();
    bool writeEncoded(const char* data, std::size_t size);
    bool flushAndClose(int& fd);
    const SaveResult& commitAtomic();
    const SaveResult& commitInPlace();
    void fail(SaveResult result);
    void discard();

    std::string path_;
    SaveResult result_;
    // An oversized write fails with EFBIG instead of ending the program.
    platform::FileSizeSignalIgnored fileSizeSignalIgnored_;
    bool inPlace_ = false;
    bool committed_ = false;

    // Where the encoded bytes go now: the temporary file next to the target,
    // or the spool of an in-place save.
    int outFd_ = -1;
    std::string temporaryPath_; // atomic case, once named: to be renamed over the target
    std::string finalPath_;     // the chosen path as the system resolved it
    std::unique_ptr<os::Target> target_;
    std::string spoolFolder_;   // in-place case: where the spool is
    std::string spoolVariable_; // and the variable that named it
    int targetFd_ = -1;         // in-place case: the target, open for writing
    std::int64_t targetOccupiedBytes_ = 0;

    FileEncoding encoding_;
    SavedFormatEncoder encoder_;
    std::vector<char> buffer_;
    std::size_t buffered_ = 0;
    std::int64_t written_ = 0;
    std::int64_t handedToDisk_ = 0;
};

// A text handed over in pieces, for saveText.
class TextSource {
public:
    virtual ~TextSource() = default;
    // The next piece of UTF-8 text; empty once everything was given. The
    // view stays valid until the next call.
    virtual std::string_view next() = 0;
};

// Saves the whole of text to path (see SavedFile).
SaveResult saveText(const std::string& path, TextSource& text);

} // namespace savefile
