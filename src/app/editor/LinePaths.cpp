#include "LinePaths.h"

#include "DocumentChanges.h"
#include "LineIndent.h"
#include "ListedNames.h"
#include "ListingMemo.h"
#include "NativePath.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kUnknown = 0xFFFF;
// An empty line stands in no tree: a walk up passes it.
constexpr std::uint16_t kBlank = 0xFFFE;
constexpr std::uint16_t kDeepest = 0xFFFD;

std::uint16_t levelOf(std::string_view text, std::string_view unit)
{
    if (text.empty())
        return kBlank;
    return static_cast<std::uint16_t>(std::min<unsigned>(lineIndent(text, unit).level, kDeepest));
}

// Lines read per look at the clock, and the time a slice may take.
constexpr long kLinesPerCheck = 4096;
constexpr qint64 kSliceNs = 3'000'000;

} // namespace

LinePaths::LinePaths(ListingMemo* memo, QObject* parent)
    : QObject(parent),
      memo_(memo)
{
    // Right after each append, so that the levels keep up with the
    // listing and a caret move never waits for a backlog.
    slice_.setSingleShot(true);
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, &LinePaths::readSlice);
    connect(memo_->changes(), &DocumentChanges::documentReplaced, this, &LinePaths::forgetDocument);
    connect(memo_->changes(), &DocumentChanges::aboutToChange, this, &LinePaths::aboutToChange);
}

void LinePaths::setIndentUnit(std::string unit)
{
    if (unit == unit_)
        return;
    unit_ = std::move(unit);
    levels_.clear();
    pending_ = {};
}

void LinePaths::checkDocument()
{
    memo_->changes()->checkDocument();
}

void LinePaths::forgetDocument()
{
    // A new listing starts in a fresh document; nothing read of the old one
    // applies.
    levels_.clear();
    pending_ = {};
}

void LinePaths::aboutToChange(const LineChange& change)
{
    settle();
    if (change.firstLine < static_cast<long>(levels_.size())) {
        pending_.first = change.firstLine;
        pending_.last = change.lastLine;
        pending_.linesBefore = change.linesBefore;
    }
    // New lines (above all a listing's) are read in the background.
    if (change.inserted > 0 && !slice_.isActive())
        slice_.start();
}

void LinePaths::settle()
{
    if (pending_.first < 0)
        return;
    const Pending change = pending_;
    pending_ = {};
    const long lines = memo_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    const auto known = static_cast<long>(levels_.size());
    if (change.first >= known)
        return;
    if (change.last >= known - 1) {
        // At the end (an append to the last line above all): read again from
        // the change on, as lines never read are, in bulk.
        levels_.resize(static_cast<std::size_t>(change.first));
        return;
    }
    // The lines it touched become as many unknown lines as they are now.
    const long now = change.last - change.first + 1 + lines - change.linesBefore;
    levels_.erase(levels_.begin() + change.first, levels_.begin() + change.last + 1);
    if (now > 0)
        levels_.insert(levels_.begin() + change.first, static_cast<std::size_t>(now), kUnknown);
}

std::string_view LinePaths::lineText(long line, std::size_t& textStart)
{
    const long start = memo_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    const long end = memo_->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
    if (start < 0 || end <= start) {
        textStart = 0;
        return {};
    }
    const auto* p = reinterpret_cast<const char*>(
        memo_->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, start, end - start));
    const std::string_view text(p, static_cast<std::size_t>(end - start));
    textStart = lineIndent(text, unit_).textStart;
    return text;
}

void LinePaths::readLines(long first, long last, std::uint16_t* out)
{
    // One pointer over the lines' bytes, split at the line breaks: far
    // quicker than asking the box for each line.
    const long lines = memo_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    const long from = memo_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, first);
    const long to = last + 1 < lines ? memo_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, last + 1)
                                     : memo_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const auto* p = reinterpret_cast<const char*>(
        memo_->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, from, to - from));
    const char* at = p;
    const char* end = p + (to - from);
    for (long line = first; line <= last; ++line) {
        const char* br = at < end ? static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))
                                  : nullptr;
        const char* lineEnd = br ? br : end;
        std::string_view text(at, static_cast<std::size_t>(lineEnd - at));
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        *out++ = levelOf(text, unit_);
        at = br ? br + 1 : end;
    }
}

void LinePaths::readUnknown(long line)
{
    // The whole run of lines an edit left unknown, in one read.
    long first = line;
    long last = line;
    while (first > 0 && levels_[static_cast<std::size_t>(first - 1)] == kUnknown)
        --first;
    while (last + 1 < static_cast<long>(levels_.size()) && levels_[static_cast<std::size_t>(last + 1)] == kUnknown)
        ++last;
    readLines(first, last, levels_.data() + first);
}

void LinePaths::readUpTo(long last)
{
    const long lines = memo_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    last = std::min(last, lines - 1);
    const auto first = static_cast<long>(levels_.size());
    if (first > last)
        return;
    levels_.resize(static_cast<std::size_t>(last + 1));
    readLines(first, last, levels_.data() + first);
}

