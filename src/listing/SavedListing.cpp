/*
 * Reads a listing saved as JSON and replays it to a sink as the entries of a walk. EntryReader
 * pulls an object's keys token by token; a "children" array is either entered at once (check) or
 * passed over with its position kept, so that readFolder can come back for one folder's entries
 * when they are needed. The constructors read the root, and replaySavedListing goes down from
 * there with one Level for each open folder. All reading shares one JsonPull and its place in the
 * file, so readFolder and check begin by seeking.
 */
#include "SavedListing.h"

#include "DisplayName.h"
#include "FolderReader.h"
#include "ListingWriter.h"
#include "NaturalOrder.h"
#include "OptionWords.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace listing {

namespace {

using Token = JsonPull::Token;

const char* const kForeign = "Ramulet の JSON 一覧ではありません";

// Puts key and what into one sentence: "size" and "整数" give "size" は整数のはずです. A what that begins or
// ends in Latin letters brings its own space, as "整数か null " does.
std::string keyed(const std::string& key, const char* what)
{
    return "\"" + key + "\" は" + what + "のはずです";
}

// Collects six bits a character and sends out a byte whenever eight are held: "QUI=" gives 'A' at
// the second character, 'B' at the third, and the "=" adds nothing. A character outside the
// alphabet, data after a "=", a length not divisible by four or more than two "=" gives nullopt;
// an empty text gives an empty string.
std::optional<std::string> fromBase64(std::string_view text)
{
    std::string out;
    unsigned bits = 0;
    int held = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else
            return std::nullopt;
        if (padding)
            return std::nullopt;
        // held is at most 12 here, so the bits still needed are in the low end; those already sent
        // out shift off the top, which is well defined for an unsigned, or are cut away by the
        // 0xFF mask.
        bits = (bits << 6) | unsigned(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(char((bits >> held) & 0xFF));
        }
    }
    if ((text.size() % 4) != 0 || padding > 2)
        return std::nullopt;
    return out;
}

// Goes through the reasons and compares each one's skipReasonWord, which stays the only table of
// words. A reason added to SkipReason has to be added to kAll as well, or it is read back as
// Failed.
SkipReason reasonOfWord(const std::string& word)
{
    static constexpr SkipReason kAll[] = {
        SkipReason::AccessDenied, SkipReason::NotFound, SkipReason::NotAFolder,
        SkipReason::Loop,         SkipReason::Unreachable, SkipReason::Failed,
        SkipReason::Incomplete,   SkipReason::PseudoFileSystem, SkipReason::OtherFileSystem};
    for (const SkipReason reason : kAll) {
        if (skipReasonWord(reason) == word)
            return reason;
    }
    return SkipReason::Failed; // a reason a later version knows
}

// The reading of one object's keys; one instance per listing.
class EntryReader {
public:
    explicit EntryReader(JsonPull& pull) : pull_(pull) {}

    // Reads key's value as a whole number. Null gives kUnknown where orNull allows it and is
    // refused otherwise, with isNull set before that is decided. The code after each fail() here
    // and below counts on it not returning.
    std::int64_t integer(const std::string& key, bool orNull, bool& isNull)
    {
        const Token t = pull_.next();
        isNull = t == Token::Null;
        if (isNull && orNull)
            return WalkEntry::kUnknown;
        if (t != Token::Number)
            pull_.fail(keyed(key, orNull ? "整数か null " : "整数"));
        std::int64_t value = 0;
        const std::string& text = pull_.text();
        // The number has to be used up to its last character: "12.5" and "1e3" stop at the "." and
        // the "e" and are refused, as is one too big for 64 bits. A number equal to kUnknown is
        // refused too, since it would read as a missing value.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value == WalkEntry::kUnknown)
            pull_.fail(keyed(key, orNull ? "整数か null " : "整数"));
        return value;
    }

    // Goes through the signed integer(), so -1 gets this method's own message rather than turning
    // into a huge count, and the largest count accepted is that of a signed 64-bit number.
    std::uint64_t count(const std::string& key)
    {
        bool isNull = false;
        const std::int64_t value = integer(key, false, isNull);
        if (value < 0)
            pull_.fail(keyed(key, "0 以上の整数"));
        return std::uint64_t(value);
    }

