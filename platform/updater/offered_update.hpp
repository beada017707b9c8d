// OfferedUpdate: one newer version that the update feed offered, with its
// package's address and signature. download() fetches the whole package and
// keeps it only once its signature verifies against the updater's key;
// install() puts the kept package in place of the program's executable file and
// returns, so that the caller relaunches the program. close() forgets the
// package; the handle can do nothing more after it.
//
// Loop thread only; shared, so that an operation keeps its handle alive while
// it runs. Its Updater must outlive it.
#pragma once

#include "platform/updater/update_manifest.hpp"
#include "ui/async/task.hpp"

#include <memory>
#include <string>

namespace quillmark {

class Updater;

class OfferedUpdate : public std::enable_shared_from_this<OfferedUpdate> {
 public:
  OfferedUpdate(Updater& updater, std::string version, UpdatePackage package);
  OfferedUpdate(const OfferedUpdate&) = delete;
  OfferedUpdate& operator=(const OfferedUpdate&) = delete;

  const std::string& version() const { return version_; }

  // Fails, keeping nothing, when the package cannot be fetched, is larger than
  // the updater's bound, or its signature does not verify.
  Task<void> download();

  // Writes the package beside the executable file, flushes it, makes it
  // executable and renames it over the old file. Fails without touching the
  // old file when nothing verified was downloaded or the write fails.
  Task<void> install();

  void close();

 private:
  Updater& updater_;
  std::string version_;
  UpdatePackage source_;
  std::shared_ptr<const std::string> package_;  // the verified bytes
  bool closed_ = false;
};

}  // namespace quillmark
