// The save core on Windows: atomic where only the content changes, in place
// for a file with several links, never over a device, the original's
// creation error where the file cannot be written, long paths.

#include "Check.h"
#include "SavedFile.h"

#include <windows.h>

#include <string>

using namespace wintest;

namespace {

const std::string kText = "C:\\data\n\ta\n\tsub\n\t\tc \xF0\x9F\x98\x80\n";

class StringSource : public savefile::TextSource {
public:
    explicit StringSource(std::string text) : text_(std::move(text)) {}
    std::string_view next() override
    {
        // Pieces of three bytes: cuts through characters on purpose.
        const std::string_view rest = std::string_view(text_).substr(at_);
        const std::string_view piece = rest.substr(0, 3);
        at_ += piece.size();
        return piece;
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

savefile::SaveResult save(const std::string& path, const std::string& text = kText)
{
    StringSource source(text);
    return savefile::saveText(path, source);
}

bool saved(const savefile::SaveResult& result) { return result.status == savefile::SaveStatus::Saved; }

std::string creationMessage(const std::string& path, const std::string& reason)
{
    return "ファイル \"" + path + "\" を作成できません。" + reason;
}

// Names in the folder other than "." and "..": what a save left behind.
int entriesIn(const std::string& folder)
{
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW((platform::systemPath(folder) + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            ++count;
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return count;
}

void newFile()
{
    const std::string folder = freshFolder("save-new");
    const std::string path = folder + "\\listing.txt";
    CHECK(saved(save(path)));
    CHECK_EQ(readFile(path), savedBytes(kText));
    CHECK(entriesIn(folder) == 1);

    // Nothing at all: the mark alone.
    CHECK(saved(save(path, "")));
    CHECK_EQ(readFile(path), "\xFF\xFE");
}

void existingFileReplacedAtomically()
{
    const std::string folder = freshFolder("save-atomic");
    const std::string path = folder + "\\listing.txt";
    CHECK(writeFile(path, std::string(100000, 'x')));
    {
        savefile::SavedFile file(path);
        CHECK(file.ok());
        CHECK(!file.inPlace());
        file.append("new\n");
        // Until the commit the old file is untouched.
        CHECK_EQ(readFile(path), std::string(100000, 'x'));
        CHECK(saved(file.commit()));
    }
    CHECK_EQ(readFile(path), savedBytes("new\n"));
    CHECK(entriesIn(folder) == 1);

    // Dropped without a commit: old text kept, no temporary file left.
    {
        savefile::SavedFile file(path);
        file.append("unsaved\n");
    }
    CHECK_EQ(readFile(path), savedBytes("new\n"));
    CHECK(entriesIn(folder) == 1);
}

// Every name sees the new text, whatever the old one was: the spool is
// copied back a piece at a time and the rest of a longer old file goes.
void hardLinkedFileRewrittenInPlace()
{
    std::string large;
    for (int i = 0; large.size() < 700 * 1024; ++i)
        large += "\tname_" + std::to_string(i) + ".txt\n";
    const struct {
        const char* name;
        std::string old;
        std::string text;
    } cases[] = {
        {"short", "old", kText},
        {"several pieces", "old", large},
        {"shorter than the old file", std::string(2000000, 'o'), kText},
    };
    for (const auto& c : cases) {
        const std::string folder = freshFolder("save-links");
        const std::string path = folder + "\\a.txt";
        const std::string other = folder + "\\b.txt";
        CHECK(writeFile(path, c.old));
        if (!::CreateHardLinkW(wide(other).c_str(), wide(path).c_str(), nullptr)) {
            std::printf("SKIP hard links: CreateHardLinkW fails here (%lu)\n", ::GetLastError());
            return;
        }
        {
            savefile::SavedFile file(path);
            CHECK(file.ok());
            CHECK(file.inPlace());
            file.append(c.text);
            CHECK(saved(file.commit()));
        }
        // Compared, not shown: the texts run to megabytes.
        const std::string expected = savedBytes(c.text);
        const int failedBefore = failures();
        CHECK(readFile(path) == expected);
        CHECK(readFile(other) == expected);
        CHECK(entriesIn(folder) == 2);
        if (failures() != failedBefore)
            std::fprintf(stderr, "  (in place, %s)\n", c.name);
    }
}

void devicesNeverWritten()
{
    const std::string folder = freshFolder("save-device");
    for (const std::string& device : std::initializer_list<std::string>{"NUL", "\\\\.\\NUL", "CON", "nul.txt", folder + "\\com1", "LPT9.log",
                                     "\\\\.\\pipe\\ramulet-test"}) {
        const savefile::SaveResult result = save(device);
        CHECK(result.status == savefile::SaveStatus::Failed);
        const std::string reason = std::string("を作成できません。") + savefile::kNotAnOrdinaryFile;
        CHECK(result.message.size() > reason.size()
              && result.message.compare(result.message.size() - reason.size(), reason.size(), reason) == 0);
    }
    CHECK(entriesIn(folder) == 0);
}

void creationFailures()
{
    const std::string folder = freshFolder("save-fail");
    // A folder that does not exist.
    const std::string missing = folder + "\\no\\such.txt";
    savefile::SaveResult result = save(missing);
    CHECK(result.status == savefile::SaveStatus::Failed);
    CHECK_EQ(result.message, creationMessage(missing, "ファイルまたはフォルダーが見つかりません"));

    // A folder as the target.
    result = save(folder);
    CHECK(result.status == savefile::SaveStatus::Failed);
    CHECK_EQ(result.message, creationMessage(folder, "フォルダーです"));

    // A file another program holds open without sharing: not replaced.
    const std::string held = folder + "\\held.txt";
    CHECK(writeFile(held, "old"));
    const HANDLE holder = ::CreateFileW(wide(held).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(holder != INVALID_HANDLE_VALUE);
    result = save(held);
    ::CloseHandle(holder);
    CHECK(result.status == savefile::SaveStatus::Failed);
    CHECK(result.message.rfind(creationMessage(held, ""), 0) == 0);
    CHECK_EQ(readFile(held), "old");

    // A read-only file.
    const std::string readOnly = folder + "\\readonly.txt";
    CHECK(writeFile(readOnly, "old"));
    CHECK(::SetFileAttributesW(wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    result = save(readOnly);
    CHECK(result.status == savefile::SaveStatus::Failed);
    CHECK_EQ(result.message, creationMessage(readOnly, "アクセスが拒否されました"));
    ::SetFileAttributesW(wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
    CHECK_EQ(readFile(readOnly), "old");
}

void relativePathShownAbsolute()
{
    const std::string folder = freshFolder("save-relative");
    CHECK(::SetCurrentDirectoryW(wide(folder).c_str()));
    const savefile::SaveResult result = save("missing\\x.txt");
    CHECK_EQ(result.message, creationMessage(folder + "\\missing\\x.txt", "ファイルまたはフォルダーが見つかりません"));
    CHECK(saved(save("here.txt")));
    CHECK_EQ(readFile(folder + "\\here.txt"), savedBytes(kText));
}

void pathPastTheOldLimit()
{
    std::string path = freshFolder("save-long");
    while (path.size() < 300) {
        path += "\\" + std::string(60, 'd');
        CHECK(makeFolder(path));
    }
    path += "\\listing \xE6\x97\xA5\xE6\x9C\xAC.txt";
    CHECK(saved(save(path)));
    CHECK_EQ(readFile(path), savedBytes(kText));
    CHECK(saved(save(path, "again\n")));
    CHECK_EQ(readFile(path), savedBytes("again\n"));
}

} // namespace

int main()
{
    newFile();
    existingFileReplacedAtomically();
    hardLinkedFileRewrittenInPlace();
    devicesNeverWritten();
    creationFailures();
    relativePathShownAbsolute();
    pathPastTheOldLimit();
    return finish("savedfile_windows_test");
}
