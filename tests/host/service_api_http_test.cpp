// The service client over the real transport: the fetch port, the HTTP service
// and a loopback server that plays the recordings service per case.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <random>
#include <semaphore>

#include "host/host_fetch.hpp"
#include "tests/support/host/dropping_server.hpp"
#include "tests/support/host/loopback_server.hpp"
#include "tests/support/host/real_waits.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/async/error_text.hpp"
#include "ui/service/errors.hpp"
#include "ui/service/service_api.hpp"

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::waitForTask;

// Token every client in this file hands out; tests check it arrives as a Bearer header and that no
// error text contains it.
constexpr const char* kToken = "s3cret-token";

// Fixture pairing a loopback server, which records each request's headers, with a ServiceApi over
// the real HttpService on a virtual loop. The server answers on its own threads, so every read of
// seen takes the mutex.
class ServiceApiOverHttpTest : public ::testing::Test {
 protected:
  ServiceApiOverHttpTest() {
    // Recorded as each request arrives: a logger runs only after the answer has
    // gone out, when the client may already have looked.
    server.routes().set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex);
      seen.push_back(req.headers);
      // Unhandled lets the request go on to the routes each test sets.
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }

  // Runs the task to its end on the virtual loop and returns the exception it failed with, or null
  // when it succeeded, so a case can inspect the failure with errorText.
  template <typename T>
  std::exception_ptr failureOf(Task<T> task) {
    try {
      waitForTask(loop, std::move(task));
    } catch (...) {
      return std::current_exception();
    }
    return nullptr;
  }

  // A header of the last request the server saw; empty when it had none.
  std::string lastHeader(const std::string& name) {
    std::lock_guard lock(mutex);
    // A sentinel, so a test can tell no request from a request without the header.
    if (seen.empty()) return "(no request)";
    auto it = seen.back().find(name);
    return it == seen.back().end() ? "" : it->second;
  }

  std::size_t requestCount() {
    std::lock_guard lock(mutex);
    return seen.size();
  }

  std::mutex mutex;
  std::vector<httplib::Headers> seen;
  testing::LoopbackServer server;
  testing::TempDir temp;
  // Built from the server's URL, so server must be declared before it.
  Capability capability = mainCapability(server.url(), "https://chat.example/invite");
  PersistedScope folders{temp.path() + "/granted-folders.json"};
  AccessGuard guard{capability, folders};
  testing::VirtualLoop loop;
  HttpService http{loop, guard};
  // The client info here is what the upload test expects to find in the X-Quillmark headers.
  ServiceApi api{server.url(), hostFetch(http),
                 [] { return readyTask(std::optional<std::string>(kToken)); },
                 [] {
                   return ClientInfo{"0.1.10 (dev)", "1.4.2", "linux"};
                 }};
};

TEST_F(ServiceApiOverHttpTest, ASeveralMiBDownloadReportsProgressFromZeroToItsTotal) {
  std::string release;
  // A fixed seed keeps the payload the same on every run. Whole 8-byte words are appended until
  // the size reaches 6 MiB + 123, so the body ends at 6,291,456 + 128 = 6,291,584 bytes.
  std::mt19937_64 random(11);
  while (release.size() < 6 * 1024 * 1024 + 123) {
    std::uint64_t word = random();
    release.append(reinterpret_cast<const char*>(&word), sizeof word);
  }
  server.routes().Get("/api/files/Quillmark-1.4.2.zip",
                      [&](const httplib::Request&, httplib::Response& res) {
                        res.set_content(release, "application/zip");
                      });
  server.start();

  using Report = std::pair<std::int64_t, std::optional<std::int64_t>>;
  std::vector<Report> reports;
  std::string bytes =
      waitForTask(loop, api.download("api/files/Quillmark-1.4.2.zip",
                                     [&](std::int64_t received, std::optional<std::int64_t> total) {
                                       reports.emplace_back(received, total);
                                     }));
  const auto size = static_cast<std::int64_t>(release.size());
  EXPECT_TRUE(bytes == release);
  // More than two reports, so at least one lies strictly between the zero report and the full one.
  ASSERT_GT(reports.size(), 2u);
  EXPECT_EQ(reports.front(), (Report{0, size}));
  EXPECT_EQ(reports.back(), (Report{size, size}));
  // Each later report must grow strictly and keep the total known.
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_GT(reports[i].first, reports[i - 1].first);
    EXPECT_EQ(reports[i].second, size);
  }
  // The release comes without the token.
  EXPECT_EQ(lastHeader("Authorization"), "");
  // The download still asks for JSON, even for a zip body.
  EXPECT_EQ(lastHeader("Accept"), "application/json");
}

