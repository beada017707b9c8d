#include "ui/text/uniform_random.hpp"

#include <memory>
#include <random>

namespace quillmark {

UniformRandom uniformRandom() {
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] {
    // generate_canonical may round up to 1.0 on some libraries; keep 1 excluded.
    double r = std::generate_canonical<double, 53>(*engine);
    return r < 1.0 ? r : 0.0;
  };
}

}  // namespace quillmark
