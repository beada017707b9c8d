// A development service running in-process on a free port for one test, with
// an HTTP client on it and the few steps most tests begin with.
#pragma once

#include "devservice/dev_service.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <string>

namespace quillmark::devservice::testing {

class RunningService {
 public:
  // On a free port unless `port` names one; throws when it cannot listen there.
  explicit RunningService(ServiceOptions options = {}, int port = 0);

  DevService& service() { return service_; }
  httplib::Client& http() { return client_; }

  // A JSON request to the control interface; fails the test unless it answers 200.
  nlohmann::json control(const std::string& method, const std::string& path,
                         const nlohmann::json& body = nlohmann::json::object());

  // An approved account made through the control interface, and its token.
  struct SignedIn {
    std::string account;
    std::string token;
  };
  SignedIn signedIn(const std::string& name = "Tavek", const std::string& standing = "approved");

  // The content the service holds in one upload slot, as the canonical JSON of
  // its tree; empty when it holds none.
  std::string heldContent(const std::string& account, const std::string& accountKey,
                          const std::string& kind);

  // The body of a link the service handed out (an absolute url below its
  // root) when it answers 200; empty otherwise.
  std::string download(const std::string& url);

  // Headers for a request that carries the token.
  static httplib::Headers bearer(const std::string& token);

 private:
  DevService service_;
  httplib::Client client_;
};

// The body of an answer as JSON (null when it is not JSON).
nlohmann::json bodyOf(const httplib::Result& result);

}  // namespace quillmark::devservice::testing
