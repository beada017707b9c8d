// The program's name and arguments as the argc/argv that GLib's command-line
// handling takes; valid while the object lives.
#pragma once

#include <string>
#include <vector>

namespace quillmark {

class ArgumentVector {
 public:
  explicit ArgumentVector(const std::vector<std::string>& arguments) : texts_{"quillmark"} {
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
