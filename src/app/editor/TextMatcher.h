#pragma once
// Finding a piece of text in the box's UTF-8 bytes, as the find bar asks:
// byte for byte, or with case folded per character the way
// QString::compare(Qt::CaseInsensitive) folds it. Folding never joins
// full-width and half-width forms ("Ａ" finds "ａ", never "a").

#include <QString>

#include <array>
#include <string>
#include <vector>

struct TextHit {
    long position = 0; // byte offset in the document
    long length = 0;   // bytes
    friend bool operator==(const TextHit&, const TextHit&) = default;
};

class TextMatcher {
public:
    TextMatcher() = default;
    // Only the needle's first line counts: a hit never spans a line break.
    TextMatcher(const QString& needle, bool matchCase);

    bool isEmpty() const { return needle_.empty(); }
    // No hit is longer than this many bytes.
    long maxMatchBytes() const { return maxBytes_; }

    // Appends to hits every match that starts in text[0, scanEnd), in order;
    // a match may read on to text[size - 1]. Positions are offset by base.
    void findAll(const char* text, long size, long scanEnd, long base, std::vector<TextHit>& hits) const;
    // The length of the match that starts at text[0], or 0.
    long matchAt(const char* text, long size) const;

private:
    bool matchCase_ = true;
    std::string needle_;          // UTF-8, as typed
    std::u32string folded_;       // the needle's characters, folded
    std::array<bool, 256> lead_{}; // bytes that can start a match
    std::string leads_;            // the same, listed
    long maxBytes_ = 0;
};
