/*
 * Implements OfferedUpdate's three steps. download() fetches and verifies the package on the
 * updater's worker and keeps the bytes only after both succeed. install() writes those kept bytes
 * to the updater's target on the same worker, and close() sets the flag that both of them check.
 * Each operation holds a shared pointer to itself across its co_await.
 */
#include "platform/updater/offered_update.hpp"

#include "platform/linux/atomic_file.hpp"
#include "platform/updater/update_download.hpp"
#include "platform/updater/updater.hpp"
#include "ui/text/coding.hpp"

#include <optional>
#include <stdexcept>

namespace quillmark {

namespace {

void verifyPackage(const MinisignPublicKey& key, const std::string& package,
                   const std::string& signature) {
  // Both a decode failure and a verification failure get the refusal prefix, so a caller sees one
  // kind of error for a package that does not check out.
  try {
    std::optional<std::string> signatureFile = base64Decode(signature);
    if (!signatureFile) throw MinisignError("the signature is not Base64");
    verifyMinisign(key, package, *signatureFile);
  } catch (const MinisignError& e) {
    throw MinisignError(std::string("the update package is refused: ") + e.what());
  }
}

}  // namespace

OfferedUpdate::OfferedUpdate(Updater& updater, std::string version, UpdatePackage package)
    : updater_(updater), version_(std::move(version)), source_(std::move(package)) {}

Task<void> OfferedUpdate::download() {
  std::shared_ptr<OfferedUpdate> self = shared_from_this();  // alive until the work is done
  if (closed_) throw std::logic_error("the update was closed");
  // A package takes as long as it takes, within its size bound and while bytes flow.
  DownloadBounds bounds{.bytes = Updater::kPackageLimit, .times = updater_.limits_};
  // The address and signature are captured by value, while the key and the stop flag are
  // referenced in the Updater, which must outlive this handle.
  auto work = [url = source_.url, signature = source_.signature, bounds, &key = updater_.key_,
               &stop = updater_.stopping_] {
    auto package = std::make_shared<const std::string>(downloadBytes(url, bounds, stop));
    verifyPackage(key, *package, signature);
    return package;
  };
  Task<std::shared_ptr<const std::string>> fetching = offLoop(updater_.pool_, std::move(work));
  std::shared_ptr<const std::string> package = co_await fetching;
  // close() may have run while the worker fetched; the verified bytes are then dropped rather than
  // kept.
  if (closed_) throw std::logic_error("the update was closed");
  package_ = std::move(package);
}

Task<void> OfferedUpdate::install() {
  std::shared_ptr<OfferedUpdate> self = shared_from_this();  // alive until the work is done
  if (closed_) throw std::logic_error("the update was closed");
  if (!package_) throw std::logic_error("the update has not been downloaded");
  // Capturing the shared pointer keeps the bytes alive even if close() resets package_ during the
  // write.
  auto work = [package = package_, target = updater_.target_] {
    // Mode 0755 makes the new file executable.
    writeFileAtomically(target, *package, 0755);
  };
  Task<void> writing = offLoop(updater_.pool_, std::move(work));
  co_await writing;
}

void OfferedUpdate::close() {
  closed_ = true;
  package_.reset();
}

}  // namespace quillmark
