// Signs bytes with a minisign secret key by running the minisign tool, which
// must be on the PATH. The key must have been made without a password
// (`minisign -G -W`), as the test key is.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::devservice {

// The whole signature file minisign writes (untrusted comment, signature,
// trusted comment, global signature). Throws std::runtime_error when signing fails.
std::string minisignSignature(std::string_view bytes, const std::string& secretKeyPath,
                              const std::string& trustedComment);

}  // namespace quillmark::devservice
