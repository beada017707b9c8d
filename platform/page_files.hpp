// PageFiles: answers the window's requests for the embedded files. A file is
// decompressed when it is asked for, and every answer carries the content
// security policy with the script hashes added: the script files' hashes
// always, and a page's own inline-script hashes on that page. The table must
// outlive this object; it is read-only and may be used from any thread.
#pragma once

#include "platform/embedded_files.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

struct PageFile {
  std::string bytes;
  std::string contentType;
  std::string policy;  // the Content-Security-Policy header's value
};

class PageFiles {
 public:
  PageFiles(const EmbeddedTable& assets, std::string policy);

  // The file at `path` ("/" stands for "/index.html"), or none when the table
  // has no such file. Throws when the stored bytes do not decompress.
  std::optional<PageFile> find(std::string_view path) const;

 private:
  const EmbeddedTable& assets_;
  std::string policy_;
};

}  // namespace quillmark
