/*
 * Picks the node shape for a saved value at a given depth. Maps at depth 3 or less open into kids.
 * Lists of four or more elements become logs. Everything else, including deeper maps, is
 * summarised by its hash.
 */
#include "devservice/cursor_shape.hpp"

namespace quillmark::devservice {
namespace {

constexpr std::size_t kDeepestKids = 3;
constexpr std::size_t kShortestLog = 4;

}  // namespace

quillmark::testing::NodeShape cursorShape(const SavedValue& value, std::size_t depth) {
  using quillmark::testing::NodeShape;
  if (value.isMap() && depth <= kDeepestKids) return NodeShape::kids;
  if (value.isList() && value.asList().size() >= kShortestLog) return NodeShape::log;
  return NodeShape::hash;
}

}  // namespace quillmark::devservice
