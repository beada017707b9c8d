// The upload queue's tests share this: a queue over the fake file system, a
// scripted service and a scripted gate on virtual time, with one game folder
// and helpers that lay saved-data files into it.
#pragma once

#include "tests/support/fake_file_system.hpp"
#include "tests/support/memory_settings_store.hpp"
#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/service/errors.hpp"
#include "ui/text/coding.hpp"
#include "ui/text/url.hpp"
#include "ui/upload/upload_queue.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillmark::testing {

inline constexpr const char* kGame = "/games/wow/_forever_";
inline const std::string kAccountFile = std::string(kGame) + "/WTF/Account/ACCT/SavedVariables/Quillmark.lua";
inline const std::string kCharacterFile =
    std::string(kGame) + "/WTF/Account/ACCT/Ashbury/Nim/SavedVariables/Quillmark.lua";
inline const std::string kUploadsUrl = "https://svc.example/api/uploads";
inline const std::string kSessionId = "SSSSSSSSSSSSSSSSSSSSSS";
// The service's answers: an upload taken, and a refusal with its message.
inline const std::string kAccepted = R"({"id":"u1","duplicate":false})";
inline std::string errorBody(const std::string& message) { return nlohmann::json{{"error", message}}.dump(); }

// Saved data written by WoW: Forever with the given body inside its table.
inline std::string playedData(const std::string& more = "") {
  return "QuillmarkDB = { game = { project = 18, version = '1.15.2' }, probe = { addonVersion = '2.0' }" +
         more + " }\n";
}

inline std::string cursorUrl(const std::string& kind, const std::string& character = "") {
  std::vector<std::pair<std::string, std::string>> fields{{"kind", kind},
                                                          {"accountKey", sha256Hex("ACCT")}};
  if (!character.empty()) fields.emplace_back("character", character);
  return "https://svc.example/api/uploads/cursors?" + formEncode(fields);
}

// The account's part: uploads allowed until a 401 or 403 is handed over.
class ScriptedGate final : public UploadGate {
 public:
  bool allowed = true;
  std::vector<std::string> handed;  // the text of every failure handed over

  bool canUpload() const override { return allowed; }
  Task<bool> handleError(std::exception_ptr error) override {
    handed.push_back(errorText(error));
    bool taken = false;
    try {
      std::rethrow_exception(error);
    } catch (const ApiError& api) {
      taken = api.status() == 401 || api.status() == 403;
    } catch (...) {
    }
    if (taken) allowed = false;
    co_return taken;
  }
};

struct UploadFixture {
  VirtualLoop loop;
  FakeFileSystem fs;
  ScriptedFetch service;
  MemorySettingsStore store;
  ScriptedGate gate;
  ServiceApi api{"https://svc.example/", service.fetch(),
                 []() -> Task<std::optional<std::string>> { co_return std::string("tok"); },
                 [] { return ClientInfo{"0.3.0", std::nullopt, "linux"}; }};
  std::optional<std::string> folder = std::string(kGame);
  bool paused = false;
  std::vector<std::int64_t> wrote;
  int formatRefusals = 0;
  int testerOffs = 0;
  std::function<void()> workEnded = [] {};
  bool sessionFails = false;
  UploadQueue queue{fs, api, store, gate, context()};

  UploadFixture() { runTask(loop, queue.load()); }

  UploadContext context() {
    UploadContext c;
    c.clientDir = [this] { return folder; };
    c.paused = [this] { return paused; };
    c.clientVersion = [] { return std::optional<std::string>("1.15.0"); };
    c.addonVersion = [] { return std::optional<std::string>(); };
    c.session = [this](std::int64_t) -> Task<std::string> {
      if (sessionFails) throw std::runtime_error("no session");
      co_return kSessionId;
    };
    c.gameWrote = [this](std::int64_t at) { wrote.push_back(at); };
    c.formatRefused = [this] { ++formatRefusals; };
    c.testerOff = [this] { ++testerOffs; };
    c.workEnded = [this] { workEnded(); };
    return c;
  }

  std::int64_t now() const { return loop.nowMs(); }

  // A file last written a minute ago, so it has settled.
  void write(const std::string& path, std::string bytes) { fs.addFile(path, std::move(bytes), now() - 60'000); }

  nlohmann::json stored() const { return store.values.value("uploads", nlohmann::json::object()); }
  const UploadStatus& status() { return queue.status().value(); }

  // The path queued as a single item due now, then handled once.
  UploadQueue::Outcome handleOnce(const std::string& path) {
    queueOnly(path);
    return runTask(loop, queue.handle(path));
  }

  // Queued without a run.
  void queueOnly(const std::string& path) {
    bool allowed = gate.allowed;
    gate.allowed = false;
    runTask(loop, queue.enqueue(path));
    gate.allowed = allowed;
  }

  std::vector<UploadItem> items() const {
    std::vector<UploadItem> queued;
    for (const auto& item : stored().value("queue", nlohmann::json::array())) {
      queued.push_back({item["path"], item["attempts"], item["nextAt"]});
    }
    return queued;
  }

  std::vector<std::string> requestedUrls() const {
    std::vector<std::string> urls;
    for (const auto& request : service.requests()) urls.push_back(request.url);
    return urls;
  }

  // The form of the n-th request, name -> value, with the file part under "file".
  std::vector<FormPart> form(std::size_t n) const {
    return std::get<MultipartForm>(service.requests().at(n).request.body);
  }
};

inline std::vector<std::string> fieldNames(const std::vector<FormPart>& form) {
  std::vector<std::string> names;
  for (const FormPart& part : form) names.push_back(part.name);
  return names;
}

inline std::string fieldOf(const std::vector<FormPart>& form, const std::string& name) {
  for (const FormPart& part : form) {
    if (part.name == name) return part.value;
  }
  return "<absent>";
}

}  // namespace quillmark::testing
