// The Tester switch: the service holds it, the core keeps a copy in `tester`
// and in the settings, and the upload queue obeys the copy.
#include "ui/async/error_text.hpp"
#include "ui/core/recorder.hpp"
#include "ui/service/errors.hpp"
#include "ui/text/url.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quillmark {

void Recorder::heardTester(bool value) {
  if (value == tester_.value()) return;
  tester_.set(value);
  deps_.store->set(kTesterKey, value).detach();
  // Before the start has finished, the folder start queues every file anyway.
  if (value && started_) rescan(true).detach();
}

Task<bool> Recorder::setTester(bool wanted) {
  testerError_.set(std::nullopt);
  std::exception_ptr failure;
  try {
    nlohmann::json answer = co_await api_.setTester(wanted);
    auto tester = answer.find("tester");
    if (tester == answer.end() || !tester->is_boolean()) {
      throw std::runtime_error("The service answered without the Tester setting.");
    }
    // The answer decides, also when it differs from what was asked.
    heardTester(tester->get<bool>());
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  bool taken = false;
  try {
    taken = co_await account_.handleError(failure);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!taken) testerError_.set(testerFailureText(failure));
  co_return false;
}

std::string Recorder::testerFailureText(const std::exception_ptr& failure) const {
  try {
    std::rethrow_exception(failure);
  } catch (const NetworkError&) {
    return messageHost(deps_.serviceUrl) +
           " could not be reached; try again in a moment.";
  } catch (...) {
    return errorText(failure);
  }
}

}  // namespace quillmark
