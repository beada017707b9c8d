// A program's name and arguments as an argc/argv (GLib's command-line handling,
// a process to start); valid while the object lives.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quillmark {

class ArgumentVector {
 public:
  // The program's name goes first: ours unless another is given.
  explicit ArgumentVector(const std::vector<std::string>& arguments,
                          std::string program = "quillmark")
      : texts_{std::move(program)} {
    texts_.insert(texts_.end(), arguments.begin(), arguments.end());
    for (auto& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;

  int argc() const { return static_cast<int>(texts_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

}  // namespace quillmark
