// SavedScratch: the reader's stack of the entries of the tables it is still
// reading. A finished table takes its entries' bytes into its block at once
// (SavedArray::adopt) and the stack forgets them without running a destructor:
// a saved value is its bytes alone (a kind and 8 bytes, no pointer into
// itself), so copying them moves it. What is still on the stack when the
// reader stops at an error is destroyed with the stack.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace quillmark {

template <typename T>
class SavedScratch {
 public:
  SavedScratch() = default;
  SavedScratch(const SavedScratch&) = delete;
  SavedScratch& operator=(const SavedScratch&) = delete;
  ~SavedScratch() { std::destroy(begin(), end()); }

  std::size_t size() const { return size_; }
  T* begin() { return std::launder(reinterpret_cast<T*>(slots_.get())); }
  T* end() { return begin() + size_; }
  T* at(std::size_t i) { return begin() + i; }

  template <typename... Args>
    requires std::is_nothrow_constructible_v<T, Args&&...>
  void emplace(Args&&... args) {
    if (size_ == capacity_) grow();
    new (slots_.get() + size_) T(std::forward<Args>(args)...);
    ++size_;
  }

  // Forgets the entries from `first` on, whose bytes now belong elsewhere.
  void forgetFrom(std::size_t first) { size_ = first; }

 private:
  struct Slot {
    alignas(T) unsigned char bytes[sizeof(T)];
  };

  // Growing copies the slots' bytes, which moves the values in them.
  void grow() {
    capacity_ = std::max<std::size_t>(64, 2 * capacity_);
    auto more = std::make_unique_for_overwrite<Slot[]>(capacity_);
    if (size_ > 0) std::memcpy(more.get(), slots_.get(), sizeof(Slot) * size_);
    slots_ = std::move(more);
  }

  std::unique_ptr<Slot[]> slots_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace quillmark
