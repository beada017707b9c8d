// Comparing a value with the cursor node that describes the service's stored
// value, giving the operation of the delta document that turns the stored value
// into this one. A node is a hash node (member `h`), else a log node (member
// `log`), else a kids node (member `kids`). Operations are written straight as
// their compact JSON text; values inside them keep their map entry order.
// Nothing is kept between calls.
#pragma once

#include "ui/savedvars/saved_value.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// The operation's text (`{"set":…}`, `{"log":…}` or `{"kids":…}`), or none when
// the stored value already equals `value`. Throws std::runtime_error when the node
// lacks what must be read: the `log` record (with its `n`) of a log node met with
// a list, the `kids` of a kids node met with a map.
std::optional<std::string> diffNode(const SavedValue& value, const nlohmann::json& node);

// For each entry of `map` that needs an operation against `nodes` (a cursor map
// from key to node; an absent or null node gives set), appends `"key":operation`
// to `out`, comma-separated. Gives the keys of `nodes` that `map` lacks; the views
// point into `nodes`.
std::vector<std::string_view> appendEntryOperations(std::string& out, const SavedMap& map,
                                                    const nlohmann::json& nodes);

// The member `name` of a cursor record; throws std::runtime_error when the record
// is not an object or the member is absent or null.
const nlohmann::json& requiredMember(const nlohmann::json& record, const char* name);

}  // namespace quillmark
