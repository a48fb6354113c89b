/*
 * Stores walk entries, skipped-folder reports and omitted lines as variable-length byte records,
 * queued in blocks. The add functions work out a record's exact size, get the bytes from room and
 * write a header followed by the optional parts; read and report take them apart again in the same
 * order. The header's flags tell which parts are there, so writer, reader and setTotal must agree
 * on the layout. A returned Record is a bare pointer into a block: its setters patch the bytes in
 * place, and it and the views read from it are good only until popFront passes it.
 */
#include "HeldEntries.h"

#include <algorithm>
#include <cstddef>

namespace listing {

namespace {

// All eight bits of Head::flags are taken, so another flag needs a wider field. kCounted,
// kModified, kLinks and kMadeSafe also decide which parts follow the header; changing one of them
// on a written record would shift the place where the later parts are looked for.
enum Flag : std::uint8_t {
    kLast = 1,
    kMadeSafe = 2,
    kEntered = 4,
    kCounted = 8,
    kModified = 16, // a modification time follows the header
    kComplete = 32, // a folder's total is whole
    kTotalled = 64, // a folder's total has been set
    kLinks = 128,   // a link's target, as it is and as shown, and a first path follow
};

// With kLinks: the three lengths, after the counts.
struct LinkLengths {
    std::uint32_t target;
    std::uint32_t shownTarget;
    std::uint32_t firstPath;
};

// The usual block size, and also the mark by which popFront tells a block worth keeping from one
// made larger for a single big record.
constexpr std::size_t kBlockBytes = 1 << 20;

} // namespace

HeldEntries::Record::Head HeldEntries::Record::head() const
{
    // Gives a copy, so changing it does not change the record; patch writes it back.
    Head h;
    std::memcpy(&h, at_, sizeof h);
    return h;
}

template <class T>
void HeldEntries::Record::patch(T Head::*field, T value) const
{
    // Reads the whole header, changes one field and writes it all back, because an unaligned field
    // must not be reached through a pointer. The method can be const since at_ itself stays the
    // same; the change shows through every Record that points to the same place.
    Head h = head();
    h.*field = value;
    std::memcpy(at_, &h, sizeof h);
}

void HeldEntries::Record::setWaits(std::uint8_t waits) const
{
    patch(&Head::waits, waits);
}

void HeldEntries::Record::setLast(bool last) const
{
    // Sets or clears this one bit and carries the others over, as they describe the record's
    // layout.
    const Head h = head();
    patch(&Head::flags, std::uint8_t(last ? h.flags | kLast : h.flags & ~kLast));
}

void HeldEntries::Record::setTotal(const ByteTotal& total, bool complete) const
{
    // For folder records only: add reserves room for a total just there, and in a file's record
    // this write would land on the parts or the name that follow.
    const Head h = head();
    const std::uint8_t flags = std::uint8_t(h.flags | kTotalled);
    patch(&Head::flags, std::uint8_t(complete ? flags | kComplete : flags & ~kComplete));
    // The total sits right after the header, or 8 bytes further when a modification time comes
    // first. h was read before the patch, which leaves kModified as it was.
    char* at = at_ + sizeof(Head) + ((h.flags & kModified) ? 8 : 0);
    std::memcpy(at, &total, sizeof total);
}

void HeldEntries::Record::read(WalkEntry& out) const
{
    const Head h = head();
    // Clears what out held before, so that parts the record lacks read as a fresh entry's defaults
    // rather than as values from an earlier read.
    out = WalkEntry{};
    out.depth = h.depth;
    out.kind = h.kind == kFolder ? EntryKind::Folder : EntryKind::File;
    out.size = h.size;
    out.last = h.flags & kLast;
    out.madeSafe = h.flags & kMadeSafe;
    out.entered = h.flags & kEntered;
    out.counted = h.flags & kCounted;
    // at moves over each part that the flags or the kind say is present, in the order add wrote
    // them. A part added or moved in one place must be added or moved in the other, or the names
    // would be read from the wrong offset.
    const char* at = at_ + sizeof h;
    if (h.flags & kModified) {
        std::memcpy(&out.modified, at, 8);
        at += 8;
    }
    if (h.kind == kFolder) {
        std::memcpy(&out.total, at, sizeof out.total);
        at += sizeof out.total;
        // add sets neither of these two flags, so both read false until setTotal has been called,
        // even though the bytes of a total are there from the start.
        out.totalled = h.flags & kTotalled;
        out.totalComplete = h.flags & kComplete;
    }
    if (h.flags & kCounted) {
        std::memcpy(&out.files, at, 8);
        std::memcpy(&out.folders, at + 8, 8);
        at += 16;
    }
    // Zeroed although it is only used with kLinks; the target and path texts themselves come after
    // the names, not here.
    LinkLengths links{};
    if (h.flags & kLinks) {
        std::memcpy(&links, at, sizeof links);
        at += sizeof links;
    }
    // The texts are views into the block, not copies, so the caller must be done with them before
    // the record is popped.
    out.rawName = std::string_view(at, h.rawLength);
    at += h.rawLength;
    if (out.madeSafe) {
        out.shownName = std::string_view(at, h.shownLength);
        at += h.shownLength;
    } else {
        // A name that needed no change is shown as a beginning of the raw name, so only its length
        // is stored: raw "notes.txt" with a shown length of 5 gives "notes". An entry without
        // madeSafe whose shown name is no such beginning would come back wrong.
        out.shownName = out.rawName.substr(0, h.shownLength);
    }
    if (h.flags & kLinks) {
        out.linkTarget = std::string_view(at, links.target);
        at += links.target;
        out.shownLinkTarget = std::string_view(at, links.shownTarget);
        at += links.shownTarget;
        out.firstPath = std::string_view(at, links.firstPath);
    }
}

SkippedFolder HeldEntries::Record::report() const
{
    const Head h = head();
    // A report has no length field filled in for its path: it is what remains of the record after
    // the header. This gives it the 32-bit range of length instead of the 16 bits of rawLength.
    return SkippedFolder{std::string_view(at_ + sizeof h, h.length - sizeof h), SkipReason(h.reason), int(h.size)};
}

char* HeldEntries::room(std::size_t size)
{
    // A record is not split over two blocks: if it does not fit in what the last block has left,
    // that rest stays unused and a new block starts. Because used stops at the last whole record,
    // popFront can tell from it when the block is finished.
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < size) {
        Block block;
        // The kept block saves an allocation when the queue runs steadily. A record larger than
        // the usual size does not fit in it and gets a block of exactly its own size.
        if (spare_.data && spare_.capacity >= size) {
            block = std::move(spare_);
            spare_ = Block();
        } else {
            block.capacity = std::max(kBlockBytes, size);
            block.data.reset(new char[block.capacity]);
        }
        block.used = 0;
        // Counts whole capacities, not the bytes in use, and leaves the spare block out while it
        // waits.
        bytes_ += block.capacity;
        peak_ = std::max(peak_, bytes_);
        // Moving the block moves the owning pointer only; the bytes stay where they are, so
        // Records handed out earlier remain valid however many blocks are added.
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    // The bytes come back uninitialised and with no alignment, which is why the callers fill them
    // with memcpy.
    char* at = block.data.get() + block.used;
    block.used += size;
    ++count_;
    return at;
}

HeldEntries::Record HeldEntries::add(const WalkEntry& entry)
{
    const bool folder = entry.kind == EntryKind::Folder;
    // An unknown time takes no bytes; read then leaves the default of a fresh entry in its place.
    const bool modified = entry.modified != WalkEntry::kUnknown;
    const bool shownApart = entry.madeSafe;
    // One of the three texts is enough to bring in the part with all three lengths, where the
    // missing ones are written as 0.
    const bool links = !entry.linkTarget.empty() || !entry.shownLinkTarget.empty() || !entry.firstPath.empty();
    const std::size_t linkBytes = links
        ? sizeof(LinkLengths) + entry.linkTarget.size() + entry.shownLinkTarget.size() + entry.firstPath.size()
        : 0;
    // This sum must match the bytes written below to the last one, since the next record starts
    // right behind. A plain file named with 9 bytes, without time, counts, links or a separate
    // shown name, takes the header plus 9; with a time it takes 8 more.
    const std::size_t size = sizeof(Record::Head) + (modified ? 8 : 0) + (folder ? sizeof(ByteTotal) : 0)
        + (entry.counted ? 16 : 0) + linkBytes + entry.rawName.size() + (shownApart ? entry.shownName.size() : 0);
    char* at = room(size);
    // The empty braces zero waits and reason, so a new record waits for nothing until setWaits is
    // called.
    Record::Head h{};
    h.size = entry.size;
    h.depth = std::uint32_t(entry.depth);
    h.length = std::uint32_t(size);
    h.rawLength = std::uint16_t(entry.rawName.size());
    h.shownLength = std::uint16_t(entry.shownName.size());
    h.kind = folder ? kFolder : kFile;
    h.flags = std::uint8_t((entry.last ? kLast : 0) | (entry.madeSafe ? kMadeSafe : 0) | (entry.entered ? kEntered : 0)
                           | (entry.counted ? kCounted : 0) | (modified ? kModified : 0) | (links ? kLinks : 0));
    std::memcpy(at, &h, sizeof h);
    char* p = at + sizeof h;
    if (modified) {
        std::memcpy(p, &entry.modified, 8);
        p += 8;
    }
    // Written for each folder, even with no total known yet, so that setTotal can fill it in later
    // without moving anything.
    if (folder) {
        std::memcpy(p, &entry.total, sizeof entry.total);
        p += sizeof entry.total;
    }
    if (entry.counted) {
        std::memcpy(p, &entry.files, 8);
        std::memcpy(p + 8, &entry.folders, 8);
        p += 16;
    }
    if (links) {
        const LinkLengths lengths{std::uint32_t(entry.linkTarget.size()), std::uint32_t(entry.shownLinkTarget.size()),
                                  std::uint32_t(entry.firstPath.size())};
        std::memcpy(p, &lengths, sizeof lengths);
        p += sizeof lengths;
    }
    // From here on come the texts, with no terminators between them; their lengths are in the
    // header and, for links, in the part written above.
    std::memcpy(p, entry.rawName.data(), entry.rawName.size());
    p += entry.rawName.size();
    if (shownApart) {
        std::memcpy(p, entry.shownName.data(), entry.shownName.size());
        p += entry.shownName.size();
    }
    if (links) {
        for (const std::string_view text : {entry.linkTarget, entry.shownLinkTarget, entry.firstPath}) {
            // An empty view may hold a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (!text.empty())
                std::memcpy(p, text.data(), text.size());
            p += text.size();
        }
    }
    return Record(at);
}

HeldEntries::Record HeldEntries::addOmitted(std::size_t depth, std::uint64_t entries)
{
    // The record is a header alone. Its size field carries the number of entries, cast to signed
    // here and back to unsigned in omittedEntries, which returns the same value.
    char* at = room(sizeof(Record::Head));
    Record::Head h{};
    h.size = std::int64_t(entries);
    h.depth = std::uint32_t(depth);
    h.length = std::uint32_t(sizeof h);
    h.kind = kOmitted;
    std::memcpy(at, &h, sizeof h);
    return Record(at);
}

HeldEntries::Record HeldEntries::add(const SkippedFolder& folder)
{
    const std::size_t size = sizeof(Record::Head) + folder.path.size();
    char* at = room(size);
    Record::Head h{};
    // A report has no size of its own, so this field carries the error number, which report()
    // casts back to int. The depth stays 0.
    h.size = folder.error;
    h.length = std::uint32_t(size);
    h.kind = kReport;
    h.reason = std::uint8_t(folder.reason);
    std::memcpy(at, &h, sizeof h);
    std::memcpy(at + sizeof h, folder.path.data(), folder.path.size());
    return Record(at);
}

void HeldEntries::popFront()
{
    // There must be a record: front() reads the first block, which does not exist when nothing is
    // held.
    Block& first = blocks_.front();
    // The record's own length leads to the next one, so it has to be read from the header before
    // the block can go.
    front_ += front().bytes();
    --count_;
    if (front_ < first.used && count_ > 0)
        return;
    // The block's last record is gone: the block goes (kept for reuse when
    // it is of the usual size).
    front_ = 0;
    // Done before the move and the pop below, while first still refers to a block in the queue.
    bytes_ -= first.capacity;
    // One spare at most. A larger block is freed instead, so a single huge record does not tie up
    // its memory. What is moved out is the bytes' owner, so the pop_front that follows destroys an
    // empty shell.
    if (first.capacity == kBlockBytes && !spare_.data)
        spare_ = std::move(first);
    blocks_.pop_front();
    if (count_ == 0) {
        // Nothing held: the next record starts a fresh block.
        for (Block& block : blocks_)
            bytes_ -= block.capacity;
        blocks_.clear();
    }
}

} // namespace listing
