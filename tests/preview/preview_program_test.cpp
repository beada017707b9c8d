// quillmark-preview itself: it tells where it serves, serves the interface's
// example screens there, ends on SIGTERM, and refuses a command line it does
// not take.
#include "tests/support/child_process.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

const std::string kProgram = std::string(QUILLMARK_BIN_DIR) + "/quillmark-preview";

TEST(PreviewProgramTest, ServesTheExampleScreensWhereItSaysAndEndsOnSigterm) {
  ChildProcess program({kProgram, "--port", "0"});
  ASSERT_TRUE(program.waitForOutput("/\n", 20s)) << program.errors();
  std::smatch found;
  std::string output = program.output();
  ASSERT_TRUE(std::regex_match(output, found, std::regex(R"(Quillmark example screens: (http://127\.0\.0\.1:\d+)/\n)")))
      << output;

  httplib::Client client(found[1].str());
  httplib::Result page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("<app-root></app-root>"), std::string::npos);
  // The interface's own scenarios: the first line after the page load's id is
  // the render its "ready" asks for, with the picker on the chosen one.
  std::string received;
  client.set_read_timeout(10, 0);
  httplib::Client poster(found[1].str());
  client.Get("/ipc/screens?preview=blocked", [&](const char* data, std::size_t length) {
    received.append(data, length);
    if (received == "{\"session\":\"1\"}\n") poster.Post("/ipc/1", R"({"event":"ready"})", "text/plain");
    return received.find("</app-root>") == std::string::npos;
  });
  EXPECT_NE(received.find(R"(<option value=\"blocked\" selected>blocked</option>)"), std::string::npos)
      << received;

  kill(program.pid(), SIGTERM);
  EXPECT_EQ(program.waitForExit(20s), 0) << program.errors();
}

TEST(PreviewProgramTest, ACommandLineItDoesNotTakeEndsItWithWhyAndHow) {
  ChildProcess program({kProgram, "--port", "http"});
  EXPECT_EQ(program.waitForExit(20s), 2);
  EXPECT_EQ(program.errors(),
            "quillmark-preview: the port must be a number from 0 to 65535, not \"http\"\n"
            "usage: quillmark-preview [--port N]\n");
}

TEST(PreviewProgramTest, APortInUseEndsItWithWhy) {
  ChildProcess first({kProgram, "--port", "0"});
  ASSERT_TRUE(first.waitForOutput("/\n", 20s)) << first.errors();
  std::string port = first.output().substr(first.output().rfind(':') + 1);
  port.pop_back();
  port.pop_back();
  ChildProcess second({kProgram, "--port", port});
  EXPECT_EQ(second.waitForExit(20s), 1);
  EXPECT_TRUE(second.errors().starts_with("quillmark-preview: cannot serve the example screens on port " + port + ": "))
      << second.errors();
}

}  // namespace
}  // namespace quillmark
