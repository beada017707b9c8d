/*
 * Runs HttpService against local httplib servers, with a virtual loop driving the callbacks. Each
 * fetch is first checked by an AccessGuard. It is then answered once on the loop, with either a
 * failure or the final HttpHead, and returns an HttpExchange whose read calls hand over the body
 * one chunk at a time; an empty optional marks the end. The fixture's guard comes from a
 * capability rooted at the server's URL: api/ paths pass and the others tried here are refused.
 * The fixture holds the service in an optional so a test can destroy it or rebuild it with other
 * HttpLimits.
 */
#include "platform/http_service.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <semaphore>
#include <thread>
#include <vector>

#include "tests/support/host/counting_server.hpp"
#include "tests/support/host/dropping_server.hpp"
#include "tests/support/host/endless_body.hpp"
#include "tests/support/host/loopback_server.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/async/error_text.hpp"
#include "ui/text/text_case.hpp"

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackServer;

// Filled by the answer callback. came tells a wait that the callback ran, whether or not failure
// is set.
struct Answer {
  bool came = false;
  std::exception_ptr failure;
  HttpHead head;
};

// chunks counts only the reads that returned bytes. A body-less answer shows zero, and a streamed
// one shows more than one.
struct Body {
  std::string bytes;
  std::size_t chunks = 0;
  std::exception_ptr failure;
};

// What the server saw of one request.
struct Seen {
  std::string method;
  httplib::Headers headers;
  std::string body;
};

// Returns an empty string for a header the server never saw, the same as for an empty value. Tests
// that must tell these apart count the header instead.
std::string seenHeader(const Seen& seen, const std::string& name) {
  auto it = seen.headers.find(name);
  return it == seen.headers.end() ? "" : it->second;
}

// Returns the first header whose name matches exactly, case included, so a repeated header yields
// only its first value.
std::optional<std::string> headerOf(const HttpHead& head, const std::string& name) {
  for (const auto& [key, value] : head.headers) {
    if (key == name) return value;
  }
  return std::nullopt;
}

class HttpServiceTest : public ::testing::Test {
 protected:
  HttpServiceTest() {
    // Counted as each request arrives: a logger runs only after the answer has
    // gone out, when the client may already have looked.
    server.routes().set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
      std::lock_guard lock(mutex);
      ++requests;
      // Returning Unhandled lets routing go on to the real handler after the count.
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }

  std::string api(const std::string& path) const { return server.url("api/" + path); }

  HttpExchange fetch(const std::string& url, const HttpRequest& request, Answer& answer) {
    // The callback only records what it gets. answer is captured by reference, so it must outlive
    // the wait for the callback.
    return http->fetch(url, request, [&answer](std::exception_ptr failure, HttpHead head) {
      answer.came = true;
      answer.failure = failure;
      answer.head = std::move(head);
    });
  }

  void waitFor(const Answer& answer) {
    // Runs the virtual loop until the callback has run, and fails the test if waitUntil gives up
    // first.
    ASSERT_TRUE(testing::waitUntil(loop, [&] { return answer.came; }));
  }

  // Reads one piece of the body and waits for it.
  std::optional<std::string> readOnce(HttpExchange& exchange) {
    bool done = false;
    std::optional<std::string> chunk;
    // A failure fails the test. An empty chunk means the end of the body.
    exchange.read([&](std::exception_ptr failure, std::optional<std::string> bytes) {
      EXPECT_FALSE(failure) << errorText(failure);
      chunk = std::move(bytes);
      done = true;
    });
    EXPECT_TRUE(testing::waitUntil(loop, [&] { return done; }));
    return chunk;
  }

  // Reads the body to its end or to a failure.
  Body readAll(HttpExchange& exchange) {
    Body body;
    bool done = false;
    // Each chunk's callback asks for the next one, so reads are chained one at a time. next and
    // body are captured by reference, and the wait below keeps them alive until the chain stops.
    std::function<void()> next = [&] {
      exchange.read([&](std::exception_ptr failure, std::optional<std::string> chunk) {
        // Both the end of the body and a failure stop the chain. At a clean end, failure is null.
        if (failure || !chunk) {
          body.failure = failure;
          done = true;
          return;
        }
        body.bytes += *chunk;
        ++body.chunks;
        next();
      });
    };
    next();
    EXPECT_TRUE(testing::waitUntil(loop, [&] { return done; }));
    return body;
  }