    std::string string(const std::string& key)
    {
        if (pull_.next() != Token::String)
            pull_.fail(keyed(key, "文字列"));
        return pull_.text();
    }

    bool boolean(const std::string& key)
    {
        const Token t = pull_.next();
        if (t != Token::True && t != Token::False)
            pull_.fail(keyed(key, "true か false"));
        return t == Token::True;
    }

    // One of an option's words; another is refused, since the listing
    // would be read back or listed again otherwise than it was made.
    template <typename Value>
    Value word(const std::string& key, std::optional<Value> (*of)(std::string_view) noexcept, const char* words)
    {
        // The text read is a temporary that lives to the end of this statement, so the view handed
        // to of must not outlast the call.
        const std::optional<Value> value = of(string(key));
        if (!value)
            pull_.fail(keyed(key, (" " + std::string(words) + " のいずれか").c_str()));
        return *value;
    }

    // "skipped": {"reason", "message", "error"}.
    void skipped(SavedEntry& e)
    {
        if (pull_.next() != Token::ObjectStart)
            pull_.fail(keyed("skipped", "オブジェクト"));
        e.skipped = true;
        bool hasReason = false;
        for (Token t = pull_.next(); t != Token::ObjectEnd; t = pull_.next()) {
            const std::string key = pull_.text();
            if (key == "reason") {
                e.reason = reasonOfWord(string(key));
                hasReason = true;
            } else if (key == "message") {
                (void)string(key);
            } else if (key == "error") {
                bool isNull = false;
                e.error = int(integer(key, false, isNull));
            } else {
                pull_.skipValue();
            }
        }
        // Asks for the key, not for a known word: an unknown word has already become Failed
        // through reasonOfWord and passes here.
        if (!hasReason)
            pull_.fail("\"skipped\" に \"reason\" がありません");
    }

    // "already_listed": {"reason", "message", "path"}.
    void alreadyListed(SavedEntry& e)
    {
        if (pull_.next() != Token::ObjectStart)
            pull_.fail(keyed("already_listed", "オブジェクト"));
        for (Token t = pull_.next(); t != Token::ObjectEnd; t = pull_.next()) {
            const std::string key = pull_.text();
            if (key == "path")
                e.firstPath = string(key);
            else
                pull_.skipValue();
        }
        // Refuses an empty path along with a missing one, since both leave firstPath as it is in
        // an entry that was not listed before.
        if (e.firstPath.empty())
            pull_.fail("\"already_listed\" に \"path\" がありません");
    }

    enum class Stop : std::uint8_t { ObjectEnd, Children };

