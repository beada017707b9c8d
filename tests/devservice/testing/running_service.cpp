/*
 * Implements RunningService. The DevService is started inside the initializer of client_, through
 * started(), so the client is built pointing at the service's port. control() counts a missing
 * answer or a non-200 status as a test failure but still returns the parsed body, and the other
 * helpers fetch bodies or build headers.
 */
#include "tests/devservice/testing/running_service.hpp"

#include <gtest/gtest.h>

namespace quillmark::devservice::testing {
namespace {

DevService& started(DevService& service, int port) {
  service.start(port);
  return service;
}

}  // namespace

RunningService::RunningService(ServiceOptions options, int port)
    : service_(std::move(options)), client_("127.0.0.1", started(service_, port).port()) {
  // Only a guard against a service that never answers: a 20 MB upload under the
  // sanitizers on a loaded machine takes far longer than a quiet one.
  client_.set_read_timeout(300, 0);
  client_.set_write_timeout(300, 0);
}

nlohmann::json RunningService::control(const std::string& method, const std::string& path,
                                       const nlohmann::json& body) {
  // Any method other than GET and DELETE is posted with the body as JSON.
  httplib::Result result = method == "GET"      ? client_.Get(path.c_str())
                           : method == "DELETE" ? client_.Delete(path.c_str())
                                                : client_.Post(path.c_str(), body.dump(),
                                                               "application/json");
  if (!result) {
    ADD_FAILURE() << method << " " << path << ": no answer";
    return nullptr;
  }
  EXPECT_EQ(result->status, 200) << method << " " << path << ": " << result->body;
  return bodyOf(result);
}

RunningService::SignedIn RunningService::signedIn(const std::string& name,
                                                  const std::string& standing) {
  auto answer = control("POST", "/control/accounts", {{"name", name}, {"standing", standing}});
  // get<std::string> throws if the answer lacks the account id or token.
  return {answer["account"]["id"].get<std::string>(), answer["token"].get<std::string>()};
}

std::string RunningService::heldContent(const std::string& account, const std::string& accountKey,
                                        const std::string& kind) {
  httplib::Params query{{"account", account}, {"accountKey", accountKey}, {"kind", kind}};
  auto result = client_.Get("/control/uploads/content", query, httplib::Headers{});
  // Empty on no answer or any status other than 200.
  return result && result->status == 200 ? result->body : "";
}

std::string RunningService::download(const std::string& url) {
  // Strips url() but keeps its trailing slash: url() + "api/x" becomes "/api/x".
  auto result = client_.Get(url.substr(service_.url().size() - 1).c_str());
  return result && result->status == 200 ? result->body : "";
}

httplib::Headers RunningService::bearer(const std::string& token) {
  return {{"Authorization", "Bearer " + token}};
}

nlohmann::json bodyOf(const httplib::Result& result) {
  if (!result) return nullptr;
  // With exceptions off, a body that is not JSON parses to a discarded value instead of throwing.
  return nlohmann::json::parse(result->body, nullptr, false);
}

}  // namespace quillmark::devservice::testing