TEST_F(ServiceApiOverHttpTest, AnUploadArrivesAsAMultipartFormInItsOrder) {
  struct Part {
    std::string name, filename, contentType, content;
    bool operator==(const Part&) const = default;
  };
  std::vector<Part> parts;
  server.routes().Post("/api/uploads", [&](const httplib::Request&, httplib::Response& res,
                                           const httplib::ContentReader& reader) {
    std::lock_guard lock(mutex);
    // The reader calls the first callback for each part's header and the second for its data,
    // perhaps more than once, so data is appended to the newest part.
    reader(
        [&](const httplib::MultipartFormData& header) {
          parts.push_back({header.name, header.filename, header.content_type, ""});
          return true;
        },
        [&](const char* data, std::size_t length) {
          parts.back().content.append(data, length);
          return true;
        });
    res.set_content(R"({"id":"u1","duplicate":false,"formatAccepted":true})", "application/json");
  });
  server.start();

  // The length 31 stops at the closing brace, leaving out the literal's trailing NUL; the CR LF
  // stays inside, so the file part must arrive byte for byte.
  const std::string delta = std::string("{\"format\":\"delta/1\",\r\n\"ops\":[]}\0", 31);
  // session has no value and addonVersion is empty: the expected parts drop session but keep
  // addonVersion as an empty part.
  UploadFields fields{{"kind", "character"},
                      {"sha256", "9f86d0"},
                      {"writtenAt", "2026-01-01T10:00:00.000Z"},
                      {"session", std::nullopt},
                      {"clientVersion", "0.1.10"},
                      {"addonVersion", ""},
                      {"accountKey", "ab12"},
                      {"character", "Zo\xC3\xAB"},
                      {"format", "delta/1"}};
  json answer = waitForTask(loop, api.upload(fields, delta, "Quillmark.delta.json"));
  EXPECT_EQ(answer["formatAccepted"], true);

  std::lock_guard lock(mutex);
  // The file part comes first, then each field in the order given.
  const std::vector<Part> expected = {
      {"file", "Quillmark.delta.json", "text/plain", delta},
      {"kind", "", "", "character"},
      {"sha256", "", "", "9f86d0"},
      {"writtenAt", "", "", "2026-01-01T10:00:00.000Z"},
      {"clientVersion", "", "", "0.1.10"},
      {"addonVersion", "", "", ""},
      {"accountKey", "", "", "ab12"},
      {"character", "", "", "Zo\xC3\xAB"},
      {"format", "", "", "delta/1"},
  };
  EXPECT_EQ(parts, expected);
  const httplib::Headers& headers = seen.back();
  EXPECT_EQ(headers.find("Authorization")->second, std::string("Bearer ") + kToken);
  EXPECT_EQ(headers.find("X-Client")->second, "Quillmark");
  // The dev client version arrives as "0.1.10dev" in this header.
  EXPECT_EQ(headers.find("X-Quillmark-App")->second, "0.1.10dev");
  EXPECT_EQ(headers.find("X-Quillmark-Addon")->second, "1.4.2");
  EXPECT_EQ(headers.find("X-Quillmark-Platform")->second, "linux");
}

TEST_F(ServiceApiOverHttpTest, FailedAnswersCarryTheServersStatusLineOrError) {
  // Registers a GET answering with the given status; an empty body sets no content at all.
  auto answer = [this](const std::string& path, int status, std::string body, std::string type) {
    server.routes().Get(path, [=](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      if (!body.empty()) res.set_content(body, type.c_str());
    });
  };
  answer("/api/busy", 503, "<html><h1>Down for maintenance</h1></html>", "text/html");
  answer("/api/slow-down", 429, "", "");
  answer("/api/waiting", 403, R"({"error":"Waiting for approval by the admin"})",
         "application/json");
  answer("/api/gone", 403, "[\"not an object\"]", "application/json");
  answer("/api/off", 409, R"({"error":"Tester is off: recordings are not sent"})",
         "application/json");
  server.start();

  struct Case {
    std::string path;
    int status;
    std::string message;
    std::optional<std::string> standing;
  };
  // With no JSON error body the message is the status line; a JSON object with an error field
  // gives that text. A 403 carries a standing: pending with an error text, blocked when the body
  // is not an object.
  const Case cases[] = {
      {"api/busy", 503, "503 Service Unavailable", std::nullopt},
      {"api/slow-down", 429, "429 Too Many Requests", std::nullopt},
      {"api/waiting", 403, "Waiting for approval by the admin", "pending"},
      {"api/gone", 403, "403 Forbidden", "blocked"},
      {"api/off", 409, "Tester is off: recordings are not sent", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      waitForTask(loop, api.json(c.path, FetchRequest()));
      // Reached only if the call returned, which every case here must not do.
      ADD_FAILURE() << "no failure";
    } catch (const ApiError& error) {
      EXPECT_EQ(error.status(), c.status);
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.standing(), c.standing);
    }
  }
}

TEST_F(ServiceApiOverHttpTest, ABodyThatIsNotJsonFailsWithTheParsersError) {
  server.routes().Get("/api/me", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>captive portal</html>", "text/html");
  });
  server.start();
  // An HTML body fails in the JSON parser itself, not as an ApiError.
  EXPECT_THROW(waitForTask(loop, api.me()), json::parse_error);
}

