#pragma once
// The saved file's bytes: FF FE, then the text as UTF-16LE with every line
// break written as CR LF. The text arrives as UTF-8 in pieces of any size;
// a piece may end inside a character or between CR and LF.
//
// Line breaks: LF, CR LF and a lone CR are each one line break in the text
// box and each becomes one CR LF.
// Invalid UTF-8: each byte that does not start a valid sequence becomes one
// U+FFFD and decoding goes on at the next byte, as Qt's UTF-8 decoder does;
// a leading U+FEFF is text like any other. A sequence cut short by the end
// of the text gives one U+FFFD per byte, as Qt does for a whole text. The
// result never depends on where the pieces were cut.

#include <cstddef>
#include <string_view>

namespace savefile {

class SavedFormatEncoder {
public:
    static constexpr std::size_t kByteOrderMarkSize = 2;

    // Room encode() or finish() may need for a piece of utf8Bytes bytes.
    static constexpr std::size_t maxEncodedSize(std::size_t utf8Bytes) { return 4 * utf8Bytes + 64; }

    // Writes FF FE at out; returns the end of what was written.
    static char* byteOrderMark(char* out);

    // Encodes the next piece of text to out (maxEncodedSize(utf8.size())
    // bytes of room); returns the end of what was written. Up to three
    // bytes of a character cut by the piece's end wait for the next piece.
    char* encode(std::string_view utf8, char* out);

    // Ends the text: what still waits is invalid. Needs maxEncodedSize(0).
    char* finish(char* out);

private:
    // Where encoding goes on; returned by value so that both stay in
    // registers in the hot loop.
    struct Progress {
        const unsigned char* in;
        char* out;
    };
    Progress encodeMultiByte(const unsigned char* in, const unsigned char* end, char* out);
    Progress completePending(const unsigned char* in, const unsigned char* end, char* out);

    unsigned char pending_[4] = {};
    std::size_t pendingCount_ = 0;
    // The last character was CR, already written as CR LF: an LF right
    // after it belongs to the same line break.
    bool afterCr_ = false;
};

} // namespace savefile