  int requestCount() {
    std::lock_guard lock(mutex);
    return requests;
  }

  std::mutex mutex;
  int requests = 0;
  LoopbackServer server;
  testing::TempDir temp;
  // Built from server.url(), so server must be constructed first. Members are initialised in
  // declaration order, which also orders guard after capability and folders, and http after loop
  // and guard.
  Capability capability = mainCapability(server.url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  // The optional lets a test destroy the service or emplace one with other limits. Being declared
  // last, it is destroyed before the guard, loop and server it uses.
  std::optional<HttpService> http{std::in_place, loop, guard};
};

TEST_F(HttpServiceTest, SendsTheMethodHeadersAndBodyAsGiven) {
  Seen seen;
  auto record = [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seen = {req.method, req.headers, req.body};
    res.set_content("ok", "text/plain");
  };
  // One recorder serves all three methods and keeps the latest request under the mutex.
  server.routes().Get("/api/echo", record).Post("/api/echo", record).Put("/api/echo", record);
  server.start();

  struct Case {
    HttpRequest request;
    std::string body;
    std::optional<std::string> contentType;
  };
  // A 2 MiB body sent as a POST.
  const std::string big(2 * 1024 * 1024, 'q');
  // A string body with no Content-Type is sent as text/plain;charset=UTF-8. A request without a
  // body gets no Content-Type, and a type the request gives is sent as it is.
  const Case cases[] = {
      {{"GET", {{"X-Client", "Quillmark"}, {"Accept", "text/event-stream"}}, {}}, "", std::nullopt},
      {{"POST", {{"Content-Type", "application/json"}}, std::string(R"({"deviceName":"pc"})")},
       R"({"deviceName":"pc"})",
       "application/json"},
      {{"PUT", {}, std::string("plain words")}, "plain words", "text/plain;charset=UTF-8"},
      {{"POST", {}, {}}, "", std::nullopt},
      // Big enough that libcurl would otherwise wait for "100 Continue" first.
      {{"POST", {{"Content-Type", "application/zip"}}, big}, big, "application/zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.method + " of " + std::to_string(c.body.size()) + " bytes");
    Answer answer;
    HttpExchange exchange = fetch(api("echo"), c.request, answer);
    waitFor(answer);
    ASSERT_FALSE(answer.failure) << errorText(answer.failure);
    EXPECT_EQ(readAll(exchange).bytes, "ok");

    // Held so that the server's thread cannot write seen while it is being read.
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen.method, c.request.method);
    // EXPECT_TRUE rather than EXPECT_EQ keeps a 2 MiB mismatch out of the failure message.
    EXPECT_TRUE(seen.body == c.body);
    // No request carries an Expect header, not even the 2 MiB one.
    EXPECT_EQ(seen.headers.count("Expect"), 0u);
    if (c.contentType) {
      EXPECT_EQ(seenHeader(seen, "Content-Type"), *c.contentType);
    } else {
      EXPECT_EQ(seen.headers.count("Content-Type"), 0u);
    }
    for (const auto& [name, value] : c.request.headers) {
      ASSERT_EQ(seen.headers.count(name), 1u) << name;
      EXPECT_EQ(seen.headers.find(name)->second, value);
    }
    // A POST without a body still states a Content-Length of 0.
    if (c.request.method == "POST" && c.body.empty()) {
      EXPECT_EQ(seenHeader(seen, "Content-Length"), "0");
    }
  }
}

TEST_F(HttpServiceTest, AnyStatusIsAnAnswerWithItsReasonHeadersAndBody) {
  server.routes().Get("/api/teapot", [](const httplib::Request&, httplib::Response& res) {
    res.status = 418;
    res.set_header("X-Quillmark-Test", "yes");
    res.set_content(R"({"error":"short and stout"})", "application/json");
  });
  server.routes().Get("/api/busy", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_content("<html>down</html>", "text/html");
  });
  server.routes().Get("/api/moved", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/api/elsewhere");
  });
  server.routes().Get("/api/elsewhere", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("followed", "text/plain");
  });
  server.start();

  struct Case {
    std::string path;
    int status;
    std::string reason;
    std::string body;
  };
  const Case cases[] = {
      {"teapot", 418, "I'm a teapot", R"({"error":"short and stout"})"},
      {"busy", 503, "Service Unavailable", "<html>down</html>"},
      // Redirects are answers too: the target is never asked.
      {"moved", 302, "Found", ""},
  };
  // The answer callback must run on the thread that runs the loop, which here is the test's own
  // thread.
  const auto loopThread = std::this_thread::get_id();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Answer answer;
    std::thread::id answeredOn;
    HttpExchange exchange =
        http->fetch(api(c.path), {}, [&](std::exception_ptr failure, HttpHead head) {
          answeredOn = std::this_thread::get_id();
          answer = {true, failure, std::move(head)};
        });
    waitFor(answer);
    ASSERT_FALSE(answer.failure) << errorText(answer.failure);
    EXPECT_EQ(answeredOn, loopThread);
    EXPECT_EQ(answer.head.status, c.status);
    EXPECT_EQ(answer.head.reason, c.reason);
    // Every one of these answers, the 302 included, reports a body, even an empty one.
    EXPECT_TRUE(answer.head.hasBody);
    EXPECT_EQ(readAll(exchange).bytes, c.body);
    if (c.path == "teapot") {
      EXPECT_EQ(headerOf(answer.head, "X-Quillmark-Test"), "yes");
    }
  }
  // Three requests for three cases: the redirect target was never requested.
  EXPECT_EQ(requestCount(), 3);
}

