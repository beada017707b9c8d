/*
 * Drives the app's self-update through the update port and the settings store, and publishes each
 * step as a new AppUpdateStatus in status_. load reads the setting and the install marker once.
 * check runs run, which keeps the newest offer in pending_. continuePending then downloads it
 * through fetchPending and either installs it or marks it Ready with a hold reason and re-polls
 * later. install stores and flushes the marker before the port installs, so the next load can
 * compare the marker's target with the running version.
 */
#include "ui/shell/app_updater.hpp"

#include "ui/async/error_text.hpp"
#include "ui/text/iso_time.hpp"
#include "ui/text/versions.hpp"

#include <nlohmann/json.hpp>

#include <exception>
#include <string>
#include <utility>

namespace quillmark {

namespace {

using nlohmann::json;

// Closing a handle is best effort: a failure is swallowed so the caller's path goes on.
Task<void> closeQuietly(std::shared_ptr<UpdateHandle> handle) {
  try {
    co_await handle->close();
  } catch (...) {
  }
}

// A marker that is not an object, lacks the member or holds another type gives none.
std::optional<std::string> textField(const json& record, const char* name) {
  if (!record.is_object() || !record.contains(name) || !record[name].is_string()) return std::nullopt;
  return record[name].get<std::string>();
}

std::string failedLine(const std::string& version, const char* what, const std::string& error) {
  return "Quillmark " + version + " could not be " + what + " (" + error +
         "); the app tries again later.";
}

}  // namespace

AppUpdater::AppUpdater(AppUpdates& port, SettingsStore& store, Hold hold,
                       WindowVisible windowVisible, Clock now)
    : port_(port),
      store_(store),
      hold_(std::move(hold)),
      windowVisible_(std::move(windowVisible)),
      now_(std::move(now)),
      loop_(Loop::current()) {
  // Without a supplied clock, the marker's timestamp comes from the loop captured at construction.
  if (!now_) now_ = [this] { return loop_.nowMs(); };
}

// Edits a copy and sets it whole, so each change reaches the cell as one new value.
void AppUpdater::change(const std::function<void(AppUpdateStatus&)>& edit) {
  AppUpdateStatus next = status_.value();
  edit(next);
  status_.set(std::move(next));
}

Task<void> AppUpdater::load() {
  std::optional<std::string> current;
  try {
    // Each read stands alone: a failing read keeps its default (no current version, auto-update
    // on, no marker) instead of failing load.
    current = co_await port_.currentVersion();
  } catch (...) {
  }
  bool autoUpdate = true;
  try {
    std::optional<json> stored = co_await store_.get(kAutoKey);
    // Only a stored false turns automatic updating off; a missing or other value keeps it on.
    autoUpdate = !(stored && *stored == false);
  } catch (...) {
  }
  std::optional<json> marker;
  try {
    marker = co_await store_.get(kMarkerKey);
  } catch (...) {
  }

  AppUpdateStatus next;
  next.current = current;
  next.autoUpdate = autoUpdate;
  if (marker) {
    try {
      // The marker is consumed whatever it says, so no later start reads it again.
      co_await store_.remove(kMarkerKey);
    } catch (...) {
    }
    std::string to = textField(*marker, "to").value_or("");
    // For example, a marker "to" 2.1.0 with 2.1.0 running compares 0, so the install took. With
    // 2.0.0 running the result is negative, and the start shows an Error.
    if (current && compareVersions(*current, to) >= 0) {
      std::optional<std::string> from = textField(*marker, "from");
      // Set only when "from" differs from the running version, so the "Updated to" line follows a
      // real change.
      if (from && *from != *current) next.updatedFrom = from;
      // Only a showWindow of exactly true sets the flag.
      showWindowAfterUpdate_ = marker->is_object() && marker->value("showWindow", json()) == true;
    } else {
      next.state = AppUpdateState::Error;
      next.message = "Quillmark " + to + " did not install; the app tries again later.";
    }
  }
  status_.set(std::move(next));
}

Task<void> AppUpdater::serially(std::function<Task<void>()> work) {
  if (disposed_) return readyTask();
  return running_.run(work);
}

Task<void> AppUpdater::check() {
  return serially([this] { return run(); });
}

Task<void> AppUpdater::installNow() {
  return serially([this] { return installPending(); });
}

Task<void> AppUpdater::run() {
  std::shared_ptr<UpdateHandle> offer;
  try {
    offer = co_await port_.check();
  } catch (...) {
    // A feed that cannot be asked offers nothing.
  }
  // dispose may have come while the feed was asked; the offer is closed, not kept.
  if (disposed_) {
    if (offer) co_await closeQuietly(offer);
    co_return;
  }
  if (offer) {
    // An offer no newer than the pending one is dropped. For example, pending 2.1 and offer 2.1
    // compare 0, so the pending handle and its download stay.
    if (pending_ && compareVersions(offer->version(), pending_->version()) <= 0) {
      co_await closeQuietly(offer);
    } else {
      // A newer offer replaces the pending one, whose handle is closed, and its download starts
      // over.
      std::shared_ptr<UpdateHandle> old = std::exchange(pending_, offer);
      if (old) co_await closeQuietly(old);
      downloaded_ = false;
      std::string version = offer->version();
      change([&](AppUpdateStatus& s) {
        s.latest = version;
        s.message.reset();
      });
    }
  }
  // A pending update from an earlier check is carried on even when this check found nothing.
  if (!pending_) {
    change([](AppUpdateStatus& s) {
      s.state = AppUpdateState::UpToDate;
      s.latest.reset();
      s.waitingFor.reset();
      s.message.reset();
    });
    co_return;
  }
  co_await continuePending();
}

Task<void> AppUpdater::continuePending() {
  // With automatic updating off nothing is downloaded; the update shows as Available until
  // installNow or setAuto(true).
  if (!status_.value().autoUpdate) {
    std::string version = pending_->version();
    change([&](AppUpdateStatus& s) {
      s.state = AppUpdateState::Available;
      s.latest = version;
      s.waitingFor.reset();
    });
    co_return;
  }
  if (!co_await fetchPending()) co_return;
  // The hold is asked after each download or poll, so the reason reflects the present moment.
  std::optional<InstallHold> reason = co_await hold_();
  if (reason) {
    change([&](AppUpdateStatus& s) {
      s.state = AppUpdateState::Ready;
      s.waitingFor = reason;
    });
    // When the poll fires it reruns continuePending; fetchPending then returns at once because
    // downloaded_ is set.
    pollMoment();
    co_return;
  }
  co_await install();
}

Task<bool> AppUpdater::fetchPending() {
  // A finished download is not repeated for the same pending handle; a replacement or a failed
  // install clears downloaded_.
  if (downloaded_) co_return true;
  if (disposed_) co_return false;
  std::shared_ptr<UpdateHandle> update = pending_;
  std::string version = update->version();
  change([&](AppUpdateStatus& s) {
    s.state = AppUpdateState::Downloading;
    s.latest = version;
    s.waitingFor.reset();
    s.message.reset();
  });
  std::exception_ptr failure;
  try {
    co_await update->download();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The update stays pending, so the next check downloads it again.
    std::string message = failedLine(version, "downloaded", errorText(failure));
    change([&](AppUpdateStatus& s) {
      s.state = AppUpdateState::Error;
      s.message = message;
    });
    co_return false;
  }
  downloaded_ = true;
  // Ready without a reason; continuePending sets the hold reason or goes on to install.
  change([](AppUpdateStatus& s) { s.state = AppUpdateState::Ready; });
  co_return true;
}

Task<void> AppUpdater::install() {
  // Cancelling the poll first keeps a hold re-check from starting another install while this one
  // proceeds.
  clearPoll();
  if (disposed_) co_return;
  std::shared_ptr<UpdateHandle> update = pending_;
  std::string version = update->version();
  bool visible = false;
  try {
    // A failing visibility query counts as not visible.
    visible = co_await windowVisible_();
  } catch (...) {
  }
  const std::optional<std::string>& from = status_.value().current;
  json marker = {{"from", from ? json(*from) : json(nullptr)},
                 {"to", version},
                 {"at", isoTime(now_())},
                 {"showWindow", visible}};
  // The install may end the process at once: the marker must be on the disk first.
  co_await store_.set(kMarkerKey, std::move(marker));
  // A failure to store or flush propagates and fails the task before anything is installed.
  co_await store_.flush();
  if (disposed_) {
    // Stopped meanwhile: no install, and no marker for the next start to misread.
    try {
      co_await store_.remove(kMarkerKey);
    } catch (...) {
    }
    co_return;
  }
  change([](AppUpdateStatus& s) {
    s.state = AppUpdateState::Installing;
    s.waitingFor.reset();
  });

  std::exception_ptr failure;
  try {
    co_await update->install();
  } catch (...) {
    failure = std::current_exception();
  }
  // The marker is removed so the next start does not read it as an install that did not take.
  if (failure) {
    try {
      co_await store_.remove(kMarkerKey);
    } catch (...) {
    }
    // The next check that finds the update starts over with a fresh download.
    pending_.reset();
    downloaded_ = false;
    co_await closeQuietly(update);
    std::string message = failedLine(version, "installed", errorText(failure));
    change([&](AppUpdateStatus& s) {
      s.state = AppUpdateState::Error;
      s.message = message;
    });
    co_return;
  }
  // A relaunch failure propagates out of the task.
  co_await port_.relaunch();
}

Task<void> AppUpdater::installPending() {
  // With nothing pending installNow does nothing; it does not look for an update first.
  if (!pending_) co_return;
  if (!co_await fetchPending()) co_return;
  co_await install();
}

Task<void> AppUpdater::setAuto(bool value) {
  // The setting is stored before it is applied, so a store failure fails the task and leaves the
  // status unchanged.
  co_await store_.set(kAutoKey, value);
  change([&](AppUpdateStatus& s) { s.autoUpdate = value; });
  if (value) {
    // Turning it on resumes a pending update in the background, through serially, without waiting
    // for it.
    if (pending_) serially([this] { return continuePending(); }).detach();
    co_return;
  }
  // Turning it off stops the hold poll and shows any pending update as Available, whether or not
  // it is downloaded.
  clearPoll();
  if (pending_) {
    change([](AppUpdateStatus& s) {
      s.state = AppUpdateState::Available;
      s.waitingFor.reset();
    });
  }
}

void AppUpdater::dispose() {
  // Only raises the flag and stops the poll; operations in flight see the flag at their next check
  // of it.
  disposed_ = true;
  clearPoll();
}

void AppUpdater::pollMoment() {
  // At most one poll timer exists, and none is started after dispose.
  if (momentPoll_ || disposed_) return;
  momentPoll_ = loop_.startTimer(kHoldRecheckMs, [this] {
    momentPoll_.reset();
    // The timer continues only a downloaded update with automatic updating still on; otherwise the
    // poll simply lapses.
    if (pending_ && downloaded_ && status_.value().autoUpdate) {
      serially([this] { return continuePending(); }).detach();
    }
  });
}

void AppUpdater::clearPoll() {
  if (momentPoll_) loop_.cancelTimer(*momentPoll_);
  momentPoll_.reset();
}

}  // namespace quillmark
