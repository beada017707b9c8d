// ServedPage: the program's embedded page as an HTTP server of our own serves
// it (the example-screen server, the browser tests). Every file carries the
// content security policy for the server's origin, which stands for both the
// shell's IPC and asset origins (the window has quillmark://ipc and
// quillmark://app), with the script hashes added. May be used from any thread.
#pragma once

#include "config/application_context.hpp"
#include "config/security_policy.hpp"
#include "platform/page_files.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

class ServedPage {
 public:
  // `origin`: the server's, as "http://127.0.0.1:4200".
  explicit ServedPage(const std::string& origin);
  ServedPage(const ServedPage&) = delete;
  ServedPage& operator=(const ServedPage&) = delete;

  // The file at `path` ("/" is the page), or none.
  std::optional<PageFile> find(std::string_view path) const { return files_.find(path); }

 private:
  EmbeddedAssets assets_;
  SecurityPolicy policy_;
  PageFiles files_;
};

}  // namespace quillmark
