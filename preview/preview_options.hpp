// The command line of quillmark-preview: "--port N" (or "--port=N"), the port
// on 127.0.0.1 to serve on, 0 for any free one; PreviewServer::kDefaultPort
// without it.
#pragma once

#include <string>
#include <vector>

namespace quillmark {

inline constexpr const char* kPreviewUsage = "usage: quillmark-preview [--port N]";

// The port the arguments (without the program's name) ask for. Throws
// std::invalid_argument with what is wrong for anything else.
unsigned previewPort(const std::vector<std::string>& arguments);

}  // namespace quillmark