    // Reads an entry's keys up to its end; deep: stops right inside its
    // "children" array (the caller reads them, then comes back here),
    // otherwise passes over them, keeping where they start. root: the
    // root's own keys are read into it.
    Stop keys(SavedEntry& e, bool deep, SavedRoot* root = nullptr)
    {
        // Keys may come in any order, and nothing in e is reset at the start: check() calls this
        // again with the same entry once its children are read, and the loop goes on with the key
        // after the array.
        for (Token t = pull_.next(); t != Token::ObjectEnd; t = pull_.next()) {
            const std::string key = pull_.text();
            if (key == "name") {
                // "name_bytes" wins over "name" whichever comes first: here the plain name is
                // dropped when the bytes are already in, and below the bytes overwrite it.
                // "link_target" and "link_target_bytes" follow the same rule.
                std::string name = string(key);
                if (!e.hasNameBytes)
                    e.name = std::move(name);
                e.hasName = true;
            } else if (key == "name_bytes") {
                std::optional<std::string> bytes = fromBase64(string(key));
                if (!bytes)
                    pull_.fail("\"name_bytes\" が base64 ではありません");
                e.name = std::move(*bytes);
                e.hasNameBytes = true;
            } else if (key == "kind") {
                const std::string kind = string(key);
                if (kind != "file" && kind != "folder")
                    pull_.fail("\"kind\" は \"file\" か \"folder\" のはずです");
                e.kind = kind == "folder" ? EntryKind::Folder : EntryKind::File;
                e.hasKind = true;
            } else if (key == "size" || key == "modified") {
                bool isNull = false;
                (key == "size" ? e.size : e.modified) = integer(key, true, isNull);
            } else if (key == "files") {
                e.files = count(key);
                e.counted = true;
            } else if (key == "folders") {
                e.folders = count(key);
                e.counted = true;
            } else if (key == "skipped") {
                skipped(e);
            // A link's target, a folder listed before, a crowded folder.
            } else if (key == "link_target") {
                std::string target = string(key);
                if (!e.hasLinkTargetBytes)
                    e.linkTarget = std::move(target);
            } else if (key == "link_target_bytes") {
                std::optional<std::string> bytes = fromBase64(string(key));
                if (!bytes)
                    pull_.fail("\"link_target_bytes\" が base64 ではありません");
                e.linkTarget = std::move(*bytes);
                e.hasLinkTargetBytes = true;
            } else if (key == "already_listed") {
                alreadyListed(e);
            } else if (key == "omitted") {
                e.omittedEntries = count(key);
                e.omitted = true;
            } else if (key == "children") {
                // Taken before the "[" is read, so that whoever seeks here reads the ArrayStart
                // itself. entered is set for an empty array too: a folder with no entries differs
                // from one without the key.
                e.children = pull_.position();
                e.entered = true;
                if (deep) {
                    if (pull_.next() != Token::ArrayStart)
                        pull_.fail(keyed(key, "配列"));
                    return Stop::Children;
                }
                // Passes over everything below the entry, so the keys written after "children" are
                // still read in this same call.
                pull_.skipValue();
            } else if (root && key == "options") {
                // These keys count for the root alone; in an entry further down the same names end
                // in skipValue.
                options(*root);
            } else if (root && key == "complete") {
                root->complete = boolean(key);
            } else if (root && key == "stopped") {
                root->stopped = boolean(key);
            } else if (root && key == "failure") {
                root->failure = string(key);
                root->failed = true;
            } else if (root && key == "unlisted_files") {
                root->unlistedFiles = count(key);
            } else if (root && key == "listed_at") {
                root->listedAt = string(key);
            } else {
                pull_.skipValue(); // a field of a later version
            }
        }
        return Stop::ObjectEnd;
    }

    // At an entry's end: it names itself and says what it is.
    void finish(const SavedEntry& e)
    {
        // Checked at the closing brace because "name" and "kind" may follow any other key. Seeking
        // back first makes failHere speak of the entry's start, not of wherever the reading has
        // got to.
        if (!e.hasName || !e.hasKind) {
            pull_.seekValue(e.at);
            pull_.failHere(std::string(kForeign) + (e.hasName ? "（\"kind\" がありません）" : "（\"name\" がありません）"));
        }
        // "kind" may come after "children", so the two can be held against each other only once
        // the entry is complete.
        if (e.kind == EntryKind::File && e.entered) {
            pull_.seekValue(e.children);
            pull_.failHere("ファイルに \"children\" があります");
        }
    }

