// Ramulet: not part of Scintilla; see third_party/qscintilla/README.md.
/** @file GrowingBuffer.h
 ** The storage of a SplitVector of plain elements: grown with realloc, so
 ** that a large block is remapped rather than copied, and with the new room
 ** left unwritten, so that it takes no memory until text goes there.
 **/
// Distributed under the same conditions as Scintilla (License.txt).

#ifndef GROWINGBUFFER_H
#define GROWINGBUFFER_H

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

namespace Scintilla {

// The part of std::vector's interface SplitVector uses, over a block from
// malloc. Unlike std::vector, growing neither copies by itself (realloc
// decides; for a block the allocator has mapped on its own, it remaps the
// pages) nor writes the added elements: they hold whatever the memory held
// (nothing has been written there, so the pages are not resident yet) until
// SplitVector writes them, as it does before it reads any element.
template <typename T>
class GrowingBuffer {
	static_assert(std::is_trivially_copyable_v<T>, "realloc moves the elements bytewise");
	T *elements = nullptr;
	std::size_t count = 0;

public:
	GrowingBuffer() noexcept = default;
	GrowingBuffer(const GrowingBuffer &) = delete;
	GrowingBuffer &operator=(const GrowingBuffer &) = delete;
	~GrowingBuffer() {
		std::free(elements);
	}

	T *data() noexcept {
		return elements;
	}
	const T *data() const noexcept {
		return elements;
	}
	std::size_t size() const noexcept {
		return count;
	}
	T &operator[](std::ptrdiff_t i) noexcept {
		return elements[i];
	}
	const T &operator[](std::ptrdiff_t i) const noexcept {
		return elements[i];
	}

	/// Hands the storage back (std::vector's clear followed by shrink_to_fit).
	void clear() noexcept {
		std::free(elements);
		elements = nullptr;
		count = 0;
	}
	void shrink_to_fit() noexcept {
	}

	/// Grows to wanted elements, keeping the existing ones; the added ones
	/// are left unwritten. Throws std::bad_alloc, leaving the buffer as it
	/// was, when the memory cannot be had.
	void grow(std::ptrdiff_t wanted) {
		if (wanted <= static_cast<std::ptrdiff_t>(count))
			return;
		if (static_cast<std::size_t>(wanted) > std::numeric_limits<std::size_t>::max() / sizeof(T))
			throw std::bad_alloc();
		void *grown = std::realloc(elements, static_cast<std::size_t>(wanted) * sizeof(T));
		if (!grown)
			throw std::bad_alloc();
		elements = static_cast<T *>(grown);
		count = static_cast<std::size_t>(wanted);
	}
};

// Whether a SplitVector<T> keeps its elements in a GrowingBuffer.
template <typename T>
constexpr bool GrowsInPlace = std::is_trivially_copyable_v<T>;

template <typename T>
using SplitVectorBody = std::conditional_t<GrowsInPlace<T>, GrowingBuffer<T>, std::vector<T>>;

}

#endif