TEST_F(HttpServiceTest, AnswersThatNeverCarryABodyEndAtOnce) {
  // Each route only sets the status, so the server sends no content.
  for (int status : {204, 205, 304}) {
    server.routes().Get(
        "/api/status/" + std::to_string(status),
        [status](const httplib::Request&, httplib::Response& res) { res.status = status; });
  }
  server.start();
  for (int status : {204, 205, 304}) {
    SCOPED_TRACE(status);
    Answer answer;
    HttpExchange exchange = fetch(api("status/" + std::to_string(status)), {}, answer);
    waitFor(answer);
    ASSERT_FALSE(answer.failure) << errorText(answer.failure);
    EXPECT_EQ(answer.head.status, status);
    EXPECT_FALSE(answer.head.hasBody);
    Body body = readAll(exchange);
    EXPECT_FALSE(body.failure);
    // Reading ends at once, with no chunk and no failure.
    EXPECT_EQ(body.chunks, 0u);
  }
}

TEST_F(HttpServiceTest, RefusedRequestsFailBeforeAnyConnection) {
  server.routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("served", "text/plain");
  });
  server.start();
  const std::string otherHost = "http://127.0.0.2:" + server.url().substr(17);
  struct Case {
    std::string url;
    HttpRequest request;
    std::string message;
  };
  // The refused requests are: the bare root, a path outside api/, a path that climbs out of api/
  // with .., another host, header values holding CRLF or NUL, a header name with a space, and a
  // method with a space.
  const Case cases[] = {
      {server.url(), {}, "forbidden url: " + server.url()},
      {server.url("other/api/me"), {}, "forbidden url: " + server.url("other/api/me")},
      {server.url("api/../admin"), {}, "forbidden url: " + server.url("api/../admin")},
      {otherHost + "api/me", {}, "forbidden url: " + otherHost + "api/me"},
      {api("me"),
       {"GET", {{"Authorization", "Bearer s3cret\r\nX-Injected: 1"}}, {}},
       "invalid HTTP header: Authorization"},
      {api("me"), {"GET", {{"X-Nul", std::string("a\0b", 3)}}, {}}, "invalid HTTP header: X-Nul"},
      {api("me"), {"GET", {{"Bad Name", "x"}}, {}}, "invalid HTTP header: Bad Name"},
      {api("me"), {"GE T", {}, {}}, "invalid HTTP method: GE T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    Answer answer;
    HttpExchange exchange = fetch(c.url, c.request, answer);
    waitFor(answer);
    EXPECT_EQ(errorText(answer.failure), c.message);
  }
  // No case reached the server, so each one was refused before any connection was made.
  EXPECT_EQ(requestCount(), 0);
}