TEST_F(ServiceApiOverHttpTest, AnEventStreamArrivesAsItIsSent) {
  const std::string first = "id: 42\nevent: release\ndata: {}\n\n";
  const std::string second = ": keep-alive\n\n";
  // Holds the second chunk back until the test has read the first.
  std::binary_semaphore more{0};
  httplib::Headers asked;
  server.routes().Get("/api/events/app", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      asked = req.headers;
    }
    res.set_chunked_content_provider("text/event-stream",
                                     [&](std::size_t, httplib::DataSink& sink) {
                                       sink.write(first.data(), first.size());
                                       // Waits at most 10 s for the release; returning false ends
                                       // the answer.
                                       if (!more.try_acquire_for(10s)) return false;
                                       sink.write(second.data(), second.size());
                                       sink.done();
                                       return true;
                                     });
  });
  server.start();

  CancelSource stop;
  // The last id seen, 41, must go out as Last-Event-ID.
  FetchAnswer stream = waitForTask(loop, api.appEvents(stop.token(), "41"));
  EXPECT_EQ(stream.headers.get("content-type"), "text/event-stream");
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked.find("Last-Event-ID")->second, "41");
    EXPECT_EQ(asked.find("Accept")->second, "text/event-stream");
    EXPECT_EQ(asked.find("Authorization")->second, std::string("Bearer ") + kToken);
  }
  // The server holds the rest back until the first event has been read.
  EXPECT_EQ(waitForTask(loop, stream.nextChunk()), first);
  more.release();
  EXPECT_EQ(waitForTask(loop, stream.nextChunk()), second);
  // After sink.done() the stream yields no value, marking its end.
  EXPECT_EQ(waitForTask(loop, stream.nextChunk()), std::nullopt);
}

TEST_F(ServiceApiOverHttpTest, NoWholeAnswerIsANetworkErrorThatNeverShowsTheToken) {
  server.routes().Get("/api/me", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(200, "application/json",
                             [](std::size_t, std::size_t, httplib::DataSink& sink) {
                               // 18 bytes is exactly the partial object; returning false breaks
                               // the body off.
                               sink.write(R"({"id":"u1","name":)", 18);
                               return false;  // the connection drops mid-body
                             });
  });
  server.start();
  // A URL on the same server but outside the api path.
  const std::string outside = server.url("files/Quillmark-1.4.2.zip");
  struct Case {
    const char* what;
    std::function<Task<void>()> call;
    std::string message;  // empty: any
  };
  const Case cases[] = {
      {"a body that breaks off", [this]() -> Task<void> { co_await api.me(); }, ""},
      {"a release outside the granted path",
       [this, outside]() -> Task<void> { co_await api.download(outside); },
       "forbidden url: " + outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::exception_ptr failure = failureOf(c.call());
    EXPECT_THROW(std::rethrow_exception(failure), NetworkError);
    if (!c.message.empty()) {
      EXPECT_EQ(errorText(failure), c.message);
    }
    EXPECT_EQ(errorText(failure).find(kToken), std::string::npos);
  }
  // Only the broken-body request reached the server; the download outside the granted path was
  // refused before sending.
  EXPECT_EQ(requestCount(), 1u);  // the refused release never left

  // With the server stopped, the connection itself fails, which must also be a NetworkError
  // without the token.
  server.stop();
  std::exception_ptr failure = failureOf(api.me());
  EXPECT_THROW(std::rethrow_exception(failure), NetworkError);
  EXPECT_EQ(errorText(failure).find(kToken), std::string::npos);
}

// A service that fails once it has read a request may have acted on it: the
// call fails, and the request does not go out a second time.
TEST_F(ServiceApiOverHttpTest, ARequestDroppedOnAReusedConnectionIsANetworkErrorSentOnce) {
  struct Case {
    const char* what;
    std::function<Task<json>(const ServiceApi&)> call;
  };
  const Case cases[] = {
      {"a device poll", [](const ServiceApi& service) { return service.devicePoll("d1"); }},
      {"an upload",
       [](const ServiceApi& service) {
         return service.upload({{"kind", "account"}}, "Quillmark = {}");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own dropping server, guard and HTTP service; the first call gets an
    // answer, then the second call's request is dropped.
    testing::DroppingServer dropping(2);
    Capability reach = mainCapability(dropping.url(), "https://chat.example/invite");
    AccessGuard reachGuard{reach, folders};
    HttpService service{loop, reachGuard};
    ServiceApi dropped{dropping.url(), hostFetch(service),
                       [] { return readyTask(std::optional<std::string>(kToken)); },
                       [] { return ClientInfo{}; }};
    EXPECT_EQ(waitForTask(loop, dropped.deviceStart("pc")), json({{"answer", 1}}));

    EXPECT_THROW(waitForTask(loop, c.call(dropped)), NetworkError);
    // Two requests received means the dropped one was sent once and not retried.
    EXPECT_EQ(dropping.received().size(), 2u);
  }
}

}  // namespace
}  // namespace quillmark
