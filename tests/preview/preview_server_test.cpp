// The example-screen server over plain HTTP: the page's files with the policy
// of the server's own origin, and a page load that lasts as long as its
// long-lived answer.
#include "tests/preview/running_preview.hpp"
#include "tests/support/host/socket_http.hpp"
#include "ui/text/coding.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using nlohmann::json;
using testing::RunningPreview;

// A client that holds one connection open, as the page's long-lived answer.
class OpenConnection {
 public:
  explicit OpenConnection(const std::string& url) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The receive limit makes recv fail after 10 s of silence, and that is what bounds readUntil.
    timeval limit{10, 0};
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::runtime_error("cannot connect");
    }
  }
  // No copies, since two copies would close the same descriptor.
  OpenConnection(const OpenConnection&) = delete;
  OpenConnection& operator=(const OpenConnection&) = delete;
  ~OpenConnection() { close(); }

  void send(const std::string& bytes) { ASSERT_TRUE(testing::sendAll(socket_, bytes)); }
  // Everything received until it holds `text` (at most 10 s).
  std::string readUntil(const std::string& text) {
    // received_ keeps everything read so far, so a later call searches from the start and returns
    // the whole stream, earlier parts included.
    while (received_.find(text) == std::string::npos) {
      char chunk[4096];
      ssize_t got = ::recv(socket_, chunk, sizeof chunk, 0);
      // got is 0 when the server closes the connection, and negative on an error or when the
      // receive limit runs out.
      if (got <= 0) throw std::runtime_error("the connection ended before \"" + text + "\": " + received_);
      received_.append(chunk, static_cast<std::size_t>(got));
    }
    return received_;
  }
  // Setting socket_ to -1 makes the destructor do nothing after an explicit close.
  void close() {
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
  }

 private:
  int socket_ = -1;
  std::string received_;
};

class PreviewServerTest : public ::testing::Test {
 protected:
  // The maker records each query under the mutex, since queries() reads the same list from the
  // test. It throws invalid_argument for preview=broken, and for any other query it returns an
  // example named first at 0.1.0.
  ExampleScreens examples() {
    return {{"first", "second"}, [this](std::string_view query, std::int64_t) {
              std::lock_guard lock(mutex_);
              queries_.emplace_back(query);
              if (query == "preview=broken") throw std::invalid_argument("no example \"broken\"");
              RecorderExample example;
              example.name = "first";
              example.version = "0.1.0";
              return example;
            }};
  }
  std::vector<std::string> queries() {
    std::lock_guard lock(mutex_);
    return queries_;
  }

  std::mutex mutex_;
  std::vector<std::string> queries_;
  // Declared after mutex_ and queries_, so both exist before the server can call the maker, and
  // before client, which takes the server's origin.
  RunningPreview preview{[this] { return examples(); }};
  httplib::Client client{preview.origin()};
};

TEST_F(PreviewServerTest, ServesThePageWithThePolicyOfItsOwnOriginAndTheInlineScriptsHash) {
  httplib::Result page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html");
  const std::string& html = page->body;
  // The last <script> is the inline one; its body, between the 8 characters of "<script>" and the
  // closing tag, must appear in the policy as a base64 SHA-256 hash.
  std::size_t open = html.rfind("<script>");
  std::size_t close = html.find("</script>", open);
  ASSERT_NE(open, std::string::npos);
  std::string inlineScript = html.substr(open + 8, close - open - 8);
  std::string policy = page->get_header_value("Content-Security-Policy");
  EXPECT_NE(policy.find("'sha256-" + base64Encode(sha256Digest(inlineScript)) + "'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("connect-src ipc: " + preview.origin() + ";"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("quillmark://"), std::string::npos) << policy;

  httplib::Result script = client.Get("/main.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_NE(script->body.find("ipc/screens"), std::string::npos);

  // /ipc with nothing after it gets a 404, just like an unknown file.
  for (const char* missing : {"/nothing.js", "/ipc"}) {
    httplib::Result none = client.Get(missing);
    ASSERT_TRUE(none) << missing;
    EXPECT_EQ(none->status, 404) << missing;
  }
  httplib::Result posted = client.Post("/index.html", "x", "text/plain");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
}

TEST_F(PreviewServerTest, APageLoadLastsAsLongAsItsAnswerAndHearsThePagesMessages) {
  OpenConnection answer(preview.url());
  // A raw request on the held connection; the first line back names session 1, the first page load
  // of this server.
  answer.send("GET /ipc/screens?preview=second HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string head = answer.readUntil("{\"session\":\"1\"}\n");
  EXPECT_NE(head.find("Content-Type: application/x-ndjson"), std::string::npos) << head;
  // The maker receives the query without its "?".
  EXPECT_EQ(queries(), std::vector<std::string>{"preview=second"});
  EXPECT_EQ(preview.openPages(), 1u);

  // The page's ready, posted to its session, is answered at once with 204, and the render then
  // arrives on the held answer.
  httplib::Result ready = client.Post("/ipc/1", R"({"event":"ready"})", "text/plain");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 204);
  // The screens, with the picker of the examples, one line of JSON.
  std::string rendered = answer.readUntil("</app-root>\"}\n");
  EXPECT_NE(rendered.find("{\"render\":\"<app-root>"), std::string::npos) << rendered;
  // Quotes inside the HTML are escaped because the HTML travels as a JSON string.
  EXPECT_NE(rendered.find("<nav class=\\\"previews\\\""), std::string::npos) << rendered;

  // Closing the answer ends the page load, and after that its session id is unknown.
  answer.close();
  EXPECT_TRUE(preview.waitForOpenPages(0));
  httplib::Result late = client.Post("/ipc/1", R"({"event":"ready"})", "text/plain");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 404);
  // A non-number, an empty id and an id never given out all get 404.
  for (const char* path : {"/ipc/x", "/ipc/", "/ipc/2"}) {
    httplib::Result unknown = client.Post(path, R"({"event":"ready"})", "text/plain");
    ASSERT_TRUE(unknown) << path;
    EXPECT_EQ(unknown->status, 404) << path;
  }
}

TEST_F(PreviewServerTest, AnExampleThatCannotBeMadeIsAnsweredWithWhyAndOpensNothing) {
  // The maker's exception message becomes the body of a 500, and no page load stays open.
  httplib::Result broken = client.Get("/ipc/screens?preview=broken");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->status, 500);
  EXPECT_EQ(broken->body, "no example \"broken\"");
  EXPECT_EQ(preview.openPages(), 0u);
}

}  // namespace
}  // namespace quillmark
