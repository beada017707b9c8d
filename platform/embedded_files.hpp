// The files the window is served, fixed at build time: each path (with a
// leading "/") maps to its bytes stored Brotli-compressed, and the
// content-security hash sources of the page's scripts ("'sha256-…'"). The
// program's table is generated from ui/assets by tools/embed; it is constant
// data that lives as long as the process.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quillmark {

struct EmbeddedFile {
  std::string_view path;
  std::string_view compressed;  // Brotli (RFC 7932)
  std::size_t size;             // of the bytes once decompressed
};

struct PageScriptHashes {
  std::string_view page;  // the page's path, for example "/index.html"
  std::span<const std::string_view> hashes;  // one per inline script
};

struct EmbeddedTable {
  std::span<const EmbeddedFile> files;
  std::span<const std::string_view> scriptFileHashes;  // one per script file
  std::span<const PageScriptHashes> inlineScriptHashes;
};

// The program's own table.
const EmbeddedTable& embeddedTable();

}  // namespace quillmark
