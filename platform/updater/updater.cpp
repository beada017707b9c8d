/*
 * Builds the updater from its settings and runs the feed check. The constructor fails early on a
 * feed list that does not hold exactly one address or on a key setting that does not decode. It
 * also removes temporaries left beside the target. check() downloads and parses the manifest on
 * the one worker and turns a newer version into an OfferedUpdate bound to this updater.
 */
#include "platform/updater/updater.hpp"

#include "platform/linux/atomic_file.hpp"
#include "platform/log.hpp"
#include "platform/updater/offered_update.hpp"
#include "platform/updater/update_download.hpp"
#include "platform/updater/update_manifest.hpp"
#include "ui/text/coding.hpp"
#include "ui/text/versions.hpp"

#include <optional>
#include <stdexcept>

namespace quillmark {

namespace {

struct Offer {
  std::string version;
  UpdatePackage package;
};

MinisignPublicKey keyOfSetting(const std::string& setting) {
  std::optional<std::string> file = base64Decode(setting);
  if (!file) throw MinisignError("the update key setting is not Base64");
  return parseMinisignPublicKey(*file);
}

const std::string& onlyEndpoint(const UpdaterSettings& settings) {
  // Zero addresses and several addresses are both refused.
  if (settings.endpoints.size() != 1) {
    throw std::invalid_argument("the updater needs exactly one update feed address");
  }
  return settings.endpoints.front();
}

}  // namespace

Updater::Updater(const UpdaterSettings& settings, std::string currentVersion, std::string target,
                 HttpLimits limits)
    : endpoint_(onlyEndpoint(settings)),
      key_(keyOfSetting(settings.pubkey)),
      currentVersion_(std::move(currentVersion)),
      target_(std::move(target)),
      limits_(limits) {
  // Problems removing old temporaries are only logged, so construction goes on.
  for (const std::string& problem : removeStaleTemporaries(target_)) writeToLog(problem);
}

Updater::~Updater() { stop(); }

void Updater::stop() {
  // Set before the pool stops, so a transfer in progress ends at its next progress callback
  // instead of running on to its time limits.
  stopping_ = true;
  pool_.stop();
}

Task<std::shared_ptr<OfferedUpdate>> Updater::check() {
  DownloadBounds bounds{.bytes = kManifestLimit, .times = limits_, .wholeLimited = true};
  auto work = [url = endpoint_, current = currentVersion_, bounds,
               &stop = stopping_]() -> std::optional<Offer> {
    UpdateManifest manifest = parseUpdateManifest(downloadBytes(url, bounds, stop));
    // An equal or older version offers nothing; a feed naming the running version returns nullopt.
    if (compareVersions(manifest.version, current) <= 0) return std::nullopt;
    // packageFor runs only for a newer version, so a feed without a package for this platform
    // fails the check only when it offers one.
    return Offer{manifest.version, packageFor(manifest, kPlatform)};
  };
  Task<std::optional<Offer>> asking = offLoop(pool_, std::move(work));
  std::optional<Offer> offer = co_await asking;
  if (!offer) co_return nullptr;
  co_return std::make_shared<OfferedUpdate>(*this, std::move(offer->version),
                                            std::move(offer->package));
}

}  // namespace quillmark
