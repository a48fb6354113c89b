#pragma once
// Writes a listing to a file in the saved format, as the window's "保存"
// does: FF FE, then the text as UTF-16LE with every line end as CR LF. The
// file is replaced atomically: the text goes to a temporary file in the same
// folder, which is flushed to disk and only then takes the file's name, so a
// failure or an interruption leaves an earlier file of that name as it was.
// Failures give the window's own message texts.

#include <string>
#include <string_view>
#include <vector>

namespace cli {

class SavedFileWriter {
public:
    // path as the user gave it; a link is followed and its target replaced.
    explicit SavedFileWriter(std::string path);
    // Removes the temporary file unless commit() succeeded.
    ~SavedFileWriter();
    SavedFileWriter(const SavedFileWriter&) = delete;
    SavedFileWriter& operator=(const SavedFileWriter&) = delete;

    // Creates the temporary file and writes the byte-order mark.
    bool open();
    // Appends UTF-8 text ("\n" line ends).
    bool write(std::string_view utf8);
    // Writes what is buffered, flushes it to disk and renames it over the file.
    bool commit();
    // Removes the temporary file; the file keeps its old content.
    void discard();

    // The name of the temporary file while it is being written, when it has
    // one (it has none where the file system can write unnamed files).
    std::string temporaryName() const;

    // After a failure: the message, without the error report's final ".".
    const std::string& message() const { return message_; }

private:
    bool flushBuffer();
    bool failCreation(int error);
    bool failWrite(int error);

    std::string path_;   // as given
    std::string target_; // the file that is replaced (a link's target)
    std::string temp_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::string message_;
};

} // namespace cli
