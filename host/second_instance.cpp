#include "host/host.hpp"

namespace quillmark {

void on_second_instance(Application& application, const std::vector<std::string>&,
                        const std::string&) {
  MainWindow* window = application.window("main");
  if (window == nullptr) return;
  // Each step is tried even when the one before failed.
  try {
    window->show();
  } catch (...) {
  }
  try {
    window->unminimize();
  } catch (...) {
  }
  try {
    window->focus();
  } catch (...) {
  }
}

}  // namespace quillmark