    void options(SavedRoot& root)
    {
        if (pull_.next() != Token::ObjectStart)
            pull_.fail(keyed("options", "オブジェクト"));
        // Set before any key is read: an empty "options" object counts as saying how the listing
        // was made, with the defaults for the rest, and fitToSavedListing then holds it to that.
        root.hasOptions = true;
        ListingOptions& o = root.options;
        for (Token t = pull_.next(); t != Token::ObjectEnd; t = pull_.next()) {
            const std::string key = pull_.text();
            if (key == "order") {
                o.order = word(key, orderOfWord, "\"none\"、\"name\"、\"size\"、\"date\"");
            } else if (key == "strip_extensions") {
                o.stripExtensions = boolean(key);
            } else if (key == "folders_only") {
                o.foldersOnly = boolean(key);
            } else if (key == "excludes") {
                if (pull_.next() != Token::ArrayStart)
                    pull_.fail(keyed(key, "配列"));
                // A repeated "excludes" replaces the earlier one instead of adding to it;
                // "includes" does the same.
                o.excludes.clear();
                for (Token p = pull_.next(); p != Token::ArrayEnd; p = pull_.next()) {
                    if (p != Token::String)
                        pull_.fail("\"excludes\" の要素は文字列のはずです");
                    if (!pull_.text().empty())
                        o.excludes.push_back(pull_.text());
                }
            } else if (key == "max_depth") {
                const std::uint64_t depth = count(key);
                // Held at the largest unsigned instead of cut: 4294967296 would otherwise wrap to
                // 0, which the read-ahead pool takes as no limit at all. The file limit below is
                // held the same way.
                o.maxDepth = depth > 0xFFFFFFFFu ? 0xFFFFFFFFu : unsigned(depth);
            } else if (key == "size") {
                o.size = word(key, sizeColumnOfWord, "\"none\"、\"bytes\"、\"short\"");
            } else if (key == "date") {
                o.date = boolean(key);
            } else if (key == "counts") {
                o.counts = boolean(key);
            } else if (key == "one_file_system") {
                o.oneFileSystem = boolean(key);
            // Links, patterns' case, hidden and ignored entries, the
            // order's turns, crowded folders, the date's form.
            } else if (key == "links") {
                o.links = word(key, linkModeOfWord, "\"follow\"、\"once\"、\"show\"");
            } else if (key == "ignore_case") {
                o.ignoreCase = boolean(key);
            } else if (key == "no_hidden") {
                o.noHidden = boolean(key);
            } else if (key == "gitignore") {
                o.gitignore = boolean(key);
            } else if (key == "reverse") {
                o.reverse = boolean(key);
            } else if (key == "folders_first") {
                o.foldersFirst = boolean(key);
            } else if (key == "file_limit") {
                const std::uint64_t limit = count(key);
                o.fileLimit = limit > 0xFFFFFFFFu ? 0xFFFFFFFFu : unsigned(limit);
            } else if (key == "time_style") {
                o.timeStyle = word(key, timeStyleOfWord, "\"minute\"、\"second\"、\"iso\"");
            // Folder totals and include patterns.
            } else if (key == "folder_totals") {
                o.folderTotals = word(key, folderTotalsOfWord, "\"none\"、\"apparent\"、\"disk\"");
            } else if (key == "includes") {
                if (pull_.next() != Token::ArrayStart)
                    pull_.fail(keyed(key, "配列"));
                o.includes.clear();
                for (Token p = pull_.next(); p != Token::ArrayEnd; p = pull_.next()) {
                    if (p != Token::String)
                        pull_.fail("\"includes\" の要素は文字列のはずです");
                    if (!pull_.text().empty())
                        o.includes.push_back(pull_.text());
                }
            } else {
                pull_.skipValue();
            }
        }
    }

private:
    JsonPull& pull_;
};

} // namespace

// pull_ is built from *file_, so file_ has to be declared before pull_ in the class: members are
// initialized in the order of declaration, not in the order written here.
SavedListing::SavedListing(const std::string& path) : file_(std::make_unique<ByteFile>(path)), pull_(*file_)
{
    readRoot();
}

SavedListing::SavedListing(std::FILE* stream) : file_(std::make_unique<ByteFile>(stream)), pull_(*file_)
{
    readRoot();
}

SavedListing::~SavedListing() = default;

// Reads the root's own keys, passing over its children, and then asks for the end of the input. A
// listing object therefore exists only once its root has a name, is a folder and has nothing after
// it; the fields of the entries below are not looked at yet.
void SavedListing::readRoot()
{
    EntryReader reader(pull_);
    root_.folder.at = pull_.position();
    if (pull_.next() != Token::ObjectStart)
        pull_.fail(std::string(kForeign) + "（JSON のオブジェクトではありません）");
    reader.keys(root_.folder, false, &root_);
    reader.finish(root_.folder);
    if (root_.folder.kind != EntryKind::Folder) {
        pull_.seekValue(root_.folder.at);
        pull_.failHere(std::string(kForeign) + "（一番上がフォルダーではありません）");
    }
    if (pull_.next() != Token::End)
        pull_.fail("JSON の値の後に余計な文字があります");
}

