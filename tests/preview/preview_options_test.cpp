/*
 * Checks previewPort, which turns the program's argument list into a port: --port N or --port=N
 * from 0 to 65535, or 4200 when no argument is given, and otherwise an std::invalid_argument whose
 * message says what is wrong. Both tests run a table of cases in a loop, and each failure message
 * names the arguments that caused it.
 */
#include "preview/preview_options.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

TEST(PreviewOptions, ThePortComesFromTheCommandLineOrIsTheDefault) {
  struct Case {
    std::vector<std::string> arguments;
    unsigned port;
  };
  // Both spellings, and both ends of the range.
  for (const Case& each : std::vector<Case>{{{}, 4200},
                                            {{"--port", "0"}, 0},
                                            {{"--port=8080"}, 8080},
                                            {{"--port", "65535"}, 65535}}) {
    EXPECT_EQ(previewPort(each.arguments), each.port) << ::testing::PrintToString(each.arguments);
  }
}

TEST(PreviewOptions, AnythingElseIsRefusedWithWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // A bare --port lacks a value, while --port= has an empty value and is judged as a number;
  // --portal shows that a longer name is not read as --port.
  for (const Case& each : std::vector<Case>{
           {{"--port"}, "--port needs a value"},
           {{"--port", "65536"}, "the port must be a number from 0 to 65535, not \"65536\""},
           {{"--port=-1"}, "the port must be a number from 0 to 65535, not \"-1\""},
           {{"--port="}, "the port must be a number from 0 to 65535, not \"\""},
           {{"--port", "80x"}, "the port must be a number from 0 to 65535, not \"80x\""},
           {{"--port", "1", "--port", "2"}, "--port is given twice"},
           {{"--portal"}, "unknown argument \"--portal\""},
           {{"--minimized"}, "unknown argument \"--minimized\""},
       }) {
    try {
      previewPort(each.arguments);
      // ADD_FAILURE rather than FAIL, so the loop goes on to the next case.
      ADD_FAILURE() << "taken: " << ::testing::PrintToString(each.arguments);
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), each.error);
    }
  }
}

}  // namespace
}  // namespace quillmark
