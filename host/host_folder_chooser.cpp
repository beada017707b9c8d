/*
 * Turns the dialog's callback into a task: the deferred answer resolves with the folder the dialog
 * gives, which may be empty, or rejects with its failure.
 */
#include "host/host_folder_chooser.hpp"

namespace quillmark {

Task<std::optional<std::string>> HostFolderChooser::chooseFolder(std::string title) {
  Deferred<std::optional<std::string>> answer;
  dialog_.pickFolder(title, [answer](std::optional<std::string> folder, std::exception_ptr failure) {
    if (failure) {
      answer.reject(failure);
    } else {
      answer.resolve(std::move(folder));
    }
  });
  return answer.task();
}

}  // namespace quillmark
