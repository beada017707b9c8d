// SavedArray: the owned, contiguous sequence behind SavedList and SavedMap. It
// is one pointer (8 bytes) to a single block (saved_block.hpp) that holds its
// size, its capacity and the elements, so a value tree pays one block per table;
// an empty array allocates nothing. It offers the part of std::vector's
// interface the program uses, with the same meaning: pointers as iterators,
// deep copies, and moves that leave the source empty. Elements must be
// nothrow-movable.
#pragma once

#include "ui/savedvars/saved_block.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace quillmark {

template <typename T>
class SavedArray {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  SavedArray() noexcept = default;
  SavedArray(std::initializer_list<T> items) : SavedArray(items.begin(), items.end()) {}
  // Takes exactly the room the range needs when its length is known.
  template <std::input_iterator It>
  SavedArray(It first, It last) {
    if constexpr (std::sized_sentinel_for<It, It>) reserve(static_cast<size_type>(last - first));
    for (; first != last; ++first) emplace_back(*first);
  }
  // The same with the block from the pool.
  template <std::input_iterator It>
    requires std::sized_sentinel_for<It, It>
  SavedArray(It first, It last, SavedBlockPool* pool) {
    const auto count = static_cast<size_type>(last - first);
    reserve(count, pool);
    if (count == 0) return;
    std::uninitialized_copy(first, last, block_->items());
    block_->size = static_cast<std::uint32_t>(count);
  }
  // Takes the elements of the range by copying their bytes into a block from
  // the pool: the range is left as raw storage that nobody destroys. Only for
  // elements that are their bytes alone, with no pointer into themselves.
  static SavedArray adopt(T* first, T* last, SavedBlockPool* pool) {
    SavedArray items;
    const auto count = static_cast<size_type>(last - first);
    if (count == 0) return items;
    items.reserve(count, pool);
    std::memcpy(static_cast<void*>(items.block_->items()), static_cast<const void*>(first), sizeof(T) * count);
    items.block_->size = static_cast<std::uint32_t>(count);
    return items;
  }
  SavedArray(const SavedArray& other) : SavedArray(other.begin(), other.end()) {}
  SavedArray(SavedArray&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SavedArray& operator=(SavedArray other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~SavedArray() { release(); }

  size_type size() const noexcept { return block_ ? block_->size : 0; }
  size_type capacity() const noexcept { return block_ ? block_->capacity : 0; }
  bool empty() const noexcept { return size() == 0; }

  T* data() noexcept { return block_ ? block_->items() : nullptr; }
  const T* data() const noexcept { return block_ ? block_->items() : nullptr; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }

  T& operator[](size_type i) { return data()[i]; }
  const T& operator[](size_type i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  void reserve(size_type wanted, SavedBlockPool* pool = nullptr) {
    if (wanted <= capacity()) return;
    if (wanted > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("SavedArray too long");
    Block* grown = Block::make(static_cast<std::uint32_t>(wanted), pool);
    grown->size = static_cast<std::uint32_t>(size());
    std::uninitialized_move(begin(), end(), grown->items());
    release();
    block_ = grown;
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size() < capacity()) {
      new (end()) T(std::forward<Args>(args)...);
    } else {
      // The new element may refer to an old one: build it before moving house.
      T item(std::forward<Args>(args)...);
      reserve(std::max<size_type>(4, 2 * size()));
      new (end()) T(std::move(item));
    }
    ++block_->size;
    return back();
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void pop_back() {
    std::destroy_at(&back());
    --block_->size;
  }
  void clear() noexcept { erase(begin(), end()); }

  iterator erase(const_iterator position) { return erase(position, position + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    auto at = const_cast<iterator>(first);
    if (first == last) return at;
    iterator kept = std::move(const_cast<iterator>(last), end(), at);
    std::destroy(kept, end());
    block_->size = static_cast<std::uint32_t>(kept - begin());
    return at;
  }

  friend bool operator==(const SavedArray& a, const SavedArray& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // The header, then the elements; the header's 8 bytes keep them aligned.
  struct alignas(8) Block {
    std::uint32_t size;
    std::uint32_t capacity;

    static_assert(alignof(T) <= 8);
    T* items() { return reinterpret_cast<T*>(this + 1); }
    static Block* make(std::uint32_t capacity, SavedBlockPool* pool) {
      void* memory = allocateSavedBlock(sizeof(Block) + sizeof(T) * capacity, pool);
      return new (memory) Block{0, capacity};
    }
  };

  void release() noexcept {
    if (!block_) return;
    std::destroy(begin(), end());
    releaseSavedBlock(block_);
    block_ = nullptr;
  }

  Block* block_ = nullptr;
};

// Removes the elements that satisfy the predicate; gives how many went.
template <typename T, typename Predicate>
std::size_t erase_if(SavedArray<T>& items, Predicate predicate) {
  auto kept = std::remove_if(items.begin(), items.end(), predicate);
  auto gone = static_cast<std::size_t>(items.end() - kept);
  items.erase(kept, items.end());
  return gone;
}

}  // namespace quillmark
