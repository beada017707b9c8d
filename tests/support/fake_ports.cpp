/*
 * Implements the small fakes: each answers on a later turn through later(), reading its public
 * fields when that turn runs, and throws `failure` as a runtime_error when it is set.
 * FakeGameProbe can instead hold its answers until release(). FakePorts::deps wires the shared
 * fakes into a RecorderDeps.
 */
#include "tests/support/fake_ports.hpp"

#include "tests/support/later.hpp"

#include <stdexcept>

namespace quillmark::testing {

namespace {

void failIfSet(const std::optional<std::string>& failure) {
  if (failure) throw std::runtime_error(*failure);
}

}  // namespace

Task<void> FakeUrlOpener::openUrl(std::string url) {
  return later([this, url] {
    failIfSet(failure);
    opened.push_back(url);
  });
}

Task<std::optional<bool>> FakeGameProbe::isRunning() {
  ++asked;
  if (!hold) return later([this] { return answer; });
  held_.emplace_back();
  return held_.back().task();
}

void FakeGameProbe::release() {
  // Moved out before resolving, so any question asked while these resolve goes into the emptied
  // list and waits for the next release.
  std::vector<Deferred<std::optional<bool>>> waiting = std::move(held_);
  held_.clear();
  for (const auto& deferred : waiting) deferred.resolve(answer);
}

Task<bool> FakeAutostart::isEnabled() {
  return later([this] {
    failIfSet(failure);
    return enabled;
  });
}

Task<void> FakeAutostart::enable() {
  return later([this] {
    // Counted before the failure check, so failed attempts are counted too.
    ++enables;
    failIfSet(failure);
    enabled = true;
  });
}

Task<void> FakeAutostart::disable() {
  return later([this] {
    ++disables;
    failIfSet(failure);
    enabled = false;
  });
}

Task<bool> FakeWindow::isVisible() {
  return later([this] {
    failIfSet(failure);
    return visible;
  });
}

Task<void> FakeWindow::minimize() {
  return later([this] {
    failIfSet(failure);
    ++minimized;
  });
}

Task<void> FakeWindow::close() {
  return later([this] {
    failIfSet(failure);
    ++closeRequests;
  });
}

RecorderDeps FakePorts::deps(std::string serviceUrl) const {
  RecorderDeps deps;
  deps.serviceUrl = std::move(serviceUrl);
  deps.fs = fs;
  // The script is asked for its fetch function on every call, so changes made to it after deps()
  // still apply.
  deps.fetch = [script = fetch](std::string url, FetchRequest request) {
    return script->fetch()(std::move(url), std::move(request));
  };
  deps.opener = opener;
  deps.store = store;
  deps.game = game;
  deps.autostart = autostart;
  deps.platform = platform;
  // The name is copied when deps() runs, so later changes to deviceName do not reach this record.
  deps.deviceName = [name = deviceName] { return later([name] { return name; }); };
  deps.window = window;
  return deps;
}

}  // namespace quillmark::testing