TEST_F(HttpServiceTest, NoAnswerWhenNothingListens) {
  // The server stops before the fetch, so nothing listens on its port.
  server.stop();
  Answer answer;
  HttpExchange exchange = fetch(api("me"), {}, answer);
  waitFor(answer);
  ASSERT_TRUE(answer.failure);
  EXPECT_NE(errorText(answer.failure), "");
  // A failed fetch leaves the head at its default status of 0.
  EXPECT_EQ(answer.head.status, 0);
}

// libcurl on its own sends a request again on a fresh connection when a reused
// one closes before any answer; the service may have acted on the first copy.
TEST_F(HttpServiceTest, ARequestWhoseReusedConnectionDropsIsSentOnceAndGetsNoAnswer) {
  struct Case {
    std::string name;
    HttpRequest request;
  };
  const Case cases[] = {
      {"GET", {"GET", {}, {}}},
      {"POST JSON",
       {"POST", {{"Content-Type", "application/json"}}, std::string(R"({"deviceCode":"d1"})")}},
      {"PUT JSON",
       {"PUT", {{"Content-Type", "application/json"}}, std::string(R"({"tester":true})")}},
      {"POST form",
       {"POST", {}, MultipartForm{{"file", "Quillmark = {}", "Quillmark.lua", "text/plain"}}}},
  };
  for (const auto& [name, request] : cases) {
    SCOPED_TRACE(name);
    // Judging by the checks below, this server answers the first request and closes the kept-alive
    // connection when the second arrives on it.
    testing::DroppingServer dropping(2);
    // A guard and service of their own, rooted at the dropping server's URL. Each case starts with
    // a fresh service.
    Capability reach = mainCapability(dropping.url(), "https://chat.example/invite");
    AccessGuard reachGuard{reach, folders};
    HttpService service{loop, reachGuard};
    std::vector<Answer> answers(2);
    std::vector<HttpExchange> exchanges;
    // The requests run one after another. The second is sent only after the first's body has been
    // read, so it can go out on the same connection.
    for (Answer& answer : answers) {
      exchanges.push_back(service.fetch(dropping.url("api/call"), request,
                                        [&answer](std::exception_ptr failure, HttpHead head) {
                                          answer = {true, failure, std::move(head)};
                                        }));
      waitFor(answer);
      if (&answer == &answers[0]) {
        ASSERT_FALSE(answer.failure) << errorText(answer.failure);
        EXPECT_EQ(readAll(exchanges.back()).bytes, R"({"answer":1})");
      }
    }
    // The second request must fail with this message, not get an answer from a resent copy.
    EXPECT_EQ(errorText(answers[1].failure), "the connection broke off before an answer came")
        << "answered " << answers[1].head.status;

    std::vector<testing::DroppingServer::Received> received = dropping.received();
    // Only two requests arrived, so the dropped one was not sent a second time.
    EXPECT_EQ(received.size(), 2u);
    ASSERT_GE(received.size(), 2u);
    // The dropped request came on the kept-alive connection: reuse stays.
    EXPECT_EQ(received[1].connection, received[0].connection);
    EXPECT_EQ(received[1].method, request.method);
  }
}

TEST_F(HttpServiceTest, TheBodyComesChunkByChunkAsItIsSent) {
  // The semaphore starts at 0, so the provider blocks after "first" until the test releases it. If
  // it waits 10 s without a release, it returns false and sends nothing more.
  std::binary_semaphore more{0};
  server.routes().Get("/api/stream", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream",
                                     [&](std::size_t, httplib::DataSink& sink) {
                                       sink.write("first", 5);
                                       if (!more.try_acquire_for(10s)) return false;
                                       sink.write("second", 6);
                                       sink.done();
                                       return true;
                                     });
  });
  server.start();

  Answer answer;
  HttpExchange exchange = fetch(api("stream"), {}, answer);
  waitFor(answer);
  ASSERT_FALSE(answer.failure) << errorText(answer.failure);
  EXPECT_EQ(headerOf(answer.head, "Content-Type"), "text/event-stream");
  // The server holds back the rest until this chunk has been read.
  EXPECT_EQ(readOnce(exchange), "first");
  more.release();
  EXPECT_EQ(readOnce(exchange), "second");
  // Once the end has been reached, every further read returns the empty end again.
  EXPECT_EQ(readOnce(exchange), std::nullopt);
  EXPECT_EQ(readOnce(exchange), std::nullopt);
}

