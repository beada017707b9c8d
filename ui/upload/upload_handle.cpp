// The handling of one queued file: the decisions before a send, the send as a
// delta or whole file, and the sorting of its failures.
#include "ui/async/error_text.hpp"
#include "ui/savedvars/delta.hpp"
#include "ui/savedvars/reader.hpp"
#include "ui/service/errors.hpp"
#include "ui/text/coding.hpp"
#include "ui/text/iso_time.hpp"
#include "ui/text/paths.hpp"
#include "ui/text/utf8_text.hpp"
#include "ui/upload/upload_queue.hpp"

#include <algorithm>

namespace quillmark {

namespace {

constexpr const char* kTooLarge = "The file is larger than the 20 MB the service accepts.";
constexpr const char* kCannotReach = "The recordings service cannot be reached.";
constexpr const char* kTesterOff = "Tester is off: recordings are not sent";
constexpr const char* kDeltaFileName = "Quillmark.delta.json";

// Only a cursor of the delta format with a base can be built on.
bool isDeltaCursor(const nlohmann::json& cursor) {
  // A cursor without "format" compares as null and fails; "base" must be present and not null.
  return cursor.is_object() && cursor.value("format", nlohmann::json()) == kDeltaFormat &&
         cursor.contains("base") && !cursor.at("base").is_null();
}

// The first pair with the name gives its value; none when no pair has it.
std::optional<std::string> field(const UploadFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Null for any error that is not an ApiError.
const ApiError* apiErrorOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiError& api) {
    return &api;
  } catch (...) {
    return nullptr;
  }
}

bool isNetworkError(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const NetworkError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The account's and the rate limit's answers are never a verdict on the file.
bool refusesTheFile(const ApiError* api) {
  // Any 4xx but 401, 403 and 429: a 404 refuses the file, a 429 or any 5xx does not, and an error
  // that is no ApiError never does.
  return api != nullptr && api->status() >= 400 && api->status() <= 499 && api->status() != 401 &&
         api->status() != 403 && api->status() != 429;
}

}  // namespace

// Names the character when the owner has one, and otherwise speaks of the next login.
std::string UploadQueue::notPlayedMessage(const OwnerRecord& owner) {
  if (owner.character) {
    return "Not played with Quillmark yet; uploads after you log in with " + owner.character->name + ".";
  }
  return "Not played with Quillmark yet; uploads after your next login with the addon.";
}

// Used for files that vanished, cannot be read or are shadowed: the not-played note goes with
// them, and no problem is noted.
Task<UploadQueue::Outcome> UploadQueue::gone(const std::string& path) {
  record_.notPlayed.erase(path);
  co_await drop(path);
  co_return Outcome::Next;
}

Task<UploadQueue::Outcome> UploadQueue::handle(std::string path) {
  const std::optional<std::string> folder = context_.clientDir();
  const std::optional<SavedDataFile> file = folder ? classifySavedDataFile(*folder, path) : std::nullopt;
  // No client folder, or a path that is no saved-data file, is dropped without a note.
  if (!file) {
    co_await drop(path);
    co_return Outcome::Next;
  }
  if (file->legacy) {
    // The current file, where there is one, is the one uploaded.
    bool shadowed = false;
    try {
      std::string current = joinPath(parentPath(path), kSavedDataFileName);
      // A failing check counts as no current file, so the legacy file is still handled.
      shadowed = co_await fs_.exists(std::move(current));
    } catch (...) {
      shadowed = false;
    }
    if (shadowed) co_return co_await gone(path);
  }

  bool readable = true;
  FileStatus first;
  try {
    first = co_await fs_.stat(path);
  } catch (...) {
    readable = false;
  }
  // A file that cannot be stat'ed is treated as gone.
  if (!readable) co_return co_await gone(path);
  if (first.size > kLargestUploadBytes) {
    problem(path, kTooLarge, false, std::nullopt);
    co_await drop(path);
    co_return Outcome::Next;
  }
  // A missing modification time reads as 0 and so always counts as settled.
  const std::int64_t modified = first.mtime.value_or(0);
  // A file modified within the last kSettleMs waits until kSettleMs after its modification.
  if (modified > now() - kSettleMs) {
    co_await postpone(path, modified + kSettleMs);  // the game may still be writing
    co_return Outcome::Next;
  }

  std::string bytes;
  FileStatus second;
  try {
    bytes = co_await fs_.readFile(path);
    second = co_await fs_.stat(path);
  } catch (...) {
    readable = false;
  }
  if (!readable) co_return co_await gone(path);
  // A second stat after the read catches a file changed in the meantime: another size or time, or
  // a read length that differs from the stat, retries after kRereadMs.
  if (first.size != second.size || first.mtime != second.mtime || bytes.size() != second.size) {
    co_await postpone(path, now() + kRereadMs);
    co_return Outcome::Next;
  }

  // The hash is of the raw bytes, before decoding, and is what the uploaded and refused records
  // compare.
  const std::string sha = sha256Hex(bytes);
  auto refusedEntry = record_.refused.find(path);
  // A refusal holds only for the same content; any change to the file lifts it.
  const bool refused = refusedEntry != record_.refused.end() && refusedEntry->second == sha;
  auto uploadedEntry = record_.uploaded.find(path);
  if ((uploadedEntry != record_.uploaded.end() && uploadedEntry->second == sha) ||
      (refused && record_.notPlayed.contains(path))) {
    co_await drop(path);  // nothing is sent twice
    co_return Outcome::Next;
  }

  ProbeResult probe;
  std::optional<std::string> probeFailure;
  try {
    // Only BadNumberError becomes a problem here; any other exception from the probe leaves
    // handle.
    probe = probeSavedData(decodeUtf8Text(bytes));
  } catch (const BadNumberError& error) {
    probeFailure = error.what();
  }
  if (probeFailure) {
    problem(path, *probeFailure, false, std::nullopt);
    co_await drop(path);
    co_return Outcome::Next;
  }
  // Content refused before with the same hash is dropped again, now that it has a project.
  if (refused && probe.project) {
    co_await drop(path);
    co_return Outcome::Next;
  }

  // An owner that cannot be found is taken as the account.
  const OwnerRecord owner = ownerOf(path, folder, probe.character)
                                .value_or(OwnerRecord{OwnerKind::Account, "Account", std::nullopt});
  if (!probe.project) {
    // Parking the hash together with a not-played note makes the same content drop at the earlier
    // check next time; earlier problems of the path are cleared.
    record_.refused[path] = sha;
    record_.notPlayed[path] = NotPlayedEntry{owner, notPlayedMessage(owner), isoTime(now())};
    std::erase_if(problems_, [&path](const auto& held) { return held.first == path; });
    co_await drop(path);
    co_return Outcome::Next;
  }
  record_.notPlayed.erase(path);
  if (std::optional<std::string> reason = otherGameReason(*probe.project)) {
    record_.refused[path] = sha;
    problem(path, "Not uploaded: " + *reason + ".", false, probe.character);
    co_await drop(path);
    co_return Outcome::Next;
  }

  // The second stat's time, or now when it has none, is the write time for the session and for the
  // writtenAt field.
  const std::int64_t writtenAt = second.mtime.value_or(now());
  context_.gameWrote(writtenAt);
  std::optional<std::string> session;
  try {
    session = co_await context_.session(writtenAt);
  } catch (...) {
    session.reset();  // the upload goes without its session
  }

  // Versions the file itself names come first, then the context's, then "unknown"; the character
  // goes only with a character file.
  UploadFields fields{
      {"kind", file->kind},
      {"sha256", sha},
      {"writtenAt", isoTime(writtenAt)},
      {"session", session},
      {"clientVersion", probe.clientVersion ? probe.clientVersion
                                            : context_.clientVersion().value_or("unknown")},
      {"addonVersion", probe.addonVersion ? probe.addonVersion
                                          : context_.addonVersion().value_or("unknown")},
      {"accountKey", accountKey(*file)},
      {"character", file->kind == "character" ? file->character : std::nullopt},
  };
  // The failure is captured and handled after the try, since co_await may not appear inside a
  // catch handler.
  std::exception_ptr failure;
  Answer answer;
  try {
    answer = co_await send(std::move(fields), std::move(bytes), baseName(path));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return co_await failed(path, sha, failure, probe.character);
  co_return co_await uploaded(path, sha, owner, answer);
}

Task<UploadQueue::Outcome> UploadQueue::uploaded(const std::string& path, const std::string& sha,
                                                 const OwnerRecord& owner, const Answer& answer) {
  // Only an explicit false from the service counts; none leaves the format alone.
  if (answer.formatAccepted == false) context_.formatRefused();
  record_.uploaded[path] = sha;
  record_.refused.erase(path);
  record_.count += 1;
  record_.lastUploadAt = isoTime(now());
  // The newest upload goes first, and the list is cut to kRecentUploadsKept.
  record_.recent.insert(record_.recent.begin(), RecentUpload{owner, *record_.lastUploadAt, answer.duplicate});
  if (record_.recent.size() > kRecentUploadsKept) record_.recent.resize(kRecentUploadsKept);
  std::erase_if(problems_, [&path](const auto& held) { return held.first == path; });
  co_await drop(path);
  co_return Outcome::Next;
}

Task<UploadQueue::Outcome> UploadQueue::failed(const std::string& path, const std::string& sha,
                                               std::exception_ptr error,
                                               const std::optional<ProbedCharacter>& character) {
  // The account is asked first; when it takes the failure over, the queue stops.
  bool accountMatter = false;
  try {
    accountMatter = co_await gate_.handleError(error);
  } catch (...) {
    accountMatter = false;  // the account's own failure says nothing about the file
  }
  if (accountMatter) co_return Outcome::Stop;
  const ApiError* api = apiErrorOf(error);
  // Only this exact message with 409 means the tester is off; any other 409 goes on to the attempt
  // count.
  if (api != nullptr && api->status() == 409 && std::string_view(api->what()) == kTesterOff) {
    context_.testerOff();
    co_return Outcome::Stop;
  }
  if (api != nullptr && (api->status() == 400 || api->status() == 413 || api->status() == 422)) {
    record_.refused[path] = sha;  // parked until the content changes
    problem(path, api->what(), false, character);
    co_await drop(path);
    co_return Outcome::Next;
  }
  const std::string message = isNetworkError(error) ? std::string(kCannotReach) : errorText(error);
  UploadItem* item = itemFor(path);
  // Attempts are counted on the queue item; without one, this is always the first attempt.
  const int attempts = item != nullptr ? item->attempts + 1 : 1;
  if (item != nullptr) item->attempts = attempts;
  // Only a 4xx that refuses the file gives up, after kGiveUpAttempts; network errors, 5xx, 401,
  // 403 and 429 are retried without end.
  if (refusesTheFile(api) && attempts >= kGiveUpAttempts) {
    problem(path, message, false, character);
    co_await drop(path);
    co_return Outcome::Next;
  }
  std::int64_t delay = kLongestBackoffMs;
  // The delay doubles from kFirstBackoffMs up to kLongestBackoffMs, so the third attempt waits 4 ×
  // kFirstBackoffMs. Past 20 attempts the shift is skipped and the longest delay is used, which
  // keeps the shift small.
  if (attempts <= 20) delay = std::min(kLongestBackoffMs, kFirstBackoffMs << (attempts - 1));
  // A rate-limit answer waits at least kTooManyRequestsBackoffMs.
  if (api != nullptr && api->status() == 429) delay = std::max(delay, kTooManyRequestsBackoffMs);
  problem(path, message, true, character);
  co_await postpone(path, now() + delay);
  co_return Outcome::Next;
}

Task<UploadQueue::Answer> UploadQueue::send(UploadFields fields, std::string bytes, std::string fileName) {
  DeltaChoice choice = co_await deltaOf(fields, bytes);
  // Content the service already holds in full is reported as a duplicate without any upload.
  if (choice.unchanged) co_return Answer{true, std::nullopt};
  std::optional<nlohmann::json> reply;
  if (choice.delta) {
    // The delta goes with its own hash and the delta format; the original fields stay for the
    // whole-file fallback.
    UploadFields deltaFields = fields;
    for (auto& [name, value] : deltaFields) {
      if (name == "sha256") value = choice.delta->sha;
    }
    deltaFields.emplace_back("format", std::string(kDeltaFormat));
    std::exception_ptr failure;
    try {
      reply = co_await api_.upload(std::move(deltaFields), choice.delta->body, kDeltaFileName);
    } catch (...) {
      failure = std::current_exception();
    }
    // A refused delta is followed at once by the whole file.
    if (failure && !refusesTheFile(apiErrorOf(failure))) std::rethrow_exception(failure);
  }
  // The whole file goes when there is no delta or the delta was refused; its failure is thrown on
  // to the caller.
  if (!reply) reply = co_await api_.upload(std::move(fields), std::move(bytes), std::move(fileName));
  Answer answer;
  // A reply that is no object gives the default answer; duplicate counts only when it is literally
  // true.
  if (reply->is_object()) {
    answer.duplicate = reply->value("duplicate", nlohmann::json(false)) == true;
    if (auto accepted = reply->find("formatAccepted"); accepted != reply->end() && accepted->is_boolean()) {
      answer.formatAccepted = accepted->get<bool>();
    }
  }
  co_return answer;
}

Task<UploadQueue::DeltaChoice> UploadQueue::deltaOf(const UploadFields& fields, const std::string& bytes) {
  const std::string kind = field(fields, "kind").value_or("account");
  std::optional<nlohmann::json> cursor;
  std::exception_ptr failure;
  try {
    cursor = co_await api_.uploadCursors(kind, field(fields, "accountKey").value_or(""),
                                         field(fields, "character"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const ApiError* api = apiErrorOf(failure);
    // Network errors, 401, 403 and 429 are thrown on, ending this attempt; any other cursor
    // failure just sends the whole file.
    bool endsTheStep = isNetworkError(failure) ||
                       (api != nullptr && (api->status() == 401 || api->status() == 403 || api->status() == 429));
    if (endsTheStep) std::rethrow_exception(failure);
    co_return DeltaChoice{};
  }
  // No cursor, or one not in the delta format with a base, sends the whole file.
  if (!cursor || !isDeltaCursor(*cursor)) co_return DeltaChoice{};
  DeltaResult built;
  try {
    // Any failure to parse the file or build the delta falls back to the whole file.
    built = buildDelta(parseSavedVariables(bytes), *cursor, kind);
  } catch (...) {
    co_return DeltaChoice{};
  }
  if (built.unchanged) co_return DeltaChoice{true, std::nullopt};
  // At most 70 % of the file, in whole numbers so that the limit itself is exact.
  if (built.text.size() * 10 > bytes.size() * 7) {
    co_return DeltaChoice{};
  }
  // This hash replaces the file's hash in the delta's fields.
  std::string sha = sha256Hex(built.text);
  co_return DeltaChoice{false, Delta{std::move(built.text), std::move(sha)}};
}

}  // namespace quillmark
