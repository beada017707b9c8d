// PageFiles: answers the window's requests for the embedded files. A file is
// decompressed when it is asked for, and every answer carries the content
// security policy with the script hashes added: the script files' hashes
// always, and a page's own inline-script hashes on that page. The assets and
// the policy must outlive this object; it may be used from any thread.
#pragma once

#include "config/application_context.hpp"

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
  PageFiles(const EmbeddedAssets& assets, const SecurityPolicy& policy);

  // The file at `path` ("/" stands for "/index.html"), or none when there is
  // no such file. Throws when the stored bytes do not decompress.
  std::optional<PageFile> find(std::string_view path) const;

 private:
  const EmbeddedAssets& assets_;
  const SecurityPolicy& policy_;
};

}  // namespace quillmark
