/*
 * Runs the service program as a child process and checks its command line. It prints the URL it
 * listens on, serves requests, and exits 0 on SIGTERM. Bad arguments end it with status 2 and the
 * usage text, and a port that is taken ends it with status 1.
 */
#include "tests/service/testing/child_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <httplib.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

namespace quillmark::devservice::testing {
namespace {

const std::string kProgram = std::string(QUILLMARK_BIN_DIR) + "/quillmark-devservice";

TEST(CommandLine, PrintsItsUrlServesAndStopsOnTerm) {
  quillmark::testing::TempDir folder;
  const std::string stateDir = folder.path() + "/state";
  // With port 0 the program picks a free port, so the printed line is the only way to learn it;
  // the regex captures it as url[1].
  ChildProcess service({kProgram, "--port", "0", "--state", stateDir});
  std::smatch url;
  std::string line = service.readLine();
  ASSERT_TRUE(
      std::regex_match(line, url, std::regex("Listening on http://127\\.0\\.0\\.1:([0-9]+)/")))
      << line;

  httplib::Client client("127.0.0.1", std::stoi(url[1]));
  auto created = client.Post("/control/accounts", R"({"name":"Tavek"})", "application/json");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 200);
  service.sendSignal(SIGTERM);
  EXPECT_EQ(service.wait(), 0);
  // The account created above makes the program write its state, so state.json must exist under
  // --state once the program has exited.
  EXPECT_TRUE(std::filesystem::exists(stateDir + "/state.json"));
}

TEST(CommandLine, BadArgumentsAreRefusedWithTheUsage) {
  const std::vector<std::vector<std::string>> cases = {{"--port"},          {"--port", "http"},
                                                       {"--port", "70000"}, {"--port", ""},
                                                       {"--state"},         {"--verbose"}};
  for (const auto& arguments : cases) {
    std::vector<std::string> command = {kProgram};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess service(command);
    EXPECT_EQ(service.wait(), 2) << arguments[0];
    EXPECT_NE(service.errorOutput().find("usage: quillmark-devservice"), std::string::npos);
  }
}

TEST(CommandLine, TakenPortIsAFailure) {
  ChildProcess first({kProgram, "--port", "0"});
  std::string line = first.readLine();
  ASSERT_FALSE(line.empty());
  std::string port = line.substr(line.rfind(':') + 1);
  port.pop_back();
  ChildProcess second({kProgram, "--port", port});
  EXPECT_EQ(second.wait(), 1);
  EXPECT_NE(second.errorOutput().find("cannot listen on 127.0.0.1:" + port), std::string::npos);
}

}  // namespace
}  // namespace quillmark::devservice::testing
