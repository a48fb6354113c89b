// The save's rules, the same on every system: which file is written, when
// the old text may go, what is refused and what each failure is called. The
// system's own calls are in SaveSystem.h.

#include "SavedFile.h"

#include "DurableFlush.h"
#include "ErrorText.h"
#include "PathLimits.h"
#include "SaveSystem.h"
#include "TemporaryName.h"
#include "WriteAll.h"

#include <algorithm>
#include <cerrno>

namespace savefile {
namespace {

// Writeback is started every few megabytes, so that the flush before the
// rename finds most of the file on disk already.
constexpr std::int64_t kWritebackStep = 4 * 1024 * 1024;

// Writes all of data; returns 0 or the errno of the failure (-1 when the
// system took nothing twice in a row without naming an error).
int writeAll(int fd, const char* data, std::size_t size)
{
    return platform::writeAll(
        data, size,
        [fd](const char* at, std::size_t left, std::size_t& written) { return os::writeSome(fd, at, left, written); },
        -1);
}

std::string writeDescription(int error) { return error > 0 ? platform::errorText(error) : std::string(); }

// The volume (or the user's share of it) is full.
bool isOutOfRoom(int error)
{
#ifdef EDQUOT
    if (error == EDQUOT)
        return true;
#endif
    return error == ENOSPC;
}

void closeQuietly(int& fd)
{
    if (fd >= 0)
        os::close(fd);
    fd = -1;
}

// Makes a spool in folder under a name no file there has yet.
int createSpoolInFolder(const std::string& folder, int& fd)
{
    return withFreshTemporaryName(
        [&](const std::string& name) { return os::createNew(os::joined(folder, name), os::NewFile::Spool, fd); });
}

// Why a target of this kind is not written; empty for a regular file.
std::string refusal(os::Kind kind)
{
    switch (kind) {
    case os::Kind::Directory:
        return platform::errorText(EISDIR);
    case os::Kind::Special:
        return kNotAnOrdinaryFile;
    case os::Kind::Missing:
    case os::Kind::Regular:
        break;
    }
    return {};
}

} // namespace

SavedFile::SavedFile(std::string path, FileEncoding encoding)
    : path_(std::move(path)), target_(std::make_unique<os::Target>()), encoding_(encoding)
{
    if (platform::pathExceedsSystemLimit(path_)) {
        result_ = {SaveStatus::PathTooLong, {}};
        return;
    }
    open();
}

SavedFile::~SavedFile()
{
    discard();
}

void SavedFile::fail(SaveResult result)
{
    if (ok())
        result_ = std::move(result);
    discard();
}

void SavedFile::discard()
{
    closeQuietly(outFd_);
    closeQuietly(targetFd_);
    if (!committed_) {
        os::removeTemporary(*target_, temporaryPath_);
        os::removeCreated(*target_);
    }
    temporaryPath_.clear();
    os::release(*target_);
}

bool SavedFile::open()
{
    if (path_.empty()) {
        fail(creationFailure(path_, platform::errorText(ENOENT)));
        return false;
    }
    os::Target& target = *target_;
    if (const int error = os::inspect(path_, target)) {
        fail(creationFailure(path_, platform::errorText(error)));
        return false;
    }
    const bool exists = target.kind != os::Kind::Missing;
    if (exists) {
        // Looked at before opening, so that nothing that could wait is
        // opened, and again through the open file, which may have been
        // swapped in meanwhile.
        std::string refused = refusal(target.kind);
        if (refused.empty()) {
            if (const int error = os::openForWriting(target, targetFd_)) {
                fail(creationFailure(path_, platform::errorText(error)));
                return false;
            }
            refused = refusal(target.kind);
        }
        if (!refused.empty()) {
            fail(creationFailure(path_, refused));
            return false;
        }
    } else if (!os::nameFits(os::folderOf(target.path), os::nameOf(target.path))) {
        // The temporary file has a short name, so an over-long final name
        // would only show at the rename; refuse it as creating it would.
        fail(creationFailure(path_, platform::errorText(ENAMETOOLONG)));
        return false;
    }
    finalPath_ = target.path;

    if (!exists || target.links == 1) {
        const int error = openTemporary(target);
        if (!error)
            return true;
        if (!exists) {
            fail(creationFailure(path_, platform::errorText(error)));
            return false;
        }
    }

    // In place: the encoded text waits in a spool until it is known to fit.
    inPlace_ = true;
    targetOccupiedBytes_ = target.occupiedBytes;
    if (const int error = openSpool()) {
        fail(spoolFailure(spoolFolder_, spoolVariable_, error));
        return false;
    }
    return true;
}

// Makes the temporary file for an atomic replace, which becomes what the old
// file was: owner, group, mode, extended attributes and ACLs. Leaves nothing
// behind when that is not possible.
int SavedFile::openTemporary(const os::Target& target)
{
    std::string path;
    int fd = -1;
    if (const int error = os::createTemporary(target, path, fd))
        return error;
    if (target.kind != os::Kind::Missing) {
        int error = os::takeOver(fd, target);
        // Attributes that cannot be carried over keep the old file: in place.
        if (!error)
            error = os::copyAttributes(targetFd_, fd);
        if (error) {
            os::close(fd);
            os::removeTemporary(target, path);
            return error;
        }
    }
    temporaryPath_ = path;
    // The replace opens the old file itself.
    closeQuietly(targetFd_);
    outFd_ = fd;
    return 0;
}

int SavedFile::openSpool()
{
    spoolFolder_ = os::spoolFolder(spoolVariable_);
    if (os::createUnnamedSpool(spoolFolder_, outFd_) == 0)
        return 0;
    return createSpoolInFolder(spoolFolder_, outFd_);
}

bool SavedFile::flushBuffer()
{
    if (buffered_ == 0)
        return true;
    const std::size_t size = buffered_;
    buffered_ = 0;
    return writeEncoded(buffer_.data(), size);
}

bool SavedFile::append(std::string_view utf8)
{
    if (!ok())
        return false;
    if (buffer_.empty()) {
        buffer_.resize(kWriteBytes + SavedFormatEncoder::maxEncodedSize(0));
        if (encoding_ == FileEncoding::SavedFormat)
            buffered_ = std::size_t(SavedFormatEncoder::byteOrderMark(buffer_.data()) - buffer_.data());
        else if (encoding_ == FileEncoding::Utf8WithBom)
            buffered_ = std::size_t(std::copy_n("\xEF\xBB\xBF", 3, buffer_.data()) - buffer_.data());
    }
    while (!utf8.empty() && encoding_ != FileEncoding::SavedFormat) {
        // UTF-8 goes out as it came.
        const std::size_t take = std::min(utf8.size(), buffer_.size() - buffered_);
        std::copy_n(utf8.data(), take, buffer_.data() + buffered_);
        buffered_ += take;
        utf8.remove_prefix(take);
        if (buffered_ >= kWriteBytes && !flushBuffer())
            return false;
    }
    while (!utf8.empty()) {
        // Pieces of a bounded size, so that the buffer stays bounded too.
        const std::size_t room = buffer_.size() - buffered_;
        const std::size_t take = std::min(utf8.size(), room > 64 ? (room - 64) / 4 : 0);
        if (take == 0) {
            if (!flushBuffer())
                return false;
            continue;
        }
        char* const begin = buffer_.data() + buffered_;
        buffered_ += std::size_t(encoder_.encode(utf8.substr(0, take), begin) - begin);
        utf8.remove_prefix(take);
        if (buffered_ >= kWriteBytes && !flushBuffer())
            return false;
    }
    return true;
}

std::string SavedFile::temporaryFileName() const
{
    return temporaryPath_.empty() ? std::string() : os::nameOf(temporaryPath_);
}

bool SavedFile::writeEncoded(const char* data, std::size_t size)
{
    if (const int error = writeAll(outFd_, data, size)) {
        // In place, the bytes go to the spool first: a full temporary
        // folder is named as such.
        if (inPlace_ && isOutOfRoom(error))
            fail(spoolFailure(spoolFolder_, {}, error));
        else
            fail(writeFailure(path_, writeDescription(error)));
        return false;
    }
    written_ += std::int64_t(size);
    if (!inPlace_ && written_ - handedToDisk_ >= kWritebackStep) {
        platform::startWriteback(outFd_, handedToDisk_, written_ - handedToDisk_);
        handedToDisk_ = written_;
    }
    return true;
}

const SaveResult& SavedFile::commit()
{
    if (!ok())
        return result_;
    append({}); // the mark, for a text with nothing in it
    if (encoding_ == FileEncoding::SavedFormat) {
        char* const begin = buffer_.data() + buffered_;
        buffered_ += std::size_t(encoder_.finish(begin) - begin);
    }
    if (!flushBuffer())
        return result_;
    return inPlace_ ? commitInPlace() : commitAtomic();
}

// A written file is trusted only once its data is on disk and closing it
// reported nothing (a network file system may report a lost write only then).
bool SavedFile::flushAndClose(int& fd)
{
    int error = os::flushToDisk(fd);
    if (!error) {
        const int closing = fd;
        fd = -1;
        error = os::close(closing);
    }
    if (error)
        fail(writeFailure(path_, platform::errorText(error)));
    return !error;
}

const SaveResult& SavedFile::commitAtomic()
{
    // The new file must be on disk before it takes the old one's name, or a
    // crash could leave neither; and it gets a name only once complete.
    if (const int error = os::flushToDisk(outFd_)) {
        fail(writeFailure(path_, platform::errorText(error)));
        return result_;
    }
    if (const int error = os::nameTemporary(*target_, outFd_, temporaryPath_)) {
        fail(writeFailure(path_, platform::errorText(error)));
        return result_;
    }
    // Closing may still report a lost write (a network file system).
    const int closing = outFd_;
    outFd_ = -1;
    if (const int error = os::close(closing)) {
        fail(writeFailure(path_, platform::errorText(error)));
        return result_;
    }
    if (const int error = os::replace(temporaryPath_, *target_)) {
        fail(writeFailure(path_, platform::errorText(error)));
        return result_;
    }
    committed_ = true;
    temporaryPath_.clear();
    os::release(*target_);
    return result_;
}

const SaveResult& SavedFile::commitInPlace()
{
    const std::int64_t size = written_;
    // Nothing of the old text goes before the new one is known to fit:
    // free space plus what the old file occupies, and the process's limit.
    os::FreeSpace space;
    if (os::freeSpace(targetFd_, os::folderOf(finalPath_), space)) {
        const std::uint64_t room = space.bytes + std::uint64_t(targetOccupiedBytes_);
        const std::uint64_t needed = (std::uint64_t(size) + space.block - 1) / space.block * space.block;
        if (needed > room) {
            fail(writeFailure(path_, platform::errorText(ENOSPC)));
            return result_;
        }
    }
    std::uint64_t limit = 0;
    if (os::fileSizeLimit(limit) && std::uint64_t(size) > limit) {
        fail(writeFailure(path_, platform::errorText(EFBIG)));
        return result_;
    }

    if (const int error = os::truncateToEmpty(targetFd_)) {
        fail(writeFailure(path_, platform::errorText(error)));
        return result_;
    }
    std::vector<char> copy(kWriteBytes);
    for (std::int64_t offset = 0; offset < size;) {
        std::size_t got = 0;
        const int error = os::readAt(outFd_, copy.data(), copy.size(), offset, got);
        if (error || got == 0) {
            // The spool ending early is no error the system names.
            fail(writeFailure(path_, platform::errorText(error ? error : EIO)));
            return result_;
        }
        if (const int writeError = writeAll(targetFd_, copy.data(), got)) {
            fail(writeFailure(path_, writeDescription(writeError)));
            return result_;
        }
        offset += std::int64_t(got);
        if (offset - handedToDisk_ >= kWritebackStep) {
            platform::startWriteback(targetFd_, handedToDisk_, offset - handedToDisk_);
            handedToDisk_ = offset;
        }
    }
    if (!flushAndClose(targetFd_))
        return result_;
    committed_ = true;
    discard();
    return result_;
}

SaveResult saveText(const std::string& path, TextSource& text)
{
    SavedFile file(path);
    for (std::string_view piece = text.next(); file.ok() && !piece.empty(); piece = text.next())
        file.append(piece);
    return file.commit();
}

} // namespace savefile
