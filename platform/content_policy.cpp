#include "platform/content_policy.hpp"

#include <algorithm>
#include <vector>

namespace quillmark {

namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return out;
}

std::vector<Directive> parse(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t at = 0;
  while (at <= policy.size()) {
    std::size_t end = policy.find(';', at);
    if (end == std::string_view::npos) end = policy.size();
    std::vector<std::string> parts = words(policy.substr(at, end - at));
    if (!parts.empty()) {
      directives.push_back({parts.front(), std::vector<std::string>(parts.begin() + 1, parts.end())});
    }
    at = end + 1;
  }
  return directives;
}

Directive* find(std::vector<Directive>& directives, std::string_view name) {
  auto it = std::find_if(directives.begin(), directives.end(),
                         [&](const Directive& d) { return d.name == name; });
  return it == directives.end() ? nullptr : &*it;
}

}  // namespace

std::string withScriptHashes(std::string_view policy, std::span<const std::string_view> hashes) {
  if (hashes.empty()) return std::string(policy);
  std::vector<Directive> directives = parse(policy);
  Directive* scripts = find(directives, "script-src");
  if (scripts == nullptr) {
    Directive* fallback = find(directives, "default-src");
    directives.push_back({"script-src", fallback != nullptr ? fallback->sources
                                                           : std::vector<std::string>{}});
    scripts = &directives.back();
  }
  for (std::string_view hash : hashes) {
    if (std::find(scripts->sources.begin(), scripts->sources.end(), hash) == scripts->sources.end()) {
      scripts->sources.emplace_back(hash);
    }
  }
  std::string out;
  for (const Directive& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const std::string& source : directive.sources) out += " " + source;
  }
  return out;
}

}  // namespace quillmark
