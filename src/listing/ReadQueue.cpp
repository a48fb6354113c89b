#include "ReadQueue.h"

namespace listing {

// Compares the next sub-folders of two folders by climbing to the level
// where their ancestors are siblings (or the same folder): as cheap as the
// distance between them, whatever the depth.
bool ReadQueue::ListingOrder::operator()(const Cursor& a, const Cursor& b) const noexcept
{
    const FolderNode* p = a.folder;
    const FolderNode* q = b.folder;
    std::uint32_t i = a.next;
    std::uint32_t j = b.next;
    bool aRose = false;
    bool bRose = false;
    while (p->depth > q->depth) {
        i = p->index;
        p = p->parent.get();
        aRose = true;
    }
    while (q->depth > p->depth) {
        j = q->index;
        q = q->parent.get();
        bRose = true;
    }
    if (p == q && i == j)
        return bRose && !aRose; // a lies above b
    while (p != q) {
        i = p->index;
        p = p->parent.get();
        j = q->index;
        q = q->parent.get();
    }
    return i < j;
}

void ReadQueue::wanted(std::shared_ptr<FolderNode> node)
{
    wanted_.push_back(std::move(node));
}

std::shared_ptr<FolderNode> ReadQueue::takeWanted()
{
    if (wanted_.empty())
        return nullptr;
    auto node = std::move(wanted_.front());
    wanted_.pop_front();
    return node;
}

void ReadQueue::add(FolderNode& folder, std::uint32_t next)
{
    cursors_.insert(Cursor{&folder, next});
}

void ReadQueue::moveOn(FolderNode& folder, std::uint32_t taken)
{
    cursors_.erase(Cursor{&folder, taken});
    if (taken + 1 < folder.readable)
        cursors_.insert(Cursor{&folder, taken + 1});
}

FolderNode* ReadQueue::nearest() const noexcept
{
    return cursors_.empty() ? nullptr : cursors_.begin()->folder;
}

void ReadQueue::remove(FolderNode& folder, std::uint32_t next)
{
    cursors_.erase(Cursor{&folder, next});
}

void ReadQueue::clear() noexcept
{
    cursors_.clear();
    wanted_.clear();
}

} // namespace listing
