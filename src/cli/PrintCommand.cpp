#include "PrintCommand.h"

#include "DisplayName.h"
#include "ErrorText.h"
#include "FolderWalk.h"
#include "ListingJob.h"
#include "PrintOptions.h"
#include "ProcessIo.h"
#include "RootPath.h"
#include "SavedFile.h"
#include "SkipReasonText.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#endif

namespace cli {

namespace {

int writeAll(StandardStream stream, std::string_view text)
{
    return cli::writeAll(stream, text.data(), text.size());
}

// The text the window's error report shows for a message: a final "." added
// when the last character's code is above that of "." ("。" included).
std::string withReportStop(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message.push_back('.');
    return message;
}

// The message of a failed save; a path too long for the system, which the
// window's dialog never hands over, is named like any file that cannot be
// created.
std::string saveMessage(const savefile::SavedFile& file, const std::string& path)
{
    if (file.result().status == savefile::SaveStatus::PathTooLong)
        return withReportStop(savefile::creationFailure(path, platform::errorText(ENAMETOOLONG)).message);
    return withReportStop(file.result().message);
}

void writeError(std::string_view text)
{
    std::string line = "ramulet: ";
    line.append(text);
    line.push_back('\n');
    (void)writeAll(StandardStream::Error, line);
}

// Where the lines go: standard output as they are, or the saved format.
class Destination {
public:
    explicit Destination(savefile::SavedFile* file) : file_(file) {}

    // False once writing has failed; the failure is kept.
    bool write(std::string_view utf8)
    {
        if (error_ != 0)
            return false;
        if (file_) {
            if (!file_->append(utf8)) {
                error_ = -1;
                return false;
            }
            return true;
        }
        error_ = writeAll(StandardStream::Output, utf8);
        return error_ == 0;
    }

    bool failed() const { return error_ != 0; }
    bool readerGone() const { return !file_ && error_ == EPIPE; }
    int error() const { return error_; }

private:
    savefile::SavedFile* file_;
    int error_ = 0;
};

// Collects the walk's lines into a large buffer and hands it on when full,
// when lines have waited a while, and when the walk has been inside one
// folder read for a while (a share that stopped answering).
//
// Before each folder read the walk calls idle(), and the buffer is parked: a
// watcher thread, waking every kHandOverDelay, takes a buffer that has stayed
// parked that long and writes it out. The walk's next line ends the park,
// which costs a lock where writing before every folder read would cost a
// system call per folder. The watcher never writes while holding the lock,
// so ending a park never waits on a write; only the walk's own next write
// waits for the watcher's to end, to keep the order.
class PrintSink final : public listing::LineSink {
public:
    explicit PrintSink(Destination& destination) : destination_(destination)
    {
        buffer_.reserve(kBufferBytes + 4096);
        // The watcher takes no signals: they go to the thread that walks.
#ifndef _WIN32
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
#endif
        watcher_ = std::thread([this] { watch(); });
#ifndef _WIN32
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
    }

    // Reached only when no write of the watcher's can be blocked for good:
    // a stop from outside ends the process before (see takeOver).
    ~PrintSink()
    {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }

    PrintSink(const PrintSink&) = delete;
    PrintSink& operator=(const PrintSink&) = delete;

    void text(std::string_view utf8)
    {
        unpark();
        buffer_.append(utf8);
        if (buffer_.size() >= kBufferBytes)
            flush();
    }

    void line(std::string_view indent, std::string_view name, listing::EntryKind) override
    {
        unpark();
        buffer_.append(indent);
        buffer_.append(name);
        buffer_.push_back('\n');
        if (buffer_.size() >= kBufferBytes) {
            flush();
        } else if (++linesSinceCheck_ == kLinesPerClockCheck) {
            // A walk that finds few entries per second still shows them.
            linesSinceCheck_ = 0;
            if (Clock::now() - lastFlush_ >= kMaxDelay)
                flush();
        }
    }

    void skipped(const listing::SkippedFolder& folder) override
    {
        ++skipped_;
        // What came before goes out first, so a terminal shows the message
        // below the folder's own line.
        flush();
        std::string message(folder.path);
        message += ": ";
        message += listing::skipReasonText(folder.reason, folder.error);
        writeError(message);
    }

    void idle() override
    {
        if (parked_ || buffer_.empty())
            return;
        std::lock_guard lock(mutex_);
        sharedParked_ = true;
        parkedAt_ = Clock::now();
        parked_ = true;
    }

    void flush()
    {
        unpark();
        lastFlush_ = Clock::now();
        linesSinceCheck_ = 0;
        if (buffer_.empty() || !takeOver())
            return;
        if (!destination_.write(buffer_))
            stopRequested.store(true, std::memory_order_relaxed); // nothing more can go out
        buffer_.clear();
    }