TEST_F(HttpServiceTest, AConnectionThatDropsMidBodyFailsTheRead) {
  server.routes().Get("/api/sized", [](const httplib::Request&, httplib::Response& res) {
    // The answer declares 1000 bytes of content.
    res.set_content_provider(1000, "application/zip",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write(std::string(400, 'z').data(), 400);
                               return false;  // the connection goes, 600 bytes short
                             });
  });
  server.routes().Get("/api/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [](std::size_t, httplib::DataSink& sink) {
      sink.write("data: 1\n\n", 9);
      return false;  // no last chunk
    });
  });
  server.start();
  // Bytes expected before the failure: 400 of the declared 1000 for the sized answer, and the
  // single 9-byte chunk for the chunked one.
  for (const auto& [path, received] : {std::pair{"sized", 400u}, std::pair{"chunked", 9u}}) {
    SCOPED_TRACE(path);
    Answer answer;
    HttpExchange exchange = fetch(api(path), {}, answer);
    waitFor(answer);
    ASSERT_FALSE(answer.failure) << errorText(answer.failure);
    EXPECT_EQ(answer.head.status, 200);
    Body body = readAll(exchange);
    EXPECT_EQ(body.bytes.size(), received);
    ASSERT_TRUE(body.failure);
    EXPECT_NE(errorText(body.failure), "");
  }
}

TEST_F(HttpServiceTest, EndingAnExchangeStopsItsTransferAndItsHandlers) {
  testing::EndlessBody endless(server, "/api/endless");
  server.start();
  // The two ways to end an exchange: cancelling it while it lives, and destroying it.
  const std::function<void(std::optional<HttpExchange>&)> ways[] = {
      [](std::optional<HttpExchange>& exchange) { exchange->cancel(); },
      [](std::optional<HttpExchange>& exchange) { exchange.reset(); },
  };
  int way = 0;
  for (const auto& end : ways) {
    SCOPED_TRACE(way++);
    Answer answer;
    std::optional<HttpExchange> exchange = fetch(api("endless"), {}, answer);
    waitFor(answer);
    ASSERT_FALSE(answer.failure) << errorText(answer.failure);
    EXPECT_EQ(readOnce(*exchange), "first");

    bool readAnswered = false;
    // A read left pending when the exchange ends must never be answered.
    exchange->read([&](std::exception_ptr, std::optional<std::string>) { readAnswered = true; });
    end(exchange);
    // The endless server sends more, and the test expects it to find the client gone.
    endless.goOn();
    EXPECT_TRUE(endless.clientWentAway());
    // Whatever was posted before the end runs now, and calls nothing.
    loop.runReady();
    EXPECT_FALSE(readAnswered);
  }
}

TEST_F(HttpServiceTest, DestroyingTheServiceFailsTheRequestsAndReadsWaitingOnIt) {
  // Shared with the handler, which may still be waking on the server's thread when
  // the test has returned.
  auto answer = std::make_shared<std::binary_semaphore>(0);
  // The handler holds its answer for up to 10 s, so the slow request is still unanswered when the
  // service is destroyed.
  server.routes().Get("/api/slow", [answer](const httplib::Request&, httplib::Response& res) {
    answer->try_acquire_for(10s);
    res.set_content("late", "text/plain");
  });
  testing::EndlessBody endless(server, "/api/endless");
  server.start();
  Answer streamAnswer;
  HttpExchange stream = fetch(api("endless"), {}, streamAnswer);
  waitFor(streamAnswer);
  EXPECT_EQ(readOnce(stream), "first");
  Answer slowAnswer;
  HttpExchange slow = fetch(api("slow"), {}, slowAnswer);
  std::exception_ptr readFailure;
  // This read is pending on the stream when the service goes.
  stream.read([&](std::exception_ptr failure, std::optional<std::string>) { readFailure = failure; });

  // Both pending callbacks are checked right after reset, without the loop running. Destroying the
  // service answers them itself, before reset returns.
  http.reset();
  EXPECT_EQ(errorText(slowAnswer.failure), "the HTTP client has stopped");
  EXPECT_EQ(errorText(readFailure), "the HTTP client has stopped");
  // A read after the service went fails the same way, on the loop.
  readFailure = nullptr;
  // A read made after the service is gone is answered only when the loop runs.
  stream.read([&](std::exception_ptr failure, std::optional<std::string>) { readFailure = failure; });
  loop.runReady();
  EXPECT_EQ(errorText(readFailure), "the HTTP client has stopped");
  endless.goOn();
  EXPECT_TRUE(endless.clientWentAway());
  // Releases the slow handler so its thread can finish.
  answer->release();
}

