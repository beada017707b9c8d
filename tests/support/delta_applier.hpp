// The recordings service's side of the delta format, for tests and the
// development recordings service.
//
// The service keeps, for each account (or character) and upload kind, one
// StoredState: the root map it last accepted and `base`, its own identifier of
// that state. The cursor it hands out is made from that state by makeCursor; the
// shape (which values a hash summarises, which lists are logs, which maps open
// into kids) is the service's choice, given as a function. A cursor holds hashes
// only, so the state a cursor describes is exactly the StoredState it was made
// from: the service must keep that state, not the cursor. An upload is answered
// by applyDelta on the state whose `base` the document names; on success the
// service keeps the result as its new state under a new `base`, and from then on
// hands out cursors made from the new state.
//
// Everything here is synchronous and keeps no state of its own.
#pragma once

#include "ui/savedvars/saved_value.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace quillmark::testing {

struct StoredState {
  nlohmann::json base;  // any JSON value except null
  RootMap roots;
};

enum class NodeShape { hash, log, kids };

// How the cursor describes `value`, found at `depth` (a root's value is at depth
// 0, the values in a kids node at depth d lie at d + 1). A log for a value that is
// not a list and kids for one that is not a map become a hash.
using CursorShape = std::function<NodeShape(const SavedValue& value, std::size_t depth)>;

// The cursor for `state`: format "delta/1", its base, its content hash and one
// node per root.
nlohmann::json makeCursor(const StoredState& state, const CursorShape& shape);

// A document that does not fit the state it is applied to: another format or
// version, a `base` or `baseContent` that is not the state's, an operation that
// does not fit the stored value it changes (a log whose n is not the stored
// list's length, a deleted key that is not there, a log or kids for a key the
// state lacks, ...), or a result whose content hash is not the document's
// `content`. The service answers such an upload with 422 and what().
class DeltaRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The root map that `document` (a parsed delta document) makes of `state`. The
// document's `kind` is not checked: the caller compares it with the upload's.
RootMap applyDelta(const StoredState& state, const nlohmann::json& document);

}  // namespace quillmark::testing