// Fills out with the folder's direct entries; each one's own children are passed over with their
// position kept, ready for a later call. folder must come from this same listing, since its
// position means a place in this file.
void SavedListing::readFolder(const SavedEntry& folder, std::vector<SavedEntry>& out)
{
    // folder must not be an element of out: it would be destroyed here, before its position is
    // used.
    out.clear();
    if (!folder.entered)
        return;
    EntryReader reader(pull_);
    pull_.seekValue(folder.children);
    if (pull_.next() != Token::ArrayStart)
        pull_.fail(keyed("children", "配列"));
    for (;;) {
        const JsonPosition at = pull_.position();
        const Token t = pull_.next();
        if (t == Token::ArrayEnd)
            return;
        if (t != Token::ObjectStart)
            pull_.fail("\"children\" の要素はオブジェクトのはずです");
        SavedEntry& e = out.emplace_back();
        e.at = at;
        reader.keys(e, false);
        reader.finish(e);
    }
}

// Reads every entry below the root once, in file order, and so finds a wrong field at any depth
// before a replay meets it. The entries still open lie in a vector instead of on the call stack,
// so deep nesting costs no recursion.
void SavedListing::check()
{
    if (!root_.folder.entered)
        return;
    EntryReader reader(pull_);
    pull_.seekValue(root_.folder.children);
    if (pull_.next() != Token::ArrayStart)
        pull_.fail(keyed("children", "配列"));
    // The entries whose children are being read, outermost first.
    std::vector<SavedEntry> open;
    for (;;) {
        const JsonPosition at = pull_.position();
        const Token t = pull_.next();
        if (t == Token::ArrayEnd) {
            // With nothing open this is the end of the root's own array. Otherwise the innermost
            // entry goes on after its children, where keys may still follow, as "kind" does in
            // {"name": "a", "children": [], "kind": "folder"}.
            if (open.empty())
                return;
            if (reader.keys(open.back(), true) == EntryReader::Stop::Children)
                continue; // a second "children": read it too
            const SavedEntry done = std::move(open.back());
            open.pop_back();
            reader.finish(done);
            continue;
        }
        if (t != Token::ObjectStart)
            pull_.fail("\"children\" の要素はオブジェクトのはずです");
        SavedEntry e;
        e.at = at;
        if (reader.keys(e, true) == EntryReader::Stop::Children) {
            // Not finished yet: its remaining keys are read when its array ends, in the branch
            // above.
            open.push_back(std::move(e));
            continue;
        }
        reader.finish(e);
    }
}

// --- The replay ---

std::string fitToSavedListing(const SavedRoot& root, ListingOptions& options)
{
    // Returns an empty string when the listing can serve the options, otherwise the sentence that
    // says why not; options is changed only in the first case.
    const ListingOptions& made = root.options;
    // Follow, like a fileLimit of 0 below, counts as not asked for and takes the listing's own
    // value at the end. Anything else has to match: a limit of 100 is refused for a listing made
    // with 50, while 0 becomes 50.
    if (options.links != LinkMode::Follow && options.links != made.links)
        return "--links=" + std::string(linkModeWord(options.links)) + " はこの一覧からは作れません（一覧は --links="
            + std::string(linkModeWord(made.links)) + " で作られています）";
    if (options.fileLimit != 0 && options.fileLimit != made.fileLimit)
        return "--file-limit=" + std::to_string(options.fileLimit) + " はこの一覧からは作れません（一覧は --file-limit="
            + std::to_string(made.fileLimit) + " で作られています）";
    // A total needs every folder's own size and the files' identities (hard
    // links count once), which a saved listing does not keep.
    if (options.folderTotals != FolderTotals::None)
        return "--du は保存した一覧からは作れません（フォルダーの合計はフォルダーを一覧にするときに数えます）";
    // An older listing, which does not say, is taken as it is.
    if (root.hasOptions && options.order == NameOrder::Size && made.order != NameOrder::Size
        && made.size == SizeColumn::None)
        return "--sort=size にはサイズのある一覧（--size か --sort=size で作ったもの）が必要です";
    // A listing that was itself sorted by date passes without a date column, as one sorted by size
    // does above.
    if (root.hasOptions && options.order == NameOrder::Date && made.order != NameOrder::Date && !made.date)
        return "--sort=date には更新日時のある一覧（--date か --sort=date で作ったもの）が必要です";
    options.links = made.links;
    options.fileLimit = made.fileLimit;
    return {};
}

