/*
 * Checks that parsePageMessage turns the page's posted JSON into Ready, Online, Visible or Action
 * messages, and gives nothing for any other text.
 */
#include "ui/screens/page_message.hpp"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using Kind = PageMessage::Kind;

TEST(PageMessageTest, ReadsWhatThePageRuntimePosts) {
  struct Case {
    const char* text;
    std::optional<PageMessage> message;
  };
  // An event must be one of the three known names. An action needs a non-empty string, and its
  // value must be a string or null, where null means no value. Non-object JSON and plain text are
  // refused.
  const Case cases[] = {
      {R"({"event":"ready"})", PageMessage{.kind = Kind::Ready}},
      {R"({"event":"online"})", PageMessage{.kind = Kind::Online}},
      {R"({"event":"visible"})", PageMessage{.kind = Kind::Visible}},
      {R"({"action":"title-bar:close"})", PageMessage{.kind = Kind::Action, .action = "title-bar:close"}},
      {R"({"action":"a:add","value":"5"})", PageMessage{.kind = Kind::Action, .action = "a:add", .value = "5"}},
      {R"({"action":"a:add","value":null})", PageMessage{.kind = Kind::Action, .action = "a:add"}},
      {R"({"event":"hidden"})", std::nullopt},
      {R"({"action":""})", std::nullopt},
      {R"({"action":3})", std::nullopt},
      {R"({"action":"a","value":5})", std::nullopt},
      {R"({})", std::nullopt},
      {R"("ready")", std::nullopt},
      {"Quillmark is running", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePageMessage(c.text), c.message) << c.text;
}

}  // namespace
}  // namespace quillmark
