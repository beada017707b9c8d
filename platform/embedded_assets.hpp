// The program's own embedded files: every file of ui/assets, Brotli-compressed
// by tools/embed at build time, with the hash sources of the page's scripts.
// The bytes are constant data that live as long as the process.
#pragma once

#include "config/application_context.hpp"

namespace quillmark {

EmbeddedAssets embeddedAssets();

}  // namespace quillmark
