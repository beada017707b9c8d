// The program's entry.
#include "host/host.hpp"

int main() {
  quillmark::entry_point();
  return 0;
}
