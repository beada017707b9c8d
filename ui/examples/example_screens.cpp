/*
 * Builds the fixed example snapshots the development page can show, each under a scenario key. A
 * static table pairs every key with a factory that takes a Context, which holds a clock anchored
 * at page load and the service root. Shared helpers such as statusOn, signedOut, findGame,
 * signingIn and appUpdating build a base snapshot, and each table entry then overrides single
 * fields. exampleKeys lists the table's keys in table order, chooseExample maps the page's
 * `preview` query parameter onto one of those keys, and exampleScreen runs the matching factory
 * and stamps the key into the snapshot's name.
 */
#include "ui/examples/example_screens.hpp"

#include "ui/addon/addon_updater.hpp"
#include "ui/examples/example_samples.hpp"
#include "ui/game/folder_picks.hpp"
#include "ui/text/url.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quillmark {

namespace {

using namespace examples;

// chooseExample returns this key whenever the query names no usable scenario, so it must stay one
// of the table's keys; it is the first entry there.
constexpr const char* kFallback = "find-game";
// The same code is the account's device code and the `code` parameter of the verify address, so
// the two always agree.
constexpr const char* kUserCode = "WDJB-MJHT";
// Shared by the two waiting sign-in scenarios and the pending account, so all three show the same
// text.
constexpr const char* kAdminWait = "Waiting for approval by the admin";

// Made fresh for every exampleScreen call, so each scenario's times are counted back from that
// call's page load. serviceUrl is joined directly to "api/device/verify?code=…" with no separator
// added, so the root's own trailing character decides the path.
struct Context {
  ExampleClock clock;
  std::string serviceUrl;
};

// `make` is a plain function pointer, so the table's lambdas can capture nothing and must read
// everything they need from the Context.
struct Scenario {
  const char* key;
  RecorderExample (*make)(const Context&);
};

// Most scenarios: the sample user signed in, the usual addon and uploads, the
// Forever folder.
RecorderExample statusOn(const Context& context, std::string version) {
  RecorderExample example;
  example.account = AccountState::active(sampleUser());
  example.addon = usualAddon();
  // The upload times come from the context's clock, so they shift with every page load.
  example.uploads = usualUploads(context.clock);
  example.folder = foreverRecord();
  example.version = std::move(version);
  return example;
}

// Before the set-up: nobody signed in, no addon, no uploads.
RecorderExample signedOut(std::string version) {
  // Leaves folder, detection, others and extraFolders unset; the callers add whatever their
  // scenario needs.
  RecorderExample example;
  example.account = AccountState::signedOut();
  example.addon = addonStatus("unknown");
  example.uploads = emptyUploads();
  example.version = std::move(version);
  return example;
}

RecorderExample findGame(std::vector<FolderCandidate> candidates, std::string version) {
  RecorderExample example = signedOut(std::move(version));
  // pickFolders turns the candidate list into the detection result; the "find-game-none" scenario
  // passes an empty list here.
  example.detection = pickFolders(std::move(candidates));
  return example;
}

RecorderExample signingIn(const Context& context) {
  // Starts from the signed-out snapshot at "0.1.0" but with the Forever folder already set, then
  // puts the account into its signing-in state with the device code.
  RecorderExample example = signedOut("0.1.0");
  example.account = AccountState::signingIn(kUserCode, context.serviceUrl + "api/device/verify?code=" + kUserCode);
  example.folder = foreverRecord();
  return example;
}

// `live` is the only difference between the two waiting scenarios: "signing-in-waiting" passes
// true and "signing-in-waiting-polling" passes false.
RecorderExample signingInWaiting(const Context& context, bool live) {
  RecorderExample example = signingIn(context);
  example.account.waiting = kAdminWait;
  example.account.live = live;
  return example;
}

// The app-update scenarios: the status screen on the app's current version.
RecorderExample appUpdating(const Context& context, AppUpdateStatus app) {
  // The status screen's version follows the app status's `current`, or is empty when that is
  // unset. app-updated sets it to "0.1.2"; the other app scenarios keep what appUpdate starts
  // from.
  RecorderExample example = statusOn(context, app.current.value_or(""));
  example.app = std::move(app);
  return example;
}

RecorderExample appReady(const Context& context, InstallHold hold) {
  // "app-ready" and "app-ready-upload" differ only in what the install waits for (Window or
  // Upload), plus the upload that the second one adds.
  AppUpdateStatus app = appUpdate(AppUpdateState::Ready);
  app.waitingFor = hold;
  return appUpdating(context, std::move(app));
}

// Works on a copy and changes only busy and queued. For example, "status-uploading" gets the usual
// uploads with busy set and 2 queued.
UploadStatus sending(UploadStatus uploads, std::int64_t queued) {
  uploads.busy = true;
  uploads.queued = queued;
  return uploads;
}

// Builds the problem in field order: the character's owner record, message, time, then the
// retrying flag.
UploadProblem problem(CharacterRecord who, std::string message, std::string at, bool retrying) {
  return {characterOwner(std::move(who)), std::move(message), std::move(at), retrying};
}

// Every class, with and without specialisation, a character the addon told
// nothing about, a legacy folder label and the account.
UploadStatus manyCharacters(const ExampleClock& clock) {
  // `count` is set on its own, apart from the 12 entries listed in `recent`.
  UploadStatus status;
  status.count = 31;
  status.lastUploadAt = clock.minutesAgo(2);
  // Built directly from its kind and a combined name with no character record, unlike the
  // characterOwner entries, which wrap a CharacterRecord.
  OwnerRecord legacy{OwnerKind::Character, "Wrenna-Ashvale", std::nullopt};
  // Entries run from newest (2 minutes ago) to oldest (180). Quill, Harrow and Fennick have no
  // spec, and Odalie has only a name.
  status.recent = {
      {accountOwner(), clock.minutesAgo(2), false},
      {characterOwner(character("Brannoc", "WARRIOR", 60, "Protection")), clock.minutesAgo(2), false},
      {characterOwner(character("Liesl", "PALADIN", 34, "Holy")), clock.minutesAgo(5), false},
      {characterOwner(character("Tamsin", "HUNTER", 23, "Beast Mastery")), clock.minutesAgo(9), false},
      {characterOwner(character("Quill", "ROGUE", 6)), clock.minutesAgo(14), false},
      {characterOwner(character("Ysolde", "PRIEST", 41, "Shadow")), clock.minutesAgo(22), true},
      {characterOwner(character("Harrow", "SHAMAN", 18)), clock.minutesAgo(35), false},
      {characterOwner(character("Emberly", "MAGE", 52, "Frost")), clock.minutesAgo(47), false},
      {characterOwner(character("Morwen", "WARLOCK", 29, "Affliction")), clock.minutesAgo(63), false},
      {characterOwner(character("Fennick", "DRUID", 11)), clock.minutesAgo(88), false},
      {characterOwner(character("Odalie")), clock.minutesAgo(120), false},
      {legacy, clock.minutesAgo(180), false},
  };
  // Two characters given only by name, at 20 and 45 minutes ago.
  status.notPlayed = {notPlayed(character("Brisa"), clock.minutesAgo(20)),
                      notPlayed(character("Corvin"), clock.minutesAgo(45))};
  return status;
}

// The table is a function-local static, built once on first use. Its order is the order
// exampleKeys reports. Keys must be unique, because exampleScreen takes the first match.
const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = {
      {"find-game",
       [](const Context&) {
         // All three default candidates, in Forever, Anniversary, Classic Era order.
         return findGame({foreverCandidate(), anniversaryCandidate(), classicEraCandidate()}, "0.1.0");
       }},
      {"find-game-none", [](const Context&) { return findGame({}, "0.1.0"); }},
      {"sign-in",
       [](const Context&) {
         // Signed out with the Forever folder already chosen, and no detection.
         RecorderExample example = signedOut("0.1.0");
         example.folder = foreverRecord();
         return example;
       }},
      {"signing-in", [](const Context& context) { return signingIn(context); }},
      {"signing-in-waiting", [](const Context& context) { return signingInWaiting(context, true); }},
      {"signing-in-waiting-polling", [](const Context& context) { return signingInWaiting(context, false); }},
      {"signing-in-let-in",
       [](const Context& context) {
         // The signing-in snapshot with letIn and live both set.
         RecorderExample example = signingIn(context);
         example.account.letIn = true;
         example.account.live = true;
         return example;
       }},
      {"pending",
       [](const Context& context) {
         // Starts from the usual status, then swaps in a pending account and empty uploads with 7
         // queued.
         RecorderExample example = statusOn(context, "0.1.0");
         example.account = AccountState::pending(sampleUser(), kAdminWait);
         example.uploads = emptyUploads();
         example.uploads.queued = 7;
         return example;
       }},
      {"done",
       [](const Context& context) {
         // The addon is updating with no installed version and "0.3.1" as latest; setupAtStart is
         // true.
         RecorderExample example = statusOn(context, "0.1.0");
         example.addon = addonStatus("updating", std::nullopt, "0.3.1");
         example.uploads = emptyUploads();
         example.setupAtStart = true;
         return example;
       }},
      {"done-installed",
       [](const Context& context) {
         // The same as "done" but keeps the usual, up-to-date addon.
         RecorderExample example = statusOn(context, "0.1.0");
         example.uploads = emptyUploads();
         example.setupAtStart = true;
         return example;
       }},
      {"status", [](const Context& context) { return statusOn(context, "0.1.0"); }},
      {"status-both",
       [](const Context& context) {
         // At "0.1.9", with Classic Era added both as an extra folder and as a further game.
         RecorderExample example = statusOn(context, "0.1.9");
         example.extraFolders = std::vector<FolderRecord>{classicEraRecord()};
         example.others = std::vector<OtherGame>{classicEraGame()};
         return example;
       }},
      {"status-classic",
       [](const Context& context) {
         // Classic Era is the main folder here, with its addon up to date at "0.1.0" and no
         // uploads.
         RecorderExample example = statusOn(context, "0.1.9");
         example.addon = addonStatus("up-to-date", "0.1.0", "0.1.0");
         example.uploads = emptyUploads();
         example.folder = classicEraRecord();
         return example;
       }},
      {"find-game-classic",
       [](const Context&) { return findGame({classicEraCandidate(), anniversaryCandidate()}, "0.1.9"); }},
      {"find-game-ask",
       [](const Context&) {
         // A copy of the Forever candidate that differs only in its path, so two candidates look
         // alike apart from where they are.
         FolderCandidate elsewhere = foreverCandidate();
         elsewhere.path = "D:\\Games\\World of Warcraft\\_classic_beta_";
         return findGame({foreverCandidate(), elsewhere, classicEraCandidate(), anniversaryCandidate()}, "0.1.9");
       }},
      {"status-playing",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.2");
         example.playing = true;
         return example;
       }},
      {"status-uploading",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.2");
         example.uploads = sending(example.uploads, 2);
         return example;
       }},
      {"status-tester-off",
       [](const Context& context) {
         // Overrides the default of Tester being on.
         RecorderExample example = statusOn(context, "0.1.7");
         example.tester = false;
         return example;
       }},
      {"status-offline-stream",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         // Overrides the default stream state of live.
         example.live = EventStreamState::down;
         return example;
       }},
      {"characters",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         example.uploads = manyCharacters(context.clock);
         return example;
       }},
      {"problems",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         // One problem that is not retrying (3 minutes ago) and one that is retrying (1 minute
         // ago).
         example.uploads.problems = {
             problem(character("Quill", "ROGUE", 8), "Not uploaded: written by game 2, not WoW: Forever (18).",
                     context.clock.minutesAgo(3), false),
             problem(character("Morwen", "WARLOCK", 40), "The recordings service cannot be reached.",
                     context.clock.minutesAgo(1), true),
         };
         return example;
       }},
      {"updating",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         // The addon is updating from "0.3.0" to "0.3.1" while two uploads are queued and busy.
         example.addon = addonStatus("updating", "0.3.0", "0.3.1");
         example.uploads = sending(example.uploads, 2);
         return example;
       }},
      {"waiting-for-game",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         example.addon = addonStatus("waiting-for-game", "0.3.0", "0.3.1");
         example.addon.notice = "Close WoW and Quillmark installs 0.3.1.";
         return example;
       }},
      {"developer",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         // Only an installed version is given; latest stays unset.
         example.addon = addonStatus("developer", "0.3.1");
         example.addon.message = "Developer copy, not updated";
         return example;
       }},
      {"offline",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         // The message starts with the host that messageHost derives from the service root; 3
         // uploads are queued.
         example.account = AccountState::unreachable(
             sampleUser(), messageHost(context.serviceUrl) + " could not be reached; uploads wait and retry.");
         example.uploads.queued = 3;
         return example;
       }},
      {"blocked",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         example.account = AccountState::blocked(sampleUser(), "This account is blocked by the admin");
         return example;
       }},
      {"addon-reload",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.1");
         example.addon = addonStatus("up-to-date", "0.3.2", "0.3.2");
         // The fixed notice text is followed by kMaybeReloadAdvice from the addon updater.
         example.addon.notice = std::string("Addon updated to v0.3.2. ") + kMaybeReloadAdvice;
         return example;
       }},
      {"app-updated",
       [](const Context& context) {
         // Up to date at "0.1.2", with latest cleared and updatedFrom "0.1.1". Through
         // appUpdating, the status screen then shows "0.1.2".
         AppUpdateStatus app = appUpdate(AppUpdateState::UpToDate);
         app.current = "0.1.2";
         app.latest.reset();
         app.updatedFrom = "0.1.1";
         return appUpdating(context, std::move(app));
       }},
      {"app-downloading",
       [](const Context& context) { return appUpdating(context, appUpdate(AppUpdateState::Downloading)); }},
      {"app-ready", [](const Context& context) { return appReady(context, InstallHold::Window); }},
      {"app-ready-upload",
       [](const Context& context) {
         // Ready and holding for an upload, with one upload busy.
         RecorderExample example = appReady(context, InstallHold::Upload);
         example.uploads = sending(example.uploads, 1);
         return example;
       }},
      {"app-installing",
       [](const Context& context) { return appUpdating(context, appUpdate(AppUpdateState::Installing)); }},
      {"app-manual",
       [](const Context& context) {
         AppUpdateStatus app = appUpdate(AppUpdateState::Available);
         // Available, with automatic updates off.
         app.autoUpdate = false;
         return appUpdating(context, std::move(app));
       }},
      {"app-error",
       [](const Context& context) {
         AppUpdateStatus app = appUpdate(AppUpdateState::Error);
         app.message =
             "Quillmark 0.1.2 could not be downloaded (the signature does not match); the app tries again later.";
         return appUpdating(context, std::move(app));
       }},
      {"addon-error",
       [](const Context& context) {
         RecorderExample example = statusOn(context, "0.1.0");
         example.addon = addonStatus("error", "0.3.0", "0.3.1");
         example.addon.message = "The download did not match its checksum; it is tried again in an hour.";
         return example;
       }},
  };
  return all;
}

}  // namespace

