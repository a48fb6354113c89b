/*
 * Reads JSON from a file as a stream of tokens, holding one buffer of the file at a time. Each
 * call of next() skips white space, looks at the innermost open object or array in levels_ to see
 * what may follow, and leaves the text of a key, string or number in text_. A reader can note a
 * place with position(), pass a value over with skipValue() and come back later with seekValue().
 * Syntax errors leave through failAt() as a ListingReadError with line and column, while failures
 * of the file itself are std::system_error.
 */
#include "JsonPull.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <filesystem>
#endif

namespace listing {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

// The plain fseek takes a long, which has 32 bits on Windows and could not reach past 2 GiB there.
bool seekStream(std::FILE* stream, std::uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Writes code as one to four UTF-8 bytes: 0x3042 becomes E3 81 82. Surrogates are not checked for
// here; readString joins or refuses them before it calls.
void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

std::string quotedForMessage(std::string_view text)
{
    constexpr std::size_t kMost = 40;
    std::string out = "\"";
    if (text.size() <= kMost) {
        out.append(text);
    } else {
        std::size_t cut = kMost;
        // text[cut] is the first byte left out; while it continues a character, the cut moves back
        // to that character's start. In a text of three-byte characters byte 40 is such a byte, so
        // the cut falls at 39, after 13 whole characters.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut; // not inside a character
        out.append(text.substr(0, cut));
        out += "…";
    }
    out += "\"";
    return out;
}

ByteFile::ByteFile(const std::string& path)
{
#ifdef _WIN32
    // path is taken as UTF-8, which the narrow fopen on Windows would read in the active code page
    // instead.
    const std::filesystem::path wide(std::u8string(path.begin(), path.end()));
    stream_ = _wfopen(wide.c_str(), L"rb");
#else
    stream_ = std::fopen(path.c_str(), "rb");
#endif
    if (!stream_)
        throw std::system_error(errno, std::generic_category(), path);
}

ByteFile::ByteFile(std::FILE* stream) : stream_(stream)
{
    // Once built, the object owns the stream and the destructor closes it. A null stream gets
    // EINVAL because no call has set errno for it.
    if (!stream_ || !seekStream(stream_, 0))
        throw std::system_error(stream_ ? errno : EINVAL, std::generic_category(), "temporary file");
}

ByteFile::~ByteFile()
{
    if (stream_)
        std::fclose(stream_);
}

// Seeks only when offset is not where the last read ended, so reading straight on costs no seek.
// at_ must therefore follow each move of the stream. Fewer bytes than size, or 0, means the end of
// the file; an error throws.
std::size_t ByteFile::read(std::uint64_t offset, char* into, std::size_t size)
{
    if (offset != at_) {
        if (!seekStream(stream_, offset))
            throw std::system_error(errno, std::generic_category(), "seek");
        at_ = offset;
    }
    const std::size_t got = std::fread(into, 1, size, stream_);
    at_ += got;
    if (got < size && std::ferror(stream_)) {
        // fread need not set errno, hence EIO as a fallback. The code is saved before clearerr,
        // which drops the error flag so that a later short read is not taken for a failure.
        const int error = errno ? errno : EIO;
        std::clearerr(stream_);
        throw std::system_error(error, std::generic_category(), "read");
    }
    return got;
}

JsonPull::JsonPull(ByteFile& file) : file_(file), buf_(kBufferBytes) {}

// Replaces the whole buffer, so it may be called only when pos_ has reached len_; unread bytes
// would be lost. At the end of the file len_ becomes 0 and bufStart_ stays there, so calling again
// gives false again.
bool JsonPull::fill()
{
    bufStart_ += len_;
    pos_ = 0;
    len_ = file_.read(bufStart_, buf_.data(), buf_.size());
    return len_ > 0;
}

JsonPosition JsonPull::position()
{
    skipSpace();
    return JsonPosition{offset(), line_, lineStart_};
}

// at must be the place of a value, as position() gives it. That value is then read as if it stood
// alone: levels_ is emptied, and fragment_ lets next() answer End after it although a comma or
// bracket follows in the file. Outside the buffer, len_ is set to 0 so that the next fill() starts
// exactly at at.offset.
void JsonPull::seekValue(const JsonPosition& at)
{
    if (at.offset >= bufStart_ && at.offset < bufStart_ + len_) {
        pos_ = std::size_t(at.offset - bufStart_);
    } else {
        bufStart_ = at.offset;
        pos_ = len_ = 0;
    }
    line_ = at.line;
    lineStart_ = at.lineStart;
    levels_.clear();
    done_ = false;
    fragment_ = true;
}

void JsonPull::skipSpace()
{
    for (;;) {
        const int c = peek();
        if (c == '\n') {
            ++line_;
            // pos_ still stands on the newline, hence the + 1.
            lineStart_ = offset() + 1;
        } else if (c != ' ' && c != '\t' && c != '\r') {
            return;
        }
        ++pos_;
    }
}

void JsonPull::failAt(const JsonPosition& at, const std::string& what)
{
    // The column in characters: the line's bytes up to the place, read
    // again, continuation bytes not counted.
    std::uint64_t column = 1;
    std::vector<char> chunk(kBufferBytes);
    // For the x in a line such as "あ": x, seven bytes come before it but five characters, so the
    // column is 6. A failed or empty read ends the count early, and the syntax error is still the
    // one reported.
    for (std::uint64_t from = at.lineStart; from < at.offset;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(chunk.size(), at.offset - from));
        std::size_t got = 0;
        try {
            got = file_.read(from, chunk.data(), want);
        } catch (const std::system_error&) {
        }
        if (got == 0)
            break;
        for (std::size_t i = 0; i < got; ++i)
            column += (static_cast<unsigned char>(chunk[i]) & 0xC0) != 0x80;
        from += got;
    }
    throw ListingReadError(what, at.line, column);
}

void JsonPull::fail(const std::string& what)
{
    // Points at the start of the last token, for a caller that finds a well-formed token it cannot
    // use; failHere() points at the byte reached.
    failAt(tokenAt_, what);
}

void JsonPull::failHere(const std::string& what)
{
    failAt(JsonPosition{offset(), line_, lineStart_}, what);
}

JsonPull::Token JsonPull::next()
{
    skipSpace();
    tokenAt_ = JsonPosition{offset(), line_, lineStart_};
    const int c = peek();
    // After the outermost value a whole document may hold only white space; End is then given on
    // every further call.
    if (done_) {
        if (c != -1 && !fragment_)
            failHere("JSON の値の後に余計な文字があります");
        return Token::End;
    }
    if (c == -1)
        failHere("JSON が途中で終わっています");
    if (levels_.empty())
        return value(c);
    // top is a reference into levels_, so it must not be used after a push or pop; the branches
    // below return right after calling value().
    Level& top = levels_.back();
    switch (top.expect) {
    case Expect::FirstKeyOrEnd:
    case Expect::Key:
        if (c == '}' && top.expect == Expect::FirstKeyOrEnd) {
            ++pos_;
            levels_.pop_back();
            valueDone();
            return Token::ObjectEnd;
        }
        if (c != '"')
            failHere("オブジェクトのキー（文字列）がありません");
        readString();
        skipSpace();
        if (peek() != ':')
            failHere("キーの後に \":\" がありません");
        ++pos_;
        top.expect = Expect::Value;
        return Token::Key;
    case Expect::Value:
        return value(c);
    case Expect::FirstValueOrEnd:
        if (c == ']') {
            ++pos_;
            levels_.pop_back();
            valueDone();
            return Token::ArrayEnd;
        }
        return value(c);
    case Expect::CommaOrEnd:
        if (c == ',') {
            ++pos_;
            // Key and Value, unlike the First... states, do not accept a closing bracket, so
            // "[1,]" and a trailing comma in an object fail. The call below goes only one deep,
            // since neither state takes another comma, and it moves tokenAt_ past this one.
            top.expect = top.object ? Expect::Key : Expect::Value;
            return next();
        }
        if (c == (top.object ? '}' : ']')) {
            ++pos_;
            // Copied because the pop destroys the level top refers to.
            const bool object = top.object;
            levels_.pop_back();
            valueDone();
            return object ? Token::ObjectEnd : Token::ArrayEnd;
        }
        failHere(top.object ? "\",\" か \"}\" がありません" : "\",\" か \"]\" がありません");
    }
    failHere("JSON の文法の誤りです");
}

// To be called once per finished value, and for an object or array after its own level is popped,
// so that it is the parent that now expects a comma or its end.
void JsonPull::valueDone()
{
    if (levels_.empty())
        done_ = true;
    else
        levels_.back().expect = Expect::CommaOrEnd;
}

// c is the first character, looked at but not yet consumed. Scalars finish at once; an opening
// bracket only pushes a level, and valueDone() follows when next() meets its end.
JsonPull::Token JsonPull::value(int c)
{
    switch (c) {
    case '{':
        ++pos_;
        levels_.push_back(Level{true, Expect::FirstKeyOrEnd});
        return Token::ObjectStart;
    case '[':
        ++pos_;
        levels_.push_back(Level{false, Expect::FirstValueOrEnd});
        return Token::ArrayStart;
    case '"':
        readString();
        valueDone();
        return Token::String;
    case 't':
        readLiteral("true");
        valueDone();
        return Token::True;
    case 'f':
        readLiteral("false");
        valueDone();
        return Token::False;
    case 'n':
        readLiteral("null");
        valueDone();
        return Token::Null;
    default:
        if (c == '-' || (c >= '0' && c <= '9')) {
            readNumber();
            valueDone();
            return Token::Number;
        }
    }
    std::string shown;
    // Other bytes are left out of the message: a control character or one byte of a longer UTF-8
    // character would not be readable there.
    if (c >= 0x20 && c < 0x7F)
        shown = " \"" + std::string(1, char(c)) + "\"";
    failHere("JSON の値がありません（予期しない文字" + shown + "）");
}

void JsonPull::readLiteral(std::string_view word)
{
    // Fails on the first character that differs, so for "trve" the column is that of the "v".
    for (const char expected : word) {
        if (peek() != static_cast<unsigned char>(expected))
            failHere("JSON の値が正しくありません（" + std::string(word) + " のつもりですか）");
        ++pos_;
    }
}

void JsonPull::readNumber()
{
    // The number is kept as text and not converted, so no range or precision is lost here. An "E"
    // is stored as "e": "-1.5E+3" gives "-1.5e+3".
    text_.clear();
    const auto digits = [&] {
        std::size_t n = 0;
        for (int c = peek(); c >= '0' && c <= '9'; c = peek(), ++n) {
            text_.push_back(char(c));
            ++pos_;
        }
        return n;
    };
    if (peek() == '-') {
        text_.push_back('-');
        ++pos_;
    }
    if (digits() == 0)
        failHere("数が正しくありません");
    if (peek() == '.') {
        text_.push_back('.');
        ++pos_;
        if (digits() == 0)
            failHere("数が正しくありません");
    }
    if (peek() == 'e' || peek() == 'E') {
        text_.push_back('e');
        ++pos_;
        if (peek() == '+' || peek() == '-') {
            text_.push_back(char(peek()));
            ++pos_;
        }
        if (digits() == 0)
            failHere("数が正しくありません");
    }
}

unsigned JsonPull::readHex4()
{
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = peek();
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = unsigned(c - 'A' + 10);
        else
            failHere("文字列の \\u エスケープが正しくありません");
        // The digits of "3042" take value through 3, 48, 772 and 12354, which is 0x3042.
        value = value * 16 + digit;
        ++pos_;
    }
    return value;
}

