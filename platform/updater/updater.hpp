// Updater: the program's self-update on Linux. It asks the one update feed
// whether a version newer than the running one is offered and hands out an
// OfferedUpdate for it, which downloads the package, checks its minisign
// signature against the configured key and installs it over the program's
// executable file. The network and the disk are used on the updater's own
// worker thread; the results come back on the loop that asked.
//
// Loop thread only. The updater must outlive the OfferedUpdates it hands out
// and the operations running on them; stopping or destroying it stops its
// transfers and waits for its worker, and the tasks of work that never ran
// never finish.
#pragma once

#include "config/updater_settings.hpp"
#include "platform/http_request.hpp"
#include "platform/updater/minisign.hpp"
#include "platform/worker_pool.hpp"
#include "ui/async/task.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace quillmark {

class OfferedUpdate;

class Updater {
 public:
  // The platform key this build's packages are listed under in the feed.
  static constexpr const char* kPlatform = "linux-x86_64";
  // Bounds on what the updater holds: the feed's answer and one package (the
  // program's executable file, a few tens of MiB).
  static constexpr std::size_t kManifestLimit = 1 << 20;
  static constexpr std::size_t kPackageLimit = std::size_t{256} << 20;
  // Time limits on its transfers. Both get the connect and silence limits; the
  // feed also the whole-exchange limit, a minute for its 1 MiB, so that one
  // that trickles in for ever cannot hold the updater's one worker. A package
  // takes as long as it takes, within its size bound and while bytes flow.
  static constexpr HttpLimits kLimits{.wholeMs = 60'000};

  // `target` is the executable file an install replaces. An install writes the
  // package to a temporary file beside it (`<target>.tmp-XXXXXX`) and renames
  // that over it, so one cut short (the process killed while it wrote) leaves
  // that temporary behind: the updater removes every such file when it is made,
  // which the one running instance does at its start, before anything installs.
  // Throws std::invalid_argument for settings without exactly one feed address,
  // and MinisignError for a key that is not the Base64 of a public-key file.
  // `limits` are the time limits above; tests shorten them.
  Updater(const UpdaterSettings& settings, std::string currentVersion, std::string target,
          HttpLimits limits = kLimits);
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;
  ~Updater();

  const std::string& currentVersion() const { return currentVersion_; }

  // See above; later calls do nothing.
  void stop();

  // Null when the feed offers no version newer than the running one. Fails when
  // the feed gives no 2xx answer within the time limits, the answer is not a
  // manifest, or it offers a newer version without a package for this platform.
  Task<std::shared_ptr<OfferedUpdate>> check();

 private:
  friend class OfferedUpdate;

  std::string endpoint_;
  MinisignPublicKey key_;
  std::string currentVersion_;
  std::string target_;
  HttpLimits limits_;
  std::atomic<bool> stopping_ = false;
  WorkerPool pool_{1};  // last: it ends before what its work uses
};

}  // namespace quillmark
