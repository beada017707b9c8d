// Cryptographic random bytes from the operating system (through libsodium).
#pragma once

#include <cstddef>
#include <string>

namespace quillmark {

std::string randomBytes(std::size_t count);

}  // namespace quillmark
