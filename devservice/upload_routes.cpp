// Uploads: api/uploads/cursors, which describes what the service holds for one
// account key, kind and character, and api/uploads, which takes a whole file or
// a delta document. Both need a signed-in, approved account; uploads also need
// the user's Tester switch on.
#include "devservice/http_answers.hpp"
#include "devservice/routes.hpp"
#include "ui/text/iso_time.hpp"

namespace quillmark::devservice {
namespace {

void cursors(ServiceState& state, const httplib::Request& req, httplib::Response& res) {
  std::lock_guard lock(state.mutex);
  Account* account = state.authorize(req, res, false);
  if (account == nullptr) return;
  SlotKey key{account->id, req.get_param_value("accountKey"), req.get_param_value("kind"),
              req.get_param_value("character")};
  if (key.kind != "account" && key.kind != "character") {
    answerError(res, 400, "kind must be account or character.");
    return;
  }
  auto cursor = state.uploads.cursor(key);
  if (!cursor) {
    answerError(res, 404, "The service holds nothing for this yet.");
    return;
  }
  answerJson(res, 200, *cursor);
}

void upload(ServiceState& state, const httplib::Request& req, httplib::Response& res,
            const httplib::ContentReader& reader) {
  // The body is read whole first, without the lock: it may be large and come slowly.
  auto form = readUploadForm(req, reader);
  std::lock_guard lock(state.mutex);
  Account* account = state.authorize(req, res, false);
  if (account == nullptr) return;
  if (!account->tester) {
    answerError(res, 409, "Tester is off: recordings are not sent");
    return;
  }
  if (!form) {
    answerError(res, 400, "The upload is not a multipart form.");
    return;
  }
  if (auto refusal = checkUploadForm(*form)) {
    answerError(res, refusal->status, refusal->message);
    return;
  }
  SlotKey key{account->id, form->field("accountKey"), form->field("kind"),
              form->field("character")};
  StoreResult result = state.uploads.store(key, *form, isoTime(state.nowMs()));
  if (result.refusal) {
    answerError(res, result.refusal->status, result.refusal->message);
    return;
  }
  state.save();
  answerJson(res, 200, {{"id", result.record.id}, {"duplicate", result.record.duplicate},
                        {"formatAccepted", state.config.formatAccepted}});
}

}  // namespace

void addUploadRoutes(ApiRoutes& routes, ServiceState& state) {
  routes.get("/api/uploads/cursors", [&state](const httplib::Request& req, httplib::Response& res) {
    cursors(state, req, res);
  });
  routes.post("/api/uploads", [&state](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
    upload(state, req, res, reader);
  });
}

}  // namespace quillmark::devservice
