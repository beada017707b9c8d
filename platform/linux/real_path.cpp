/*
 * Resolves symbolic links by hand, one path part at a time, so that missing trailing parts can be
 * kept instead of failing.
 */
#include "platform/linux/real_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <system_error>
#include <vector>

namespace quillmark {

namespace {

// Linux gives up on a path after this many links (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

// Empty pieces are dropped, so "//" and a trailing slash vanish. The pieces go in front of what is
// left, in order: with [b, c] pending, "x/y" gives [x, y, b, c], so a link's target is walked
// before the rest of the path.
void pushParts(std::deque<std::string>& parts, const std::string& path) {
  std::vector<std::string> found;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (i > start) found.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.insert(parts.begin(), found.begin(), found.end());
}

// A result that fills the whole buffer may have been truncated, so the buffer doubles until the
// link fits with room to spare.
std::string readLink(const std::string& path) {
  std::string target(256, '\0');
  for (;;) {
    ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) throw std::system_error(errno, std::generic_category(), path);
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

std::string realPath(const std::string& path, FinalLink finalLink) {
  if (path.empty() || path[0] != '/') {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument), path);
  }
  std::deque<std::string> parts;
  pushParts(parts, path);
  std::string keptLast;
  // With Keep, the last part is set aside and added back verbatim, so a link named last stays a
  // link.
  if (finalLink == FinalLink::Keep && !parts.empty()) {
    keptLast = parts.back();
    parts.pop_back();
  }

  std::string resolved;  // without a trailing slash; empty is the root
  bool missing = false;  // once an entry is missing, nothing below it can be a link
  int links = 0;
  while (!parts.empty()) {
    std::string part = std::move(parts.front());
    parts.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      // "/a/b" becomes "/a"; at the root, the empty string stays empty.
      resolved.erase(resolved.empty() ? 0 : resolved.rfind('/'));
      continue;
    }
    std::string next = resolved + "/" + part;
    struct stat info {};
    // ENOTDIR counts as missing, since the path cannot go on through a file. Once missing, lstat
    // is skipped and info stays zeroed, so S_ISLNK is false for every later part.
    if (!missing && ::lstat(next.c_str(), &info) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) {
        throw std::system_error(errno, std::generic_category(), next);
      }
      missing = true;
    }
    if (!missing && S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) {
        throw std::system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels),
                                path);
      }
      std::string target = readLink(next);
      // A relative target resolves against the link's own folder, which is resolved at this point.
      // An absolute target starts again from the root. The count covers every link met in the
      // whole path.
      if (!target.empty() && target[0] == '/') resolved.clear();
      pushParts(parts, target);
      continue;
    }
    resolved = std::move(next);
  }
  if (!keptLast.empty()) resolved += "/" + keptLast;
  return resolved.empty() ? "/" : resolved;
}

std::string realPathOfOpen(int folder) {
  return readLink("/proc/self/fd/" + std::to_string(folder));
}

}  // namespace quillmark