void JsonPull::readString()
{
    ++pos_; // the opening quote
    text_.clear();
    for (;;) {
        if (pos_ == len_ && !fill())
            failHere("JSON が途中で終わっています（文字列が閉じていません）");
        // The plain run up to the next quote, backslash or control at once.
        std::size_t end = pos_;
        while (end < len_) {
            // Unsigned, so that bytes from 0x80 up are not negative and taken for control
            // characters; they are copied as they are.
            const unsigned char b = static_cast<unsigned char>(buf_[end]);
            if (b == '"' || b == '\\' || b < 0x20)
                break;
            ++end;
        }
        text_.append(buf_.data() + pos_, end - pos_);
        pos_ = end;
        // The buffer ended inside the string; what it held is already in text_, and the loop goes
        // on with the next one.
        if (pos_ == len_)
            continue;
        const unsigned char b = static_cast<unsigned char>(buf_[pos_]);
        if (b == '"') {
            ++pos_;
            return;
        }
        if (b < 0x20)
            failHere("文字列の中に制御文字があります");
        ++pos_; // the backslash
        const int c = peek();
        switch (c) {
        case '"': text_.push_back('"'); break;
        case '\\': text_.push_back('\\'); break;
        case '/': text_.push_back('/'); break;
        case 'b': text_.push_back('\b'); break;
        case 'f': text_.push_back('\f'); break;
        case 'n': text_.push_back('\n'); break;
        case 'r': text_.push_back('\r'); break;
        case 't': text_.push_back('\t'); break;
        case 'u': {
            ++pos_;
            unsigned code = readHex4();
            if (code >= 0xD800 && code < 0xDC00) {
                if (peek() != '\\')
                    failHere("文字列の \\u エスケープが正しくありません（サロゲートの片方だけです）");
                ++pos_;
                if (peek() != 'u')
                    failHere("文字列の \\u エスケープが正しくありません（サロゲートの片方だけです）");
                ++pos_;
                const unsigned low = readHex4();
                if (low < 0xDC00 || low >= 0xE000)
                    failHere("文字列の \\u エスケープが正しくありません（サロゲートの片方だけです）");
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code < 0xE000) {
                failHere("文字列の \\u エスケープが正しくありません（サロゲートの片方だけです）");
            }
            appendUtf8(text_, code);
            // readHex4 has consumed all its digits, so the step over a one-letter escape below
            // must not happen.
            continue;
        }
        default:
            failHere("文字列のエスケープが正しくありません");
        }
        ++pos_;
    }
}