void LinePaths::readSlice()
{
    checkDocument();
    settle();
    QElapsedTimer clock;
    clock.start();
    const long lines = memo_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    while (static_cast<long>(levels_.size()) < lines) {
        readUpTo(static_cast<long>(levels_.size()) + kLinesPerCheck - 1);
        if (clock.nsecsElapsed() > kSliceNs) {
            slice_.start();
            return;
        }
    }
}

void LinePaths::readAll()
{
    checkDocument();
    settle();
    readUpTo(memo_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) - 1);
}

unsigned LinePaths::level(long line)
{
    checkDocument();
    settle();
    if (line >= static_cast<long>(levels_.size()))
        readUpTo(line);
    if (line >= static_cast<long>(levels_.size()))
        return 0;
    if (levels_[static_cast<std::size_t>(line)] == kUnknown)
        readUnknown(line);
    const std::uint16_t level = levels_[static_cast<std::size_t>(line)];
    return level == kBlank ? 0 : level;
}

LinePath LinePaths::pathOf(long line)
{
    checkDocument();
    settle();
    const long lines = memo_->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    if (line < 0 || line >= lines)
        return {};
    // A line's part of the path: the real name of its entry while the line
    // is as the listing wrote it, otherwise its text.
    bool fromEditedText = false;
    std::string real;
    const auto name = [&](long l) {
        std::size_t start = 0;
        const std::string_view all = lineText(l, start);
        const std::string_view own = entryName(all.substr(start));
        if (names_) {
            switch (names_->realName(l, own, real)) {
            case ListedNames::Origin::Listed:
                return real;
            case ListedNames::Origin::Edited:
            case ListedNames::Origin::Typed:
                fromEditedText = true;
                break;
            case ListedNames::Origin::NoListing:
                break;
            }
        }
        return std::string(own);
    };
    const auto result = [&](const std::string& folder, const std::string& path) {
        LinePath out;
        out.nativeFolder = QByteArray(folder.data(), static_cast<qsizetype>(folder.size()));
        out.nativePath = QByteArray(path.data(), static_cast<qsizetype>(path.size()));
        out.folder = fromNativePath(folder);
        out.path = fromNativePath(path);
        out.fromEditedText = fromEditedText;
        return out;
    };
    // A line the listing wrote that names no entry (a crowded folder's
    // count, the summary, a comparison's totals) has no path.
    if (names_ && names_->isNotEntry(line))
        return {};
    // A comparison's change names its entry relative to the compared
    // folder, on a line of its own: its whole path was kept with it, and
    // no line above it is its folder. Edited, it names nothing.
    if (names_ && names_->holdsWholePath(line)) {
        std::string path;
        if (names_->realName(line, {}, path) != ListedNames::Origin::Listed || path.empty())
            return {};
        const char separator = static_cast<char>(QDir::separator().unicode());
        const std::size_t cut = path.find_last_of(separator);
        std::string folder = cut == std::string::npos ? path : path.substr(0, cut == 0 ? 1 : cut);
        return result(folder, path);
    }
    const unsigned own = level(line);
    if (own == 0) {
        // The root line holds the listed folder's path; any other line
        // without indent stands in no tree.
        if (line != 0)
            return {};
        const std::string root = name(0);
        if (root.empty())
            return {};
        return result(root, root);
    }

    // Up through the lines with less indent; every line on the way has been
    // read by level(line) above. Only the root line is at level 0: another
    // line without indent (text typed during a listing lands on one) is no
    // line of the listing and roots nothing, so the walk passes it. So does
    // a line the listing did not write, whatever its indent (typed, pasted).
    std::vector<long> ancestors;
    unsigned current = own;
    const std::uint16_t* levels = levels_.data();
    for (long l = line - 1; l >= 0 && current > 0; --l) {
        std::uint16_t v = levels[l];
        if (v == kUnknown) {
            readUnknown(l);
            v = levels[l];
        }
        if (v == 0 && l != 0)
            continue;
        if (v < current) {
            if (names_ && (names_->isTyped(l) || names_->isNotEntry(l)))
                continue;
            ancestors.push_back(l);
            current = v;
        }
    }
    if (current != 0)
        return {}; // no root line above it

    const char separator = static_cast<char>(QDir::separator().unicode());
    std::string folder = name(ancestors.back());
    if (folder.empty())
        return {};
    for (auto it = ancestors.rbegin() + 1; it != ancestors.rend(); ++it) {
        if (folder.back() != separator)
            folder += separator;
        folder += name(*it);
    }
    // A marked folder name ends with the separator; the folder's path does
    // not (the root's own, "/", stays).
    if (ancestors.size() > 1 && folder.size() > 1 && folder.back() == separator)
        folder.pop_back();
    const std::string entry = name(line);
    if (entry.empty())
        return {};
    std::string path = folder;
    if (path.back() != separator)
        path += separator;
    path += entry;
    return result(folder, path);
}
