// The program's entry. The window shell and the host's run come with the
// platform layer; until then the program states its identity and ends.
#include "quillmark/build_settings.hpp"

#include <cstdio>

int main() {
  std::printf("Quillmark %.*s\n", static_cast<int>(quillmark::build::kVersion.size()),
              quillmark::build::kVersion.data());
  return 0;
}