namespace {

// Cuts at the last dot unless it is one of the leading dots: "a.tar.gz" gives "a.tar" and ".a.txt"
// gives ".a", while ".profile" and "..." stay whole.
std::string_view withoutExtension(std::string_view name) noexcept
{
    std::size_t first = 0;
    while (first < name.size() && name[first] == '.')
        ++first;
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot < first || first == name.size() ? name : name.substr(0, dot);
}

// A folder's entries in the walk's order: files, then sub-folders (the
// other way round with folders first), each in the name order, or by size
// or date (biggest, newest first; unknown last; ties by name) where asked
// for, otherwise as the file holds them; turned round for reverse.
void putInOrder(std::vector<SavedEntry>& entries, const ListingOptions& options,
                std::optional<NaturalOrder>& natural)
{
    // files is the end of whichever group comes first, so with folders first it marks the end of
    // the folders. The partition is stable because without a sort the file's order has to survive
    // it.
    const auto files = std::stable_partition(entries.begin(), entries.end(), [&](const SavedEntry& e) {
        return (e.kind == EntryKind::File) != options.foldersFirst;
    });
    const bool byValue = options.order == NameOrder::Size || options.order == NameOrder::Date;
    // An unknown value is compared as it stands, so its place at the end rests on kUnknown being
    // below every real size and time.
    const auto value = [&](const SavedEntry& e) { return options.order == NameOrder::Size ? e.size : e.modified; };
    const auto sortRange = [&](auto from, auto to) {
        if (options.order != NameOrder::Enumeration) {
            // Made at the first folder that needs it; the caller keeps it for the folders that
            // follow.
            if (!natural)
                natural.emplace();
            std::vector<std::string_view> names;
            for (auto it = from; it != to; ++it)
                names.push_back(it->name);
            // The views in names point into the entries, so the order has to be settled before any
            // entry is moved: a short string may keep its bytes inside the object. Each number is
            // the old position of the entry that goes next, so 2, 0, 1 puts the third one first.
            const std::vector<std::uint32_t> order = natural->sortedPositions(names);
            std::vector<SavedEntry> sorted;
            sorted.reserve(order.size());
            for (const std::uint32_t k : order)
                sorted.push_back(std::move(*(from + k)));
            std::move(sorted.begin(), sorted.end(), from);
            // The name order kept among entries of the same value.
            if (byValue)
                std::stable_sort(from, to, [&](const SavedEntry& a, const SavedEntry& b) { return value(a) > value(b); });
        }
        // Turns round each group by itself, so files and folders keep their sides. Entries of
        // equal value then come in backward name order, and unknown values first.
        if (options.reverse)
            std::reverse(from, to);
    };
    sortRange(entries.begin(), files);
    sortRange(files, entries.end());
}

// A folder being replayed: its entries in order, and the number of the next one to send. Its place
// in the stack gives their depth, 1 for the root's.
struct Level {
    std::vector<SavedEntry> entries;
    std::size_t next = 0;
    std::string path; // raw, for reports
};

} // namespace

