/*
 * Returns the fixed build data: the page folder, the local development server address and five
 * package icon files, ending with the ".ico".
 */
#include "config/bundle_settings.hpp"

namespace quillmark {

BundleSettings bundleSettings() {
  return {
      .pageFolder = "../dist/quillmark/browser",
      .devServer = "http://127.0.0.1:4200/",
      .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                "icons/icon.ico"},
  };
}

}  // namespace quillmark