// Built once from the table on first call, copying each key into a string in table order.
const std::vector<std::string>& exampleKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const Scenario& scenario : scenarios()) all.emplace_back(scenario.key);
    return all;
  }();
  return keys;
}

std::string chooseExample(std::string_view query) {
  // Strips only one leading '?', so "?preview=blocked" and "preview=blocked" give the same result.
  if (query.starts_with('?')) query.remove_prefix(1);
  const std::vector<std::string>& keys = exampleKeys();
  // decodeQuery yields the decoded name and value pairs in query order.
  for (const auto& [name, value] : decodeQuery(query)) {
    if (name != "preview") continue;
    // The first `preview` counts, as a browser's search parameters read it.
    if (std::find(keys.begin(), keys.end(), value) != keys.end()) return value;
    // Stops at the first `preview` even when its value is unknown or empty.
    // "?preview=nope&preview=blocked" therefore gives "find-game".
    break;
  }
  return kFallback;
}

// A linear search of the table; each call builds a new Context from its own pageLoadMs and service
// root.
RecorderExample exampleScreen(std::string_view key, std::int64_t pageLoadMs, std::string_view serviceUrl) {
  for (const Scenario& scenario : scenarios()) {
    if (key != scenario.key) continue;
    RecorderExample example = scenario.make(Context{ExampleClock(pageLoadMs), std::string(serviceUrl)});
    // Set after the factory runs, so no factory has to set it, and it always equals the key.
    example.name = scenario.key;
    return example;
  }
  // chooseExample returns only table keys or the fallback, so its result never reaches this throw.
  throw std::invalid_argument("no example screen \"" + std::string(key) + "\"");
}

}  // namespace quillmark