TEST_F(HttpServiceTest, AMultipartFormArrivesPartByPartInItsOrder) {
  struct Part {
    std::string name, filename, contentType, content;
  };
  std::vector<Part> parts;
  std::string contentType;
  server.routes().Post("/api/uploads", [&](const httplib::Request& req, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
    std::lock_guard lock(mutex);
    contentType = req.get_header_value("Content-Type");
    // The first callback opens a new part from its header, and the second appends data to the most
    // recent part.
    reader(
        [&](const httplib::MultipartFormData& header) {
          parts.push_back({header.name, header.filename, header.content_type, ""});
          return true;
        },
        [&](const char* data, std::size_t length) {
          parts.back().content.append(data, length);
          return true;
        });
    res.set_content(R"({"id":"u1"})", "application/json");
  });
  server.start();

  // Content with line breaks, a boundary look-alike and a NUL goes unchanged.
  const std::string content = std::string("Quillmark = {\r\n--\r\n--x\r\n\0}\n", 25);
  // The explicit length of 25 keeps the NUL, which is the last byte kept. Parts without a filename
  // or type reach the server with both empty, and an empty value is still sent as a part of its
  // own.
  HttpRequest request{"POST",
                      {},
                      MultipartForm{
                          {"file", content, "Quillmark.lua", "text/plain"},
                          {"kind", "character", std::nullopt, std::nullopt},
                          {"session", "", std::nullopt, std::nullopt},
                          {"character", "Zo\xC3\xAB of Argent Dawn", std::nullopt, std::nullopt},
                          {"format", "delta/1", std::nullopt, std::nullopt},
                      }};
  Answer answer;
  HttpExchange exchange = fetch(api("uploads"), request, answer);
  waitFor(answer);
  ASSERT_FALSE(answer.failure) << errorText(answer.failure);
  EXPECT_EQ(answer.head.status, 200);

  std::lock_guard lock(mutex);
  // The form's type carries the boundary that the sender chose.
  EXPECT_TRUE(contentType.starts_with("multipart/form-data; boundary=")) << contentType;
  ASSERT_EQ(parts.size(), 5u);
  const Part expected[] = {
      {"file", "Quillmark.lua", "text/plain", content},
      {"kind", "", "", "character"},
      {"session", "", "", ""},
      {"character", "", "", "Zo\xC3\xAB of Argent Dawn"},
      {"format", "", "", "delta/1"},
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(parts[i].name, expected[i].name);
    EXPECT_EQ(parts[i].filename, expected[i].filename);
    EXPECT_EQ(parts[i].contentType, expected[i].contentType);
    EXPECT_EQ(parts[i].content, expected[i].content);
  }
}