    std::uint64_t skippedCount() const { return skipped_; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kBufferBytes = 256 * 1024;
    static constexpr unsigned kLinesPerClockCheck = 256;
    static constexpr std::chrono::milliseconds kMaxDelay{50};
    static constexpr std::chrono::milliseconds kHandOverDelay{50};

    void unpark()
    {
        if (!parked_)
            return;
        std::lock_guard lock(mutex_);
        sharedParked_ = false;
        parked_ = false;
    }

    // Waits until no write of the watcher's is under way; false when a stop
    // from outside came meanwhile (a reader that stopped reading can hold
    // that write for ever; the process then ends by the stop).
    bool takeOver()
    {
        std::unique_lock lock(mutex_);
        while (watcherWriting_) {
            if (stopRequested.load(std::memory_order_relaxed))
                return false;
            written_.wait_for(lock, std::chrono::milliseconds(10));
        }
        return !watcherFailed_;
    }

    void watch()
    {
        std::string taken;
        std::unique_lock lock(mutex_);
        while (!quit_) {
            wake_.wait_for(lock, kHandOverDelay);
            if (!sharedParked_ || buffer_.empty() || Clock::now() - parkedAt_ < kHandOverDelay)
                continue;
            // The walk sits in a read: its lines so far go out now.
            taken.swap(buffer_);
            watcherWriting_ = true;
            lock.unlock();
            const bool ok = destination_.write(taken);
            taken.clear();
            if (!ok)
                stopRequested.store(true, std::memory_order_relaxed);
            lock.lock();
            watcherWriting_ = false;
            watcherFailed_ = watcherFailed_ || !ok;
            written_.notify_all();
        }
    }

    Destination& destination_;
    std::string buffer_; // the walk's, and the watcher's while parked
    std::uint64_t skipped_ = 0;
    unsigned linesSinceCheck_ = 0;
    Clock::time_point lastFlush_ = Clock::now();
    bool parked_ = false; // the walk's own view

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    // Under mutex_:
    bool sharedParked_ = false;
    bool watcherWriting_ = false;
    bool watcherFailed_ = false;
    bool quit_ = false;
    Clock::time_point parkedAt_{};
    std::thread watcher_;
};

// name as a glob pattern that matches name alone.
std::string escapedForGlob(std::string_view name)
{
    std::string pattern;
    for (const char c : name) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern;
}

std::string shown(const std::string& path)
{
    std::string out;
    listing::appendDisplayName(out, path);
    return out;
}

listing::SkipReason reasonFor(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return listing::SkipReason::AccessDenied;
    case ENOENT: return listing::SkipReason::NotFound;
    case ENOTDIR: return listing::SkipReason::NotAFolder;
    case ELOOP: return listing::SkipReason::Loop;
    default: return listing::SkipReason::Failed;
    }
}

} // namespace

int runPrint(const std::vector<std::string>& args)
{
    const ParseResult parsed = parsePrintArguments(args);
    if (!parsed.error.empty()) {
        writeError(parsed.error);
        writeError("使い方は ramulet --print --help で表示されます");
        return kExitFailure;
    }
    const PrintOptions& options = parsed.options;
    installStopHandlers();
    if (options.action != PrintOptions::Action::List) {
        const std::string text = options.action == PrintOptions::Action::Help ? helpText() : versionText();
        const int error = writeAll(StandardStream::Output, text);
        return error == 0 || error == EPIPE ? kExitOk : kExitFailure;
    }

    const std::string root = absoluteRoot(options.folder);
    const std::string rootShown = shown(root);
    if (const int error = rootFolderError(root)) {
        writeError(rootShown + ": " + platform::errorText(error));
        return kExitFailure;
    }

    std::optional<savefile::SavedFile> file;
    if (options.output) {
        file.emplace(*options.output);
        if (!file->ok()) {
            writeError(saveMessage(*file, *options.output));
            return kExitFailure;
        }
    }
    Destination destination(file ? &*file : nullptr);
    PrintSink sink(destination);
    sink.text(rootShown);
    sink.text("\n");
    sink.flush(); // the root line shows at once

    if (const std::optional<int> error = rootReadError(root)) {
        sink.skipped(listing::SkippedFolder{rootShown, reasonFor(*error), *error});
    } else {
        const std::atomic<bool> strip{!options.keepExtensions};
        listing::WalkSettings settings;
        settings.indentUnit = makeIndentUnit(options.tab, options.spaces);
        settings.stripExtensions = &strip;
        settings.stop = &stopRequested;
        settings.order = options.order;
        settings.excludes = options.excludes;
        // A named temporary file of -o may lie inside the tree; it is not
        // part of what is listed.
        if (file && !file->temporaryPath().empty()) {
            const std::string& temporary = file->temporaryPath();
            settings.excludes.push_back(escapedForGlob(lastComponent(temporary)));
        }
        settings.maxDepth = options.maxDepth;
        // As the window lists: on its own thread while folders come from
        // memory, reader threads once reads wait (a cold disk, a share).
        settings.readers = listing::kListingReaders;
        try {
            if (options.foldersOnly)
                listing::ListFoldersOnly(root, settings, sink);
            else
                listing::ListFilesAndFolders(root, settings, sink);
        } catch (const std::exception& e) {
            sink.flush();
            if (file)
                file.reset(); // the file keeps its old content
            writeError(rootShown + ": " + e.what());
            return kExitFailure;
        }
    }
    sink.flush();

    if (stoppedFromOutside()) {
        file.reset(); // the file keeps its old content
        endByStop();
    }
    if (destination.readerGone())
        return kExitOk; // the reader stopped reading on purpose (`| head`)
    if (destination.failed()) {
        if (file)
            writeError(saveMessage(*file, *options.output));
        else
            writeError("標準出力への書き込みエラー: " + platform::errorText(destination.error()));
        return kExitFailure;
    }
    if (file && file->commit().status != savefile::SaveStatus::Saved) {
        writeError(saveMessage(*file, *options.output));
        return kExitFailure;
    }
    return sink.skippedCount() > 0 ? kExitSomeFoldersUnread : kExitOk;
}

} // namespace cli
