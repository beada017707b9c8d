/*
 * Fakes for the shell's ports that record each request in public fields and complete it through
 * later(), so a result or a failure reaches the code under test only on a later loop turn.
 * FakeAppWindow turns each window call into a named entry in calls, and FakeTrayHost keeps one
 * Icon record per created icon, which the FakeIcon it hands out writes its tooltips and removal
 * into. Failure fields are checked inside the deferred step, so a test may set or clear them
 * between a call and its completion.
 */
#include "tests/support/fake_shell_ports.hpp"

#include "tests/support/later.hpp"

#include <stdexcept>

namespace quillmark::testing {

namespace {

void failIfSet(const std::optional<std::string>& failure) {
  if (failure) throw std::runtime_error(*failure);
}

// Writes into the host's Icon record by reference, which stays valid because pushing onto a deque
// never moves existing elements; it reads the host's tooltipFails flag live, so setting that flag
// later affects icons already made.
class FakeIcon final : public TrayIcon {
 public:
  FakeIcon(FakeTrayHost::Icon& record, const bool& tooltipFails)
      : record_(record), tooltipFails_(tooltipFails) {}

  Task<void> setTooltip(std::string text) override {
    return later([this, text] {
      if (tooltipFails_) throw std::runtime_error("the tray host is gone");
      record_.tooltips.push_back(text);
    });
  }
  Task<void> remove() override {
    return later([this] { record_.removed = true; });
  }

 private:
  FakeTrayHost::Icon& record_;
  const bool& tooltipFails_;
};

}  // namespace

Task<bool> FakeAppWindow::isVisible() {
  return later([this] {
    failIfSet(failure);
    return visible;
  });
}

// The call is recorded before the failure check, so a failed call still appears in calls, while
// visible changes only when the call succeeds.
Task<void> FakeAppWindow::record(std::string call) {
  return later([this, call] {
    calls.push_back(call);
    failIfSet(failure);
    if (call == "show") visible = true;
    if (call == "hide") visible = false;
  });
}

Task<void> FakeAppWindow::show() { return record("show"); }
Task<void> FakeAppWindow::hide() { return record("hide"); }
Task<void> FakeAppWindow::minimize() { return record("minimize"); }
Task<void> FakeAppWindow::unminimize() { return record("unminimize"); }
Task<void> FakeAppWindow::setFocus() { return record("focus"); }
Task<void> FakeAppWindow::close() { return record("close"); }

Task<void> FakeAppWindow::onCloseRequested(CloseListener listener) {
  return later([this, listener] {
    failIfSet(failure);
    closeListener = listener;
  });
}

bool FakeAppWindow::requestClose() {
  CloseRequest request;
  if (closeListener) closeListener(request);
  return request.cancelled();
}

Task<std::shared_ptr<TrayIcon>> FakeTrayHost::createIcon(TrayIconOptions options,
                                                         MouseListener onMouse, MenuListener onMenu) {
  return later([this, options, onMouse, onMenu]() -> std::shared_ptr<TrayIcon> {
    failIfSet(failure);
    icons.push_back(Icon{options, onMouse, onMenu, {}, false});
    return std::make_shared<FakeIcon>(icons.back(), tooltipFails);
  });
}

Task<void> FakeProcessControl::exit(int code) {
  return later([this, code] { exits.push_back(code); });
}

Task<void> FakeProcessControl::relaunch() {
  return later([this] { ++relaunches; });
}

Task<CommandLineMatches> FakeCommandLine::matches() {
  ++asked;
  return later([this] {
    failIfSet(failure);
    return CommandLineMatches{{"minimized", minimized}};
  });
}

Task<std::optional<std::string>> FakeFolderChooser::chooseFolder(std::string title) {
  titles.push_back(title);
  return later([this] {
    if (answers.empty()) throw std::runtime_error("the dialog could not open");
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  });
}

}  // namespace quillmark::testing