TEST_F(HttpServiceTest, ALargeBodyArrivesWhole) {
  std::string release;
  std::mt19937_64 random(7);
  // Random words from a fixed seed are appended until the data reaches 9 MiB. The data is then the
  // same on every run and has no regular pattern that could hide misplaced pieces.
  while (release.size() < 9 * 1024 * 1024) {
    std::uint64_t word = random();
    release.append(reinterpret_cast<const char*>(&word), sizeof word);
  }
  server.routes().Get("/api/release.zip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(release, "application/zip");
  });
  server.start();
  Answer answer;
  HttpExchange exchange = fetch(api("release.zip"), {}, answer);
  waitFor(answer);
  ASSERT_FALSE(answer.failure) << errorText(answer.failure);
  EXPECT_EQ(headerOf(answer.head, "Content-Length"), std::to_string(release.size()));
  Body body = readAll(exchange);
  EXPECT_FALSE(body.failure);
  // More than one chunk shows that the body is handed over in pieces rather than all at once.
  EXPECT_GT(body.chunks, 1u);
  // EXPECT_TRUE keeps a 9 MiB dump out of the failure message.
  EXPECT_TRUE(body.bytes == release);
}

// The failure of an exchange: of its answer, or of reading its body to the end.
std::exception_ptr failureWhileServed(const Answer& answer, const Body& body) {
  // The answer's failure comes first. A body failure counts only after a clean answer.
  return answer.failure ? answer.failure : body.failure;
}

// A peer that goes quiet, before its answer or half way through its body, fails
// the request once nothing came for the silence limit.
TEST_F(HttpServiceTest, APeerThatGoesQuietFailsTheRequest) {
  // Released at the end, so that the server's threads can finish.
  auto quiet = std::make_shared<std::counting_semaphore<2>>(0);
  // Both handlers block on quiet. The release of 2 at the end frees one wait for each.
  server.routes().Get("/api/me", [quiet](const httplib::Request&, httplib::Response& res) {
    quiet->try_acquire_for(30s);  // takes the request and says nothing
    res.set_content("{}", "application/json");
  });
  server.routes().Get("/api/cursor", [quiet](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1000, "application/json",
                             [quiet](std::size_t, std::size_t, httplib::DataSink& sink) {
                               sink.write("{", 1);  // one byte: the quiet starts at once
                               quiet->try_acquire_for(30s);
                               return false;
                             });
  });
  server.start();
  // Rebuilt with a 2 s silence limit, while the other members keep their default values.
  http.emplace(loop, guard, HttpLimits{.silenceSeconds = 2});

  Answer silent;
  HttpExchange unanswered = fetch(api("me"), {}, silent);
  waitFor(silent);
  EXPECT_NE(errorText(silent.failure).find("too slow"), std::string::npos)
      << errorText(silent.failure);

  Answer halfWay;
  HttpExchange broken = fetch(api("cursor"), {}, halfWay);
  waitFor(halfWay);
  ASSERT_FALSE(halfWay.failure) << errorText(halfWay.failure);
  Body body = readAll(broken);
  // The single byte came before the silence, so the failure arrives on the body read, not on the
  // answer.
  EXPECT_EQ(body.bytes, "{");
  EXPECT_NE(errorText(body.failure).find("too slow"), std::string::npos)
      << errorText(body.failure);
  quiet->release(2);
}

// An answer that keeps coming, a byte at a time: a bounded request ends at its
// whole limit, a stream reads on.
TEST_F(HttpServiceTest, ABoundedRequestEndsAtItsWholeLimitWhileAStreamReadsOn) {
  server.routes().Get("/api/drip", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream",
                                     [](std::size_t offset, httplib::DataSink& sink) {
                                       // Twenty one-byte chunks, 50 ms apart, take about 1000 ms,
                                       // well over the 300 ms whole limit.
                                       if (offset >= 20) {
                                         sink.done();
                                         return true;
                                       }
                                       std::this_thread::sleep_for(50ms);
                                       return sink.write(":", 1);
                                     });
  });
  server.start();
  http.emplace(loop, guard, HttpLimits{.wholeMs = 300});
  for (bool bounded : {true, false}) {
    SCOPED_TRACE(bounded ? "bounded" : "a stream");
    HttpRequest request;
    request.bounded = bounded;
    Answer answer;
    HttpExchange exchange = fetch(api("drip"), request, answer);
    waitFor(answer);
    // A bounded request may fail at its answer or during its body, depending on when the 300 ms
    // run out, so both failures are merged.
    Body body = answer.failure ? Body{} : readAll(exchange);
    std::exception_ptr failure = failureWhileServed(answer, body);
    if (bounded) {
      EXPECT_NE(errorText(failure).find("timed out"), std::string::npos) << errorText(failure);
    } else {
      EXPECT_FALSE(failure) << errorText(failure);
      EXPECT_EQ(body.bytes, std::string(20, ':'));
    }
  }
}

