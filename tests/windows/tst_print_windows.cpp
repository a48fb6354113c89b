// ramulet-print.exe run as a user runs it: the listing's bytes on standard
// output, the saved format with -o, the options, the exit statuses and
// messages, a relative root and one past 260 characters.

#include "Check.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace wintest;

namespace {

struct Run {
    DWORD status = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

std::wstring programPath()
{
    // Built into the top of the build folder; this driver sits two below.
    wchar_t self[MAX_PATH * 4] = {};
    ::GetModuleFileNameW(nullptr, self, DWORD(std::size(self)));
    std::wstring path = self;
    path.resize(path.find_last_of(L'\\'));
    return path + L"\\..\\..\\ramulet-print.exe";
}

std::wstring quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

HANDLE inheritableFile(const std::wstring& path)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// Runs the program with args in folder (empty: this one), its output and
// errors caught in files.
Run run(const std::vector<std::string>& args, const std::string& folder = {})
{
    static const std::string scratch = freshFolder("print-run");
    const std::wstring outPath = wide(scratch + "\\out"), errPath = wide(scratch + "\\err");
    std::wstring command = quoted(programPath());
    for (const std::string& arg : args)
        command += L" " + quoted(wide(arg));
    const HANDLE out = inheritableFile(outPath);
    const HANDLE err = inheritableFile(errPath);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process = {};
    Run result;
    const std::wstring cwd = wide(folder);
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         folder.empty() ? nullptr : cwd.c_str(), &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, 60000);
        ::GetExitCodeProcess(process.hProcess, &result.status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    } else {
        report(false, "CreateProcessW", __FILE__, __LINE__, std::to_string(::GetLastError()));
    }
    ::CloseHandle(out);
    ::CloseHandle(err);
    result.out = readFile(platform::narrowed(outPath));
    result.err = readFile(platform::narrowed(errPath));
    return result;
}

const std::string kFace = "\xF0\x9F\x98\x80";

// a.txt, b.tar.gz, U+1F600.txt, file10, file9, sub (c.txt, deeper with d), v1.2
std::string fixtureTree()
{
    const std::string root = freshFolder("print-tree");
    CHECK(writeFile(root + "\\a.txt", ""));
    CHECK(writeFile(root + "\\b.tar.gz", ""));
    CHECK(writeFile(root + "\\" + kFace + ".txt", ""));
    CHECK(writeFile(root + "\\file10", ""));
    CHECK(writeFile(root + "\\file9", ""));
    CHECK(makeFolder(root + "\\sub"));
    CHECK(writeFile(root + "\\sub\\c.txt", ""));
    CHECK(makeFolder(root + "\\sub\\deeper"));
    CHECK(writeFile(root + "\\sub\\deeper\\d", ""));
    CHECK(makeFolder(root + "\\v1.2"));
    return root;
}

void optionsTable()
{
    const std::string root = fixtureTree();
    struct Row {
        std::vector<std::string> options;
        std::string body;
    };
    // The file system's order: names upper-cased, code unit by code unit
    // (U+1F600's surrogates sort after every other name here).
    const std::vector<Row> rows = {
        {{}, "\ta\n\tb.tar\n\tfile10\n\tfile9\n\t" + kFace + "\n\tsub\n\t\tc\n\t\tdeeper\n\t\t\td\n\tv1.2\n"},
        {{"--keep-extensions"},
         "\ta.txt\n\tb.tar.gz\n\tfile10\n\tfile9\n\t" + kFace + ".txt\n\tsub\n\t\tc.txt\n\t\tdeeper\n\t\t\td\n\tv1.2\n"},
        {{"--folders-only"}, "\tsub\n\t\tdeeper\n\tv1.2\n"},
        {{"--spaces", "1", "--folders-only"}, "  sub\n    deeper\n  v1.2\n"},
        {{"--spaces", "-1", "--folders-only"}, "sub\ndeeper\nv1.2\n"},
        {{"--max-depth", "1", "--folders-only"}, "\tsub\n\tv1.2\n"},
        {{"--exclude", "*.gz", "--exclude", "deeper"},
         "\ta\n\tfile10\n\tfile9\n\t" + kFace + "\n\tsub\n\t\tc\n\tv1.2\n"},
        {{"--sort=name"}, "\ta\n\tb.tar\n\tfile9\n\tfile10\n\t" + kFace + "\n\tsub\n\t\tc\n\t\tdeeper\n\t\t\td\n\tv1.2\n"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = row.options;
        args.push_back(root);
        const Run printed = run(args);
        CHECK(printed.status == 0);
        CHECK_EQ(printed.out, root + "\n" + row.body);
        CHECK_EQ(printed.err, "");

        // -o: the same text in the saved format.
        const std::string saved = root + ".saved.txt";
        args.insert(args.begin(), {"-o", saved});
        const Run written = run(args);
        CHECK(written.status == 0);
        CHECK_EQ(written.out, "");
        CHECK_EQ(readFile(saved), savedBytes(root + "\n" + row.body));
    }
}

// -o into the folder being listed: the temporary file the save writes
// meanwhile is not part of the listing.
void savedInsideTheTree()
{
    const std::string root = fixtureTree();
    const std::string saved = root + "\\sub\\deeper\\listing.txt";
    const Run written = run({"-o", saved, "--folders-only", root});
    CHECK(written.status == 0);
    CHECK_EQ(readFile(saved), savedBytes(root + "\n\tsub\n\t\tdeeper\n\tv1.2\n"));
    const Run again = run({"-o", saved, root + "\\sub"});
    CHECK_EQ(readFile(saved), savedBytes(root + "\\sub\n\tc\n\tdeeper\n\t\td\n\t\tlisting\n"));
}

void rootForms()
{
    const std::string root = fixtureTree();
    // Relative, with "/" and a trailing separator: shown absolute, with "\".
    const Run relative = run({"--folders-only", "./sub/"}, root);
    CHECK(relative.status == 0);
    CHECK_EQ(relative.out, root + "\\sub\n\tdeeper\n");
    const Run dot = run({"--folders-only", "."}, root + "\\sub");
    CHECK_EQ(dot.out, root + "\\sub\n\tdeeper\n");

    // Past 260 characters.
    std::string deep = root;
    while (deep.size() < 320) {
        deep += "\\" + std::string(40, 'x');
        CHECK(makeFolder(deep));
    }
    CHECK(writeFile(deep + "\\leaf.txt", ""));
    const Run long_ = run({deep});
    CHECK(long_.status == 0);
    CHECK_EQ(long_.out, deep + "\n\tleaf\n");
    const Run longSave = run({"-o", deep + "\\listing.txt", deep});
    CHECK(longSave.status == 0);
    CHECK_EQ(readFile(deep + "\\listing.txt"), savedBytes(deep + "\n\tleaf\n"));
}

void exitStatuses()
{
    const std::string root = fixtureTree();
    const Run missing = run({root + "\\missing"});
    CHECK(missing.status == 2);
    CHECK_EQ(missing.out, "");
    CHECK_EQ(missing.err, "ramulet: " + root + "\\missing: ファイルまたはフォルダーが見つかりません\n");

    const Run file = run({root + "\\a.txt"});
    CHECK(file.status == 2);
    CHECK_EQ(file.err, "ramulet: " + root + "\\a.txt: フォルダーではありません\n");

    const Run bad = run({"--spaces", "x", root});
    CHECK(bad.status == 2);
    CHECK(bad.err.rfind("ramulet: ", 0) == 0);
    CHECK_EQ(bad.out, "");

    // -o to a device or into a missing folder: the save's creation error,
    // nothing listed.
    const Run device = run({"-o", "NUL", root});
    CHECK(device.status == 2);
    CHECK(device.err.find("を作成できません。通常のファイルではありません.\n") != std::string::npos);
    const Run nowhere = run({"-o", root + "\\no\\x.txt", root});
    CHECK(nowhere.status == 2);
    CHECK_EQ(nowhere.err, "ramulet: ファイル \"" + root
                              + "\\no\\x.txt\" を作成できません。ファイルまたはフォルダーが見つかりません.\n");

    const Run help = run({"--help"});
    CHECK(help.status == 0);
    CHECK(help.out.find("--keep-extensions") != std::string::npos);

    // A folder that cannot be entered (a loop; one the system refuses): its
    // line stays, the reason goes to standard error, the status is 1.
    if (const char* tree = std::getenv("RAMULET_LINK_TREE"); tree && *tree) {
        const Run loop = run({tree});
        CHECK(loop.status == 1);
        CHECK_EQ(loop.out, std::string(tree) + "\n\ta\n\t\tf\n\t\tup\n\tb\n\t\tinside\n");
        CHECK_EQ(loop.err, "ramulet: " + std::string(tree) + "\\a\\up: ループのため開きません\n");
    } else {
        std::printf("SKIP link loop: no link tree given\n");
    }
    if (const char* tree = std::getenv("RAMULET_UNREADABLE_TREE"); tree && *tree) {
        for (const bool foldersOnly : {false, true}) {
            const Run locked = foldersOnly ? run({"--folders-only", tree}) : run({tree});
            CHECK(locked.status == 1);
            CHECK_EQ(locked.out, std::string(tree) + (foldersOnly ? "\n\tlocked\n\topen\n"
                                                                  : "\n\tf\n\tlocked\n\topen\n\t\tseen\n"));
            CHECK_EQ(locked.err, "ramulet: " + std::string(tree) + "\\locked: アクセスが拒否されました\n");
        }
        // Unreadable as the root itself: its line, the reason, status 1.
        const Run root = run({std::string(tree) + "\\locked"});
        CHECK(root.status == 1);
        CHECK_EQ(root.out, std::string(tree) + "\\locked\n");
        CHECK_EQ(root.err, "ramulet: " + std::string(tree) + "\\locked: アクセスが拒否されました\n");
    } else {
        std::printf("SKIP unreadable folder: no slowfs mount given\n");
    }
}

} // namespace

int main()
{
    optionsTable();
    savedInsideTheTree();
    rootForms();
    exitStatuses();
    return finish("print_windows_test");
}
