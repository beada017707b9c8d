/*
 * Runs the quillmark-devservice program as a child process to check its command line. It prints
 * the URL it listens on, serves requests, exits with 0 on SIGTERM and leaves its state file
 * behind. Bad arguments exit with 2 and a usage text, and a taken port exits with 1. listeningPort
 * reads the port from the printed line, since --port 0 lets the system choose it.
 */
#include "tests/support/child_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <httplib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>

namespace quillmark::devservice {
namespace {

using quillmark::testing::ChildProcess;
using namespace std::chrono_literals;

const std::string kProgram = std::string(QUILLMARK_BIN_DIR) + "/quillmark-devservice";

// The port of the "Listening on" line, once it is printed; 0 without one.
int listeningPort(ChildProcess& service) {
  // Waits for the slash and newline that end the line. The regex then requires that line to start
  // the output, so any earlier output gives 0.
  if (!service.waitForOutput("/\n", 10s)) return 0;
  std::smatch url;
  std::string output = service.output();
  if (!std::regex_search(output, url,
                         std::regex("^Listening on http://127\\.0\\.0\\.1:([0-9]+)/\n"))) {
    return 0;
  }
  return std::stoi(url[1]);
}

TEST(CommandLine, PrintsItsUrlServesAndStopsOnTerm) {
  quillmark::testing::TempDir folder;
  const std::string stateDir = folder.path() + "/state";
  ChildProcess service({kProgram, "--port", "0", "--state", stateDir});
  int port = listeningPort(service);
  ASSERT_GT(port, 0) << service.output() << service.errors();

  httplib::Client client("127.0.0.1", port);
  auto created = client.Post("/control/accounts", R"({"name":"Tavek"})", "application/json");
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 200);
  kill(service.pid(), SIGTERM);
  // SIGTERM must end the program with status 0, and by then state.json must exist in the --state
  // folder.
  EXPECT_EQ(service.waitForExit(10s), 0);
  EXPECT_TRUE(std::filesystem::exists(stateDir + "/state.json"));
}

TEST(CommandLine, BadArgumentsAreRefusedWithTheUsage) {
  // A missing port value, a non-number, a port above 65535, an empty port, a missing state folder
  // and an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {"--port"}, {"--port", "http"}, {"--port", "70000"}, {"--port", ""},
      {"--state"}, {"--verbose"}};
  for (const auto& arguments : cases) {
    std::vector<std::string> command = {kProgram};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess service(command);
    EXPECT_EQ(service.waitForExit(10s), 2) << arguments[0];
    EXPECT_NE(service.errors().find("usage: quillmark-devservice"), std::string::npos);
  }
}

TEST(CommandLine, TakenPortIsAFailure) {
  ChildProcess first({kProgram, "--port", "0"});
  int port = listeningPort(first);
  ASSERT_GT(port, 0);
  // The second program asks for the very port the first one already holds.
  ChildProcess second({kProgram, "--port", std::to_string(port)});
  EXPECT_EQ(second.waitForExit(10s), 1);
  EXPECT_NE(second.errors().find("cannot listen on 127.0.0.1:" + std::to_string(port)),
            std::string::npos);
}

}  // namespace
}  // namespace quillmark::devservice