// A burst of requests to one host shares a few connections: those beyond the
// cap wait for one, and every request gets its own answer.
TEST_F(HttpServiceTest, ABurstOfRequestsToOneHostWaitsForAFewConnections) {
  // Judging by the checks below, this server answers each request with its path and records the
  // most connections open at once.
  testing::CountingServer counting(50ms);
  Capability reach = mainCapability(counting.url(), "https://chat.example/invite");
  AccessGuard reachGuard{reach, folders};
  HttpService service{loop, reachGuard};
  std::vector<Answer> answers(40);
  std::vector<HttpExchange> exchanges;
  // All 40 fetches are made before the loop runs, so they all want connections at the same time.
  for (std::size_t i = 0; i < answers.size(); ++i) {
    exchanges.push_back(service.fetch(
        counting.url("api/" + std::to_string(i)), {},
        [&answer = answers[i]](std::exception_ptr failure, HttpHead head) {
          answer = {true, failure, std::move(head)};
        }));
  }
  ASSERT_TRUE(testing::waitUntil(
      loop, [&] { return std::ranges::all_of(answers, &Answer::came); }, 60s));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(answers[i].failure) << errorText(answers[i].failure);
    EXPECT_EQ(answers[i].head.status, 200);
    EXPECT_EQ(readAll(exchanges[i]).bytes, "/api/" + std::to_string(i));
  }
  // kConnectionsPerHost is the cap that the burst must never exceed.
  EXPECT_LE(counting.mostOpenAtOnce(), HttpService::kConnectionsPerHost);
}

// A listener whose queue is full: the system drops the next connection's first
// packet, as it does for a host that has gone away.
TEST_F(HttpServiceTest, APeerThatNeverTakesTheConnectionFailsAtTheConnectLimit) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Port 0 in the zeroed address lets bind pick a free port, and getsockname reads it back.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The filler connects but is never accepted, and takes the only place in the queue.
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), size), 0);

  const std::string root = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  Capability reach = mainCapability(root, "https://chat.example/invite");
  AccessGuard reachGuard{reach, folders};
  // The connect limit is 200 ms.
  HttpService service{loop, reachGuard, HttpLimits{.connectMs = 200}};
  Answer answer;
  HttpExchange exchange =
      service.fetch(root + "api/me", {}, [&answer](std::exception_ptr failure, HttpHead head) {
        answer = {true, failure, std::move(head)};
      });
  // The answer is a failure, since no connection was ever accepted.
  waitFor(answer);
  // libcurl words it "Connection timeout after 200 ms" or "... Timeout was reached".
  EXPECT_NE(toLowerText(errorText(answer.failure)).find("timeout"), std::string::npos)
      << errorText(answer.failure);
  ::close(filler);
  ::close(listener);
}

// Builds its own server, guard, loop and service, because the server needs its certificate and key
// when it is constructed.
TEST(HttpServiceTls, AnUntrustedCertificateGivesNoAnswer) {
  const std::string tls = std::string(QUILLMARK_SOURCE_DIR) + "/tests/platform/tls/";
  LoopbackServer server(tls + "loopback.crt", tls + "loopback.key");
  bool served = false;
  server.routes().Get(".*", [&](const httplib::Request&, httplib::Response&) { served = true; });
  server.start();
  testing::TempDir temp;
  Capability capability = mainCapability(server.url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  HttpService http{loop, guard};

  Answer answer;
  HttpExchange exchange =
      http.fetch(server.url("api/me"), {}, [&](std::exception_ptr failure, HttpHead) {
        answer.came = true;
        answer.failure = failure;
      });
  ASSERT_TRUE(testing::waitUntil(loop, [&] { return answer.came; }));
  ASSERT_TRUE(answer.failure);
  EXPECT_NE(errorText(answer.failure).find("certificate"), std::string::npos)
      << errorText(answer.failure);
  server.stop();
  // The handshake failed, so no handler ran.
  EXPECT_FALSE(served);
}

}  // namespace
}  // namespace quillmark