// Sends the saved entries to sink depth first, each one before what is below it. Memory holds the
// entries of the folders on the way down to the current one, since each folder is read when its
// turn comes. A stop ends it early with the result so far.
WalkResult replaySavedListing(SavedListing& listing, const ListingOptions& options, const WalkRuntime& runtime,
                              LineSink& sink)
{
    WalkResult result;
    const SavedRoot& root = listing.root();
    std::optional<NaturalOrder> natural;
    std::string scratch, targetScratch, reportPath;
    // Without it the entry's entered, counted, files and folders stay as WalkEntry starts them.
    const bool afterRead = runtime.foldersAfterRead || options.counts;
    const bool stats = options.size != SizeColumn::None || options.date;
    const auto stopped = [&] { return runtime.stop && runtime.stop->load(std::memory_order_relaxed); };
    const auto report = [&](const SavedEntry& folder, const std::string& path) {
        reportPath.clear();
        appendDisplayName(reportPath, path);
        sink.skipped(SkippedFolder{reportPath, folder.reason, folder.error});
    };
    const auto joined = [](const std::string& parent, std::string_view name) {
        std::string path = parent;
        // Adds no second separator to a parent that ends in one: where it is "/", the parent "/"
        // and "usr" give "/usr", and "/usr" and "lib" give "/usr/lib".
        if (path.empty() || path.back() != kPathSeparator)
            path += kPathSeparator;
        path.append(name);
        return path;
    };

    // A reason does not rule out entries: a folder read in part has both "skipped" and "children".
    // So the report does not end the replay; a root without "children" does.
    if (root.folder.skipped)
        report(root.folder, root.folder.name);
    if (root.folder.omitted)
        sink.omitted(1, root.folder.omittedEntries);
    if (!root.folder.entered)
        return result;
    result.unlistedFiles = root.unlistedFiles;

    std::vector<Level> stack;
    stack.emplace_back();
    stack.back().path = root.folder.name;
    listing.readFolder(root.folder, stack.back().entries);
    putInOrder(stack.back().entries, options, natural);
    std::vector<SavedEntry> below;
    while (!stack.empty()) {
        // Fetched anew each round, since a push_back on the stack may have moved the levels.
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        if (stopped())
            return result;
        const std::size_t depth = stack.size();
        // Moved on before going down, so that the folder resumes with the entry after this one
        // when the levels below it are done.
        const std::size_t k = level.next++;
        SavedEntry& e = level.entries[k];
        const bool folder = e.kind == EntryKind::Folder;
        if (folder && e.entered) {
            // Read before the folder's own line is sent, because the counts in that line may have
            // to come from its entries. They then become the next level, so the folder is not read
            // twice.
            listing.readFolder(e, below);
            putInOrder(below, options, natural);
        } else {
            below.clear();
        }
        WalkEntry out;
        out.depth = depth;
        out.rawName = e.name;
        const std::string_view lineName
            = !folder && options.stripExtensions ? withoutExtension(e.name) : std::string_view(e.name);
        out.shownName = displayName(lineName, scratch);
        // Compared with the name as the line would show it, not with rawName, so an extension left
        // out does not count as made safe. The same address means the same text and spares the
        // comparison.
        out.madeSafe = out.shownName.data() != lineName.data() && out.shownName != lineName;
        out.kind = e.kind;
        out.last = k + 1 == level.entries.size();
        out.size = e.size;
        out.modified = e.modified;
        // The test also keeps a negative size out of the conversion: -1 would be added as
        // 18446744073709551615.
        if (!folder && stats && e.size > 0)
            result.fileBytes.add(std::uint64_t(e.size));
        out.linkTarget = e.linkTarget;
        if (!e.linkTarget.empty())
            out.shownLinkTarget = displayName(e.linkTarget, targetScratch);
        out.firstPath = e.firstPath;
        if (folder && afterRead) {
            out.entered = e.entered;
            // The counts hold for a folder read to its end, or for one whose contents were left
            // out but whose numbers were saved. One that broke off as Incomplete is not counted,
            // even though it has entries.
            out.counted = (e.entered && !(e.skipped && e.reason == SkipReason::Incomplete)) || (e.omitted && e.counted);
            if (e.counted) {
                out.files = e.files;
                out.folders = e.folders;
            } else {
                // Falls back on the direct entries when the file gives no numbers; below is empty
                // for a folder not entered, which leaves both at their start.
                for (const SavedEntry& child : below)
                    ++(child.kind == EntryKind::Folder ? out.folders : out.files);
            }
        }
        sink.entry(out);
        if (!folder)
            continue;
        // Built while level is still valid: its path is needed both for the report and for the
        // level pushed below.
        std::string path = joined(level.path, e.name);
        if (e.skipped)
            report(e, path);
        // One deeper than the folder, where its entries would have stood; for the root above that
        // is 1.
        if (e.omitted)
            sink.omitted(depth + 1, e.omittedEntries);
        if (!e.entered)
            continue;
        Level inner;
        inner.entries = std::move(below);
        inner.path = std::move(path);
        // A moved-from vector is only promised to be in some valid state, so it is made empty for
        // the next folder.
        below = {};
        stack.push_back(std::move(inner)); // level is not used past here
    }
    return result;
}

} // namespace listing
