// The engine's walk on Windows, through FindFirstFileExW: lines in the order
// the file system returns entries, names from UTF-16 (characters outside the
// BMP, unpaired surrogates), hidden files, paths past 260 characters, link
// loops, the root given as a drive-letter path, read by one thread and by
// several; what a comparison names joined below its folder.

#include "Check.h"
#include "CollectingSink.h"
#include "FolderWalk.h"
#include "ListingCompare.h"
#include "SubtreeHold.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

using namespace wintest;

namespace {

struct Walked {
    std::string text;
    std::vector<std::string> skipped;
};

Walked walk(const std::string& root, bool foldersOnly = false, bool strip = true, unsigned readers = 1,
            listing::NameOrder order = listing::NameOrder::Enumeration,
            listing::LinkMode links = listing::LinkMode::Follow)
{
    listing::ListingOptions options = unitOptions("\t", strip);
    options.foldersOnly = foldersOnly;
    options.order = order;
    options.links = links;
    listing::WalkRuntime runtime;
    runtime.readers = readers;
    runtime.readAheadFromStart = readers > 1;
    CollectingSink sink;
    sink.setOptions(options);
    walkInto(root, options, runtime, sink);
    Walked walked{sink.text, {}};
    for (const CollectingSink::Skip& skip : sink.skips)
        walked.skipped.push_back(skip.path + " (" + std::to_string(int(skip.reason)) + ")");
    return walked;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + '\n';
    return out;
}

void enumerationOrderAndNames()
{
    const std::string root = freshFolder("walk-order");
    // Made in a scrambled order: the listing shows the file system's own.
    for (const char* name : {"zz2", "a", "_x", "C", "10", "\xC3\xA4", "Zz", ".hidden", "9", "B"})
        CHECK(writeFile(root + "\\" + name + ".txt", "x"));
    CHECK(makeFolder(root + "\\sub"));
    CHECK(writeFile(root + "\\sub\\c.txt", ""));
    CHECK(writeFile(root + "\\archive.tar.gz", ""));
    CHECK(writeFile(root + "\\README", ""));
    CHECK(makeFolder(root + "\\v1.2"));
    CHECK(::SetFileAttributesW(wide(root + "\\.hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    // NTFS and wine return names in upper-cased code unit order.
    const std::string files = joined({"\t.hidden", "\t10", "\t9", "\ta", "\tarchive.tar", "\tB", "\tC", "\tREADME",
                                      "\tZz", "\tzz2", "\t_x", "\t\xC3\xA4"});
    const std::string expected = files + joined({"\tsub", "\t\tc", "\tv1.2"});
    for (const unsigned readers : {1u, 4u}) {
        const Walked walked = walk(root, false, true, readers);
        CHECK_EQ(walked.text, expected);
        CHECK(walked.skipped.empty());
    }
    CHECK_EQ(walk(root, false, false).text.substr(0, 14), "\t.hidden.txt\n\t");
    CHECK_EQ(walk(root, true).text, joined({"\tsub", "\tv1.2"}));
    // The name order (CompareStringEx): digits by value, case ignored.
    const std::string natural = walk(root, false, true, 1, listing::NameOrder::Natural).text;
    CHECK(natural.find("\t9\n\t10\n") != std::string::npos);
    CHECK(natural.find("\tarchive.tar\n\tB\n\tC\n") != std::string::npos);
}

void namesFromUtf16()
{
    const std::string root = freshFolder("walk-names");
    const std::string face = "\xF0\x9F\x98\x80";       // U+1F600, a surrogate pair in UTF-16
    const std::string kanji = "\xF0\xA0\x80\x8B";      // U+2000B
    CHECK(writeFile(root + "\\" + face + ".txt", ""));
    CHECK(makeFolder(root + "\\" + kanji));
    CHECK(writeFile(root + "\\" + kanji + "\\" + "\xE6\x97\xA5\xE6\x9C\xAC.txt", ""));
    // An unpaired surrogate, which only the wide calls can make.
    const std::wstring lone = wide(root) + L"\\a" + wchar_t(0xD800) + L"b.txt";
    const HANDLE h = ::CreateFileW(lone.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool haveLone = h != INVALID_HANDLE_VALUE;
    if (haveLone)
        ::CloseHandle(h);
    else
        std::printf("SKIP unpaired surrogate: this file system refuses the name\n");

    const Walked walked = walk(root);
    std::string expected = haveLone ? "\ta\xEF\xBF\xBD" "b\n" : "";
    expected += "\t" + face + "\n\t" + kanji + "\n\t\t\xE6\x97\xA5\xE6\x9C\xAC\n";
    CHECK_EQ(walked.text, expected);
}

void pathsPastTheOldLimit()
{
    const std::string root = freshFolder("walk-long");
    std::string path = root;
    std::string expected;
    std::string indent = "\t";
    for (int level = 0; level < 8; ++level) {
        const std::string name = std::string(50, char('a' + level));
        path += "\\" + name;
        CHECK(makeFolder(path));
        expected += indent + name + "\n";
        indent += '\t';
    }
    CHECK(path.size() > 400);
    CHECK(writeFile(path + "\\deep.txt", ""));
    expected.insert(expected.size(), indent + "deep\n");
    for (const unsigned readers : {1u, 3u}) {
        const Walked walked = walk(root, false, true, readers);
        CHECK_EQ(walked.text, expected);
        CHECK(walked.skipped.empty());
    }
    // A root past the limit itself.
    const Walked inner = walk(path);
    CHECK_EQ(inner.text, "\tdeep\n");
}

// A tree with a link back to its root (a\up), a link to a folder elsewhere
// (b) and, where links can be made from here, one whose target is gone.
// Wine's CreateSymbolicLinkW makes nothing, so under wine the tree is made
// with POSIX links by the test's CMake fixture and handed over in
// RAMULET_LINK_TREE (wine shows those links as folder reparse points).
void linkLoops()
{
    std::string root;
    bool withGone = false;
    if (const char* given = std::getenv("RAMULET_LINK_TREE"); given && *given) {
        root = given;
    } else {
        root = freshFolder("walk-loop");
        const std::string other = freshFolder("walk-target");
        CHECK(makeFolder(root + "\\a"));
        CHECK(writeFile(root + "\\a\\f.txt", ""));
        CHECK(writeFile(other + "\\inside.txt", ""));
        ::CreateSymbolicLinkW(wide(root + "\\a\\up").c_str(), wide(root).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
        ::CreateSymbolicLinkW(wide(root + "\\b").c_str(), wide(other).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
        ::CreateSymbolicLinkW(wide(root + "\\gone").c_str(), wide(root + "\\nothing").c_str(),
                              SYMBOLIC_LINK_FLAG_DIRECTORY);
        if (::GetFileAttributesW(wide(root + "\\a\\up").c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::printf("SKIP link loops: no links can be made here and none were given\n");
            return;
        }
        withGone = true;
    }
    // The loop is listed, not entered; the other link is followed; the
    // dangling one is a file.
    for (const unsigned readers : {1u, 4u}) {
        const Walked walked = walk(root, false, true, readers);
        CHECK_EQ(walked.text, (withGone ? std::string("\tgone\n") : std::string())
                                  + joined({"\ta", "\t\tf", "\t\tup", "\tb", "\t\tinside"}));
        CHECK(walked.skipped.size() == 1);
        if (!walked.skipped.empty())
            CHECK_EQ(walked.skipped[0], root + "\\a\\up (" + std::to_string(int(listing::SkipReason::Loop)) + ")");
    }
    CHECK_EQ(walk(root, true).text, joined({"\ta", "\t\tup", "\tb"}));

    // Once: the loop is a folder listed before, named by its first line's
    // path, and no report. Show: each link never entered, with its target
    // as stored in it (wine, which shows POSIX links as reparse points
    // without their data, gives none).
    const std::string gone = withGone ? std::string("\tgone\n") : std::string();
    for (const unsigned readers : {1u, 4u}) {
        const Walked once = walk(root, false, true, readers, listing::NameOrder::Enumeration, listing::LinkMode::Once);
        CHECK_EQ(once.text, gone + joined({"\ta", "\t\tf", "\t\tup \xE2\x86\x92 \xE6\x97\xA2\xE5\x87\xBA: " + root,
                                           "\tb", "\t\tinside"}));
        CHECK(once.skipped.empty());
        const Walked shown = walk(root, false, true, readers, listing::NameOrder::Enumeration, listing::LinkMode::Show);
        CHECK(shown.skipped.empty());
        // The targets named: b leads to "other" (or walk-target).
        const std::string arrow = withGone ? " -> " : "";
        const std::size_t up = shown.text.find("\t\tup" + arrow);
        const std::size_t b = shown.text.find("\tb" + arrow);
        CHECK(up != std::string::npos);
        CHECK(b != std::string::npos);
        CHECK(shown.text.find("inside") == std::string::npos);
        if (withGone && b != std::string::npos) {
            const std::string target = shown.text.substr(b + 6, shown.text.find('\n', b) - b - 6);
            CHECK(target.ends_with("other") || target.find("walk-target") != std::string::npos);
        }
    }
}

void rootForms()
{
    const std::string root = freshFolder("walk-root");
    CHECK(writeFile(root + "\\f.txt", ""));
    // Forward slashes and a trailing separator lead to the same folder.
    std::string slashed = root + "\\";
    for (char& c : slashed)
        if (c == '\\')
            c = '/';
    CHECK_EQ(walk(slashed).text, "\tf\n");
    // A root that does not exist: nothing below it, and the reason.
    const Walked missing = walk(root + "\\missing");
    CHECK_EQ(missing.text, "");
    CHECK(missing.skipped.size() == 1);
    // A file as the root.
    const Walked file = walk(root + "\\f.txt");
    CHECK_EQ(file.text, "");
    CHECK(file.skipped.size() == 1);
}

} // namespace

// Size and date from the find data, the mark with the system's separator,
// tree lines and counts. Times are checked for their form only: the local
// zone is the machine's.
void lineOptions()
{
    const std::string root = freshFolder("walk-lines");
    CHECK(makeFolder(root + "\\sub"));
    CHECK(writeFile(root + "\\sub\\five.txt", "12345"));
    CHECK(writeFile(root + "\\big.bin", std::string(3000, 'b')));
    listing::ListingOptions options = unitOptions("\t");
    options.order = listing::NameOrder::Natural;
    options.markFolders = true;
    options.treeLines = true;
    options.counts = true;
    options.size = listing::SizeColumn::Short;
    options.date = true;
    CollectingSink sink;
    walkInto(root, options, {}, sink);
    CHECK(sink.lines.size() == 3);
    if (sink.lines.size() != 3)
        return;
    CHECK_EQ(sink.lines[0].substr(0, sink.lines[0].size() - 16), "\xE2\x94\x9C\xE2\x94\x80\xE2\x94\x80 big.bin\t2.9 KB\t");
    CHECK_EQ(sink.lines[1].substr(0, sink.lines[1].size() - 16),
             "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80 sub\\ (\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB 1\xE3\x80\x81"
             "\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80\xE3\x83\xBC 0)\t\t");
    CHECK_EQ(sink.lines[2].substr(0, sink.lines[2].size() - 16), "    \xE2\x94\x94\xE2\x94\x80\xE2\x94\x80 five.txt\t5 B\t");
    for (const std::string& line : sink.lines) {
        const std::string date = line.substr(line.size() - 16);
        CHECK(date[4] == '-' && date[7] == '-' && date[10] == ' ' && date[13] == ':' && date.substr(0, 2) == "20");
    }
}

// What is left out on Windows: hidden entries by their attributes, patterns
// without regard to case by default (as the system compares names, "Ä" as
// "ä" too), and .gitignore files (a hidden one still read for its rules); by
// one reader and by several, in the file system's order (upper-cased code
// units, as above).
void leftOut()
{
    const std::string root = freshFolder("walk-left-out");
    CHECK(writeFile(root + "\\hidden.txt", ""));
    CHECK(writeFile(root + "\\system.txt", ""));
    CHECK(writeFile(root + "\\Notes.TXT", ""));
    CHECK(writeFile(root + "\\\xC3\x84rger.log", ""));
    CHECK(writeFile(root + "\\plain.c", ""));
    CHECK(makeFolder(root + "\\secret"));
    CHECK(writeFile(root + "\\secret\\inside.txt", ""));
    CHECK(writeFile(root + "\\.gitignore", "*.log\n"));
    CHECK(::SetFileAttributesW(wide(root + "\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    CHECK(::SetFileAttributesW(wide(root + "\\system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM));
    CHECK(::SetFileAttributesW(wide(root + "\\secret").c_str(), FILE_ATTRIBUTE_HIDDEN));
    CHECK(::SetFileAttributesW(wide(root + "\\.gitignore").c_str(), FILE_ATTRIBUTE_HIDDEN));
    const auto listed = [&](auto change, unsigned readers) {
        listing::ListingOptions options = unitOptions("\t", false);
        change(options);
        listing::WalkRuntime runtime;
        runtime.readers = readers;
        runtime.readAheadFromStart = readers > 1;
        CollectingSink sink;
        walkInto(root, options, runtime, sink);
        return sink.text;
    };
    CHECK(listing::ListingOptions{}.ignoreCase);
    for (const unsigned readers : {1u, 4u}) {
        CHECK_EQ(listed([](listing::ListingOptions& o) { o.noHidden = true; }, readers),
                 joined({"\tNotes.TXT", "\tplain.c", "\t\xC3\x84rger.log"}));
        CHECK_EQ(listed([](listing::ListingOptions& o) { o.excludes = {"*.txt", "\xC3\xA4*"}; }, readers),
                 joined({"\t.gitignore", "\tplain.c", "\tsecret"}));
        CHECK_EQ(listed([](listing::ListingOptions& o) { o.excludes = {"*.txt"}; o.ignoreCase = false; }, readers),
                 joined({"\t.gitignore", "\tNotes.TXT", "\tplain.c", "\t\xC3\x84rger.log", "\tsecret"}));
        CHECK_EQ(listed([](listing::ListingOptions& o) { o.gitignore = true; o.noHidden = true; }, readers),
                 joined({"\tNotes.TXT", "\tplain.c"}));
    }
}

// Folder totals from the find data: a folder's total is its files' sizes
// (a folder's own size is 0 on Windows), a file with two hard links counts
// once, in the first folder that reaches it; with the allocated sizes a
// file's cell and its folder's total agree.
void folderTotals()
{
    const std::string root = freshFolder("walk-totals");
    CHECK(makeFolder(root + "\\a"));
    CHECK(makeFolder(root + "\\b"));
    CHECK(writeFile(root + "\\a\\five.txt", "12345"));
    CHECK(writeFile(root + "\\a\\big.bin", std::string(3000, 'b')));
    CHECK(writeFile(root + "\\b\\seven.txt", "1234567"));
    const bool linked = ::CreateHardLinkW(wide(root + "\\b\\again.bin").c_str(),
                                          wide(root + "\\a\\big.bin").c_str(), nullptr);
    for (const listing::FolderTotals mode : {listing::FolderTotals::Apparent, listing::FolderTotals::Disk}) {
        listing::ListingOptions options = unitOptions("\t", false);
        options.order = listing::NameOrder::Natural;
        options.size = listing::SizeColumn::Bytes;
        options.folderTotals = mode;
        CollectingSink sink;
        sink.setOptions(options);
        listing::SubtreeHold::Settings settings;
        settings.totals = true;
        listing::SubtreeHold hold(settings, sink);
        const listing::WalkResult result = listing::walkFolder(root, options, {}, hold);
        hold.finish(true, result.rootSize);
        CHECK(hold.rootTotalComplete());
        // "\tname\tcell" per line: a, its files, b, its files.
        std::vector<std::uint64_t> cells;
        for (const std::string& line : sink.lines)
            cells.push_back(std::strtoull(line.substr(line.rfind('\t') + 1).c_str(), nullptr, 10));
        const std::size_t expected = linked ? 6 : 5;
        CHECK(cells.size() == expected);
        if (cells.size() != expected)
            continue;
        // a: big.bin, five.txt; b: (again.bin,) seven.txt, again counted in a only.
        CHECK(cells[0] == cells[1] + cells[2]);
        CHECK(cells[3] == cells[cells.size() - 1]);
        if (mode == listing::FolderTotals::Apparent) {
            CHECK(cells[0] == 3005);
            CHECK(cells[3] == 7);
        }
    }
}

// What a comparison names below the compared folder (a change, a folder not
// compared) is joined as the listing's own paths are, with a backslash.
void comparedPaths()
{
    CHECK(listing::pathBelowRoot("C:\\tree", "a\\locked") == "C:\\tree\\a\\locked");
    CHECK(listing::pathBelowRoot("C:\\", "locked") == "C:\\locked");
    CHECK(listing::pathBelowRoot("C:\\tree", "") == "C:\\tree");
}

int main()
{
    enumerationOrderAndNames();
    namesFromUtf16();
    pathsPastTheOldLimit();
    linkLoops();
    rootForms();
    lineOptions();
    leftOut();
    folderTotals();
    comparedPaths();
    return finish("folderwalk_windows_test");
}
