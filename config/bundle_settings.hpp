// Build data of the package: where the page's files come from, the development
// server, and the package icons. None of it is read by the running program; the
// build embeds the page folder's files, and installers take the icons.
#pragma once

#include <string>
#include <vector>

namespace quillmark {

struct BundleSettings {
  std::string pageFolder;  // relative to the configuration's folder
  std::string devServer;   // development builds only
  std::vector<std::string> icons;  // the last becomes the Windows executable's icon
};

BundleSettings bundleSettings();

}  // namespace quillmark