// Call it where a value comes next, such as right after Token::Key; before a comma, next() would
// read just one token of what follows. levels_ does not change during the scan, and valueDone() at
// the end moves the parent on as if the value had been read.
void JsonPull::skipValue()
{
    skipSpace();
    const int first = peek();
    if (first != '{' && first != '[') {
        (void)next();
        return;
    }
    // Brackets are matched and strings passed over, nothing decoded: the
    // parts skipped here are read properly when the reader comes to them.
    tokenAt_ = JsonPosition{offset(), line_, lineStart_};
    std::vector<char> open;
    bool inString = false;
    bool escaped = false; // a backslash ended the last buffer, inside a string
    for (;;) {
        if (pos_ == len_ && !fill())
            failHere(inString ? "JSON が途中で終わっています（文字列が閉じていません）" : "JSON が途中で終わっています");
        const char* data = buf_.data();
        while (pos_ < len_) {
            if (inString) {
                if (escaped) {
                    escaped = false;
                    ++pos_;
                    continue;
                }
                // Names are most of a listing: the closing quote is looked
                // for with memchr, and a backslash only before it.
                const char* from = data + pos_;
                const char* end = data + len_;
                const char* quote = static_cast<const char*>(std::memchr(from, '"', std::size_t(end - from)));
                const char* stop = quote ? quote : end;
                const char* backslash = static_cast<const char*>(std::memchr(from, '\\', std::size_t(stop - from)));
                if (backslash) {
                    pos_ = std::size_t(backslash - data) + 1;
                    escaped = true;
                    continue;
                }
                if (!quote) {
                    pos_ = len_;
                    continue;
                }
                pos_ = std::size_t(quote - data) + 1;
                inString = false;
                continue;
            }
            // pos_ moves on before the switch, so an error is placed at offset() - 1 and a new
            // line starts at offset() itself.
            const char b = data[pos_++];
            switch (b) {
            case '"':
                inString = true;
                break;
            case '{':
            case '[':
                open.push_back(b);
                break;
            case '}':
            case ']':
                if (open.empty() || open.back() != (b == '}' ? '{' : '['))
                    failAt(JsonPosition{offset() - 1, line_, lineStart_}, "括弧の対応が正しくありません");
                open.pop_back();
                if (open.empty()) {
                    valueDone();
                    return;
                }
                break;
            case '\n':
                ++line_;
                lineStart_ = offset();
                break;
            default:
                break;
            }
        }
    }
}

} // namespace listing
