// The service's behaviour that tests and developers may change while it runs
// (through the control interface): the sign-in's poll interval and code
// lifetime, the keep-alive period of event streams, the standing of accounts
// made at sign-in, whether uploads are told their data format is accepted,
// and how many event streams may be open at once.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quillmark::devservice {

// Worker threads of the HTTP server. Every open event stream holds one, so at
// most kMostStreams may be open, which leaves the rest for other requests.
constexpr int kWorkerThreads = 64;
constexpr int kMostStreams = 48;

struct ServiceConfig {
  int deviceInterval = 5;               // seconds
  int deviceExpiresIn = 900;            // seconds
  int keepAliveMs = 15000;              // well inside the program's 70 s silence limit
  std::string newAccounts = "pending";  // invite-only: the admin lets each one in
  bool formatAccepted = true;
  int maxStreams = 32;  // at most kMostStreams
};

// Sets the fields given; throws std::invalid_argument naming a bad one.
void updateConfig(ServiceConfig& config, const nlohmann::json& fields);
nlohmann::json configJson(const ServiceConfig& config);

}  // namespace quillmark::devservice
