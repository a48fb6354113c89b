#pragma once
// A pull parser for JSON read from a file by offset: the caller asks for one
// token at a time, skips a value it does not want without decoding it, and
// can come back later to a value whose position it kept. A saved listing is
// read so, one folder at a time (SavedListing.h): a folder's entries nest
// the whole tree below them, and the reader takes a folder's own entries,
// skips what their sub-folders hold and comes back to each of them in turn,
// so that memory never holds more than the folders on the way down.
//
// Errors name the line and column (in characters, 1-based) where the input
// stopped being what was expected.

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

// What is wrong with the input, and where.
class ListingReadError : public std::runtime_error {
public:
    ListingReadError(const std::string& what, std::uint64_t line, std::uint64_t column)
        : std::runtime_error(std::to_string(line) + " 行 " + std::to_string(column) + " 列: " + what),
          line(line), column(column)
    {
    }
    std::uint64_t line;
    std::uint64_t column;
};

// A file read by offset; owns its stream. Throws std::system_error (errno)
// when it cannot be opened or read.
class ByteFile {
public:
    // path: native bytes (on Windows UTF-8).
    explicit ByteFile(const std::string& path);
    // Takes over an open stream (a temporary file).
    explicit ByteFile(std::FILE* stream);
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    // Up to size bytes from offset; fewer only at the end.
    std::size_t read(std::uint64_t offset, char* into, std::size_t size);

private:
    std::FILE* stream_ = nullptr;
    std::uint64_t at_ = 0; // where the stream stands
};

// Where a token starts, enough to come back to it and to count its line.
struct JsonPosition {
    std::uint64_t offset = 0;
    std::uint64_t line = 1;
    std::uint64_t lineStart = 0; // offset of the line's first byte
};

class JsonPull {
public:
    enum class Token : std::uint8_t {
        ObjectStart,
        ObjectEnd,
        ArrayStart,
        ArrayEnd,
        Key, // text(): the key
        String, // text(): the decoded UTF-8
        Number, // text(): as written
        True,
        False,
        Null,
        End, // the document (or the value come back to) is over
    };

    explicit JsonPull(ByteFile& file);

    Token next();
    // After a Key or inside an array: passes over the next value whole
    // (nested ones included) without decoding it.
    void skipValue();
    // The decoded text of the last Key, String or Number.
    const std::string& text() const { return text_; }

    // Where the next token starts.
    JsonPosition position();
    // Reads the value at position next (kept from position()), as a
    // document of its own: End comes once it is whole.
    void seekValue(const JsonPosition& at);

    // Throws a ListingReadError at the position of the last token (or at
    // the current one).
    [[noreturn]] void fail(const std::string& what);
    [[noreturn]] void failHere(const std::string& what);

private:
    enum class Expect : std::uint8_t { FirstKeyOrEnd, Key, Value, FirstValueOrEnd, CommaOrEnd };
    struct Level {
        bool object;
        Expect expect;
    };

    bool fill();
    int peek()
    {
        if (pos_ == len_ && !fill())
            return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }
    std::uint64_t offset() const { return bufStart_ + pos_; }
    void skipSpace();
    Token value(int c);
    void valueDone();
    void readString();
    void readNumber();
    void readLiteral(std::string_view word);
    unsigned readHex4();
    [[noreturn]] void failAt(const JsonPosition& at, const std::string& what);

    ByteFile& file_;
    std::vector<char> buf_;
    std::uint64_t bufStart_ = 0;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t line_ = 1;
    std::uint64_t lineStart_ = 0;
    JsonPosition tokenAt_;
    std::vector<Level> levels_;
    bool done_ = false; // the document's value is whole
    bool fragment_ = false; // a value come back to: what follows it is not ours
    std::string text_;
};

// "…" quoted for a message, cut short where long.
std::string quotedForMessage(std::string_view text);

} // namespace listing
