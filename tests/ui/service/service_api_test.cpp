/*
 * Tests ServiceApi against a ScriptedFetch that records each request. The tests cover how paths
 * join under the root, the headers every request carries and how their values are cleaned, and
 * when the vault is asked for a token and when one is sent. They also cover how failures become
 * ApiError or NetworkError, the size bounds on JSON answers, error bodies and downloads, what each
 * endpoint sends, cursor queries, and which origins downloads may come from. Download progress and
 * the order of an upload's parts are checked last. The fixture's api has a root without its
 * trailing slash, and requests are read back from script.requests() after each call.
 */
#include "ui/service/service_api.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "tests/support/run_task.hpp"
#include "tests/support/scripted_fetch.hpp"
#include "tests/support/virtual_loop.hpp"
#include "ui/async/error_text.hpp"
#include "ui/service/errors.hpp"
#include "ui/text/text_case.hpp"

namespace quillmark {
namespace {

using nlohmann::json;
using testing::answerOf;
using testing::runTask;
using testing::ScriptedFetch;
using testing::StreamedBody;

constexpr const char* kRoot = "https://svc.example/root/";

// Collects every value of a header whose name matches without regard to case, so a header sent
// twice shows up as two values.
std::vector<std::string> headerValues(const FetchRequest& request, std::string_view name) {
  std::vector<std::string> values;
  for (const auto& [key, value] : request.headers) {
    if (toLowerText(key) == toLowerText(name)) values.push_back(value);
  }
  return values;
}

// Fails the expectation when a header comes more than once. This catches a caller's header added
// beside the fixed one, as with accept and Accept.
std::optional<std::string> headerOf(const FetchRequest& request, std::string_view name) {
  std::vector<std::string> values = headerValues(request, name);
  EXPECT_LE(values.size(), 1u) << name;
  if (values.empty()) return std::nullopt;
  return values.front();
}

// Runs the task to its end and gives its exception, or null when it completed.
template <typename T>
std::exception_ptr failureOf(testing::VirtualLoop& loop, Task<T> task) {
  try {
    runTask(loop, task);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

class ServiceApiTest : public ::testing::Test {
 protected:
  // Builds a client whose token source counts each ask and fails with vaultFailure when that is
  // set, otherwise giving storedToken. The info lambda reads the fixture's info at each call, so
  // changing info changes later requests.
  ServiceApi clientAt(std::string base) {
    return ServiceApi(
        std::move(base), script.fetch(),
        [this]() -> Task<std::optional<std::string>> {
          ++tokenAsks;
          if (vaultFailure) return failedTask<std::optional<std::string>>(vaultFailure);
          return readyTask(storedToken);
        },
        [this] { return info; });
  }

  // at throws when fewer requests were sent than index asks for.
  const FetchRequest& sent(std::size_t index = 0) const {
    return script.requests().at(index).request;
  }

  testing::VirtualLoop loop;
  ScriptedFetch script;
  std::optional<std::string> storedToken = "t0ken";
  std::exception_ptr vaultFailure;
  int tokenAsks = 0;
  ClientInfo info{"0.1.10", std::nullopt, "linux"};
  // The root without its trailing "/", as a build setting may give it.
  ServiceApi api = clientAt("https://svc.example/root");
};

TEST_F(ServiceApiTest, PathsJoinUnderTheRootWithItsTrailingSlash) {
  struct Case {
    std::string base, path, url, origin;
  };
  // A root without its trailing slash gains one, and an empty path gives the root itself. A path
  // starting with "/" resolves against the origin and drops the root's own path. The origin keeps
  // the scheme, the host and any port.
  const Case cases[] = {
      {"https://svc.example/root", "api/me", "https://svc.example/root/api/me",
       "https://svc.example"},
      {"https://svc.example/root/", "", "https://svc.example/root/", "https://svc.example"},
      {"https://svc.example", "api/me", "https://svc.example/api/me", "https://svc.example"},
      {"http://127.0.0.1:47831/", "api/addon/latest?game=classic",
       "http://127.0.0.1:47831/api/addon/latest?game=classic", "http://127.0.0.1:47831"},
      {"https://svc.example/a/b", "/elsewhere", "https://svc.example/elsewhere",
       "https://svc.example"},
  };
  for (const Case& c : cases) {
    ServiceApi client = clientAt(c.base);
    EXPECT_EQ(client.url(c.path), c.url) << c.base << " + " << c.path;
    EXPECT_EQ(client.origin(), c.origin) << c.base;
  }
}

TEST_F(ServiceApiTest, EveryRequestCarriesTheFixedHeadersWithCleanedValues) {
  struct Case {
    ClientInfo info;
    std::optional<std::string> app, addon, platform;
  };
  // The cleaning these cases show: spaces and parentheses go, so "0.1.10 (build 7)" becomes
  // "0.1.10build7", and 50 nines are cut to 40. Dots, dashes, plus signs and underscores stay. A
  // value that cleans to nothing, an empty value or none leaves the header out.
  const Case cases[] = {
      {{"0.1.10 (build 7)", std::nullopt, "linux"}, "0.1.10build7", std::nullopt, "linux"},
      {{std::string(50, '9'), "v1.4.2-beta+3_x", "windows"},
       std::string(40, '9'),
       "v1.4.2-beta+3_x",
       "windows"},
      {{" () ", "", std::nullopt}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    info = c.info;
    script.answer("GET", std::string(kRoot) + "api/me", 200, R"({"id":1})");
    FetchRequest details;
    // The caller's accept and X-CLIENT give way to the fixed values whatever their case, and
    // X-Trace passes through unchanged.
    details.headers = {{"accept", "text/html"}, {"X-CLIENT", "other"}, {"X-Trace", "kept"}};
    runTask(loop, api.json("api/me", std::move(details)));
    const FetchRequest& request = script.requests().back().request;
    SCOPED_TRACE(c.info.app.value_or("(none)"));
    EXPECT_EQ(headerOf(request, "Accept"), "application/json");
    EXPECT_EQ(headerOf(request, "X-Client"), "Quillmark");
    EXPECT_EQ(headerOf(request, "X-Trace"), "kept");
    EXPECT_EQ(headerOf(request, "X-Quillmark-App"), c.app);
    EXPECT_EQ(headerOf(request, "X-Quillmark-Addon"), c.addon);
    EXPECT_EQ(headerOf(request, "X-Quillmark-Platform"), c.platform);
    EXPECT_EQ(headerOf(request, "Authorization"), "Bearer t0ken");
  }
}

TEST_F(ServiceApiTest, TheAddonHeaderComesOnceTheAddonVersionIsKnown) {
  script.answer("GET", std::string(kRoot) + "api/me", 200, "{}");
  script.answer("GET", std::string(kRoot) + "api/me", 200, "{}");
  runTask(loop, api.me());
  // Info is read for each request, so the addon header appears on the first call after the version
  // is set.
  info.addon = "1.4.2";
  runTask(loop, api.me());
  EXPECT_EQ(headerOf(sent(0), "X-Quillmark-Addon"), std::nullopt);
  EXPECT_EQ(headerOf(sent(1), "X-Quillmark-Addon"), "1.4.2");
}

TEST_F(ServiceApiTest, TheTokenGoesOutOnlyWhenTheCallSendsItAndTheVaultHoldsOne) {
  struct Case {
    std::optional<std::string> stored;
    bool sendToken;
    std::optional<std::string> authorization;
    int asks;
  };
  // An empty stored token sends no Authorization header, and a call that sends no token does not
  // ask the vault at all.
  const Case cases[] = {
      {"t0ken", true, "Bearer t0ken", 1},
      {std::nullopt, true, std::nullopt, 1},
      {"", true, std::nullopt, 1},
      {"t0ken", false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    storedToken = c.stored;
    tokenAsks = 0;
    script.answer("GET", std::string(kRoot) + "api/x", 200, "{}");
    runTask(loop, api.json("api/x", FetchRequest(), c.sendToken));
    EXPECT_EQ(headerOf(script.requests().back().request, "Authorization"), c.authorization);
    EXPECT_EQ(tokenAsks, c.asks);
  }
}

TEST_F(ServiceApiTest, AFailingVaultFailsTheCallAsItIsWithoutARequest) {
  vaultFailure = std::make_exception_ptr(std::runtime_error("the vault cannot be opened"));
  // The vault's exception comes through as itself, neither an ApiError nor a NetworkError.
  std::exception_ptr failure = failureOf(loop, api.me());
  ASSERT_TRUE(failure);
  EXPECT_EQ(errorText(failure), "the vault cannot be opened");
  EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
  try {
    std::rethrow_exception(failure);
  } catch (const ApiError&) {
    ADD_FAILURE() << "an ApiError";
  } catch (const NetworkError&) {
    ADD_FAILURE() << "a NetworkError";
  } catch (...) {
  }
  // The empty request list shows the vault is asked before anything is sent.
  EXPECT_TRUE(script.requests().empty());
}

TEST_F(ServiceApiTest, FailuresBecomeApiErrorsOrNetworkErrors) {
  struct Case {
    std::optional<FetchAnswer> answer;  // none: no answer came
    std::optional<int> status;          // none: a NetworkError
    std::string message;
    std::optional<std::string> standing;
  };
  // No answer is a NetworkError with the fetch's message. Any answer, 302 included, is an
  // ApiError. Its message is the JSON error text when present, even when empty; otherwise it is
  // the status and reason, or the status alone when the reason is empty. Standing reads "blocked"
  // for a 403 with no body and "pending" for the two 403 bodies here.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "Failed to connect to svc.example port 443", std::nullopt},
      {answerOf(409, R"({"error":"Tester is off: recordings are not sent"})", {}, "Conflict"), 409,
       "Tester is off: recordings are not sent", std::nullopt},
      {answerOf(403, "", {}, "Forbidden"), 403, "403 Forbidden", "blocked"},
      {answerOf(403, R"({"account":"pending","error":"You are blocked"})", {}, "Forbidden"), 403,
       "You are blocked", "pending"},
      {answerOf(403, R"({"error":"Waiting for approval by the admin"})", {}, "Forbidden"), 403,
       "Waiting for approval by the admin", "pending"},
      {answerOf(500, "<html>oops</html>", {}, "Internal Server Error"), 500,
       "500 Internal Server Error", std::nullopt},
      {answerOf(404, "[1,2]", {}, ""), 404, "404", std::nullopt},  // HTTP/2: no reason phrase
      {answerOf(401, R"({"error":""})", {}, "Unauthorized"), 401, "", std::nullopt},
      {answerOf(302, "", {}, "Found"), 302, "302 Found", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string url = std::string(kRoot) + "api/me";
    if (c.answer) {
      script.answer("GET", url, *c.answer);
    } else {
      script.failWith("GET", url, c.message);
    }
    std::exception_ptr failure = failureOf(loop, api.me());
    ASSERT_TRUE(failure);
    try {
      std::rethrow_exception(failure);
    } catch (const ApiError& error) {
      EXPECT_EQ(std::optional<int>(error.status()), c.status);
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(error.standing(), c.standing);
    } catch (const NetworkError& error) {
      EXPECT_EQ(c.status, std::nullopt);
      EXPECT_EQ(error.what(), c.message);
    } catch (...) {
      ADD_FAILURE() << "neither kind: " << errorText(std::current_exception());
    }
  }
}

TEST_F(ServiceApiTest, JsonCallsPassOnTheParsersErrorAndABrokenBodyIsNoAnswer) {
  const std::string url = std::string(kRoot) + "api/me";
  // A 200 whose body is not JSON fails with nlohmann's parse_error as it is, not with a
  // NetworkError.
  script.answer("GET", url, 200, "<html>maintenance</html>");
  EXPECT_THROW(runTask(loop, api.me()), nlohmann::json::parse_error);

  auto body = std::make_shared<StreamedBody>();
  script.answer("GET", url, FetchAnswer{200, "OK", {}, body});
  Task<json> me = api.me();
  body->push(R"({"id":)");
  // A body that breaks off is a NetworkError with the fetch's text, not a parse failure of the
  // partial JSON.
  body->fail("transfer closed with 20 bytes remaining to read");
  std::exception_ptr failure = failureOf(loop, me);
  EXPECT_THROW(std::rethrow_exception(failure), NetworkError);
  EXPECT_EQ(errorText(failure), "transfer closed with 20 bytes remaining to read");
}

TEST_F(ServiceApiTest, AnswersAreReadOnlyUpToTheirBound) {
  const std::string url = std::string(kRoot) + "api/me";
  // An endless JSON answer breaks off as no answer once it passes 4 MiB.
  auto endless = std::make_shared<StreamedBody>();
  script.answer("GET", url, FetchAnswer{200, "OK", {}, endless});
  Task<json> me = api.me();
  // The body never ends, so only the size bound can end the read. With the 4 MiB the message
  // names, at most five 1 MiB pieces go in, and the loop stops early once the task is done.
  for (std::size_t sent = 0; sent <= kMaxJsonAnswerBytes && !me.done(); sent += 1 << 20) {
    endless->push(std::string(1 << 20, ' '));
    loop.runReady();
  }
  std::exception_ptr failure = failureOf(loop, me);
  EXPECT_THROW(std::rethrow_exception(failure), NetworkError);
  EXPECT_EQ(errorText(failure), "the answer is larger than 4 MiB");

  // An error body past 64 KiB reads as empty: the status line is the message.
  struct Case {
    std::size_t padding;
    std::string message;
  };
  const std::string error = R"({"error":"Tester is off: recordings are not sent"})";
  // The first padding makes the body exactly kMaxErrorBodyBytes long, so it is still read. One
  // byte more and the body counts as empty, so the message falls back to "409 Conflict".
  const Case cases[] = {
      {kMaxErrorBodyBytes - error.size(), "Tester is off: recordings are not sent"},
      {kMaxErrorBodyBytes - error.size() + 1, "409 Conflict"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.padding);
    script.answer("POST", std::string(kRoot) + "api/uploads",
                  answerOf(409, error + std::string(c.padding, ' '), {}, "Conflict"));
    failure = failureOf(loop, api.upload({}, "Quillmark = {}"));
    EXPECT_THROW(std::rethrow_exception(failure), ApiError);
    EXPECT_EQ(errorText(failure), c.message);
  }
}

TEST_F(ServiceApiTest, ARequestCancelledThroughItsSignalIsANetworkError) {
  // The fetch never answers, so the NetworkError "cancelled" comes from the token alone.
  Deferred<FetchAnswer> never;
  script.handle("GET", std::string(kRoot) + "api/events/app",
                [never](const ScriptedFetch::Request&) { return never.task(); });
  CancelSource stop;
  Task<FetchAnswer> stream = api.appEvents(stop.token(), "");
  loop.runReady();
  stop.cancel();
  std::exception_ptr failure = failureOf(loop, stream);
  EXPECT_THROW(std::rethrow_exception(failure), NetworkError);
  EXPECT_EQ(errorText(failure), "cancelled");
}

TEST_F(ServiceApiTest, EachEndpointAsksWhatItShould) {
  using Call = std::function<Task<void>(const ServiceApi&)>;
  // Each call is wrapped to co_await into Task<void>, so endpoints with different results share
  // one table. A set body means a JSON string body with Content-Type application/json. An unset
  // body means no Content-Type header, as for GETs and the multipart upload.
  struct Case {
    const char* what;
    Call call;
    std::string method, path;
    bool token;
    std::string accept;
    std::optional<json> body = std::nullopt;  // a JSON body, sent as such
    std::optional<std::string> lastEventId = std::nullopt;
  };
  const Case cases[] = {
      {"deviceStart",
       [](const ServiceApi& a) -> Task<void> { co_await a.deviceStart("Thrall\xE2\x80\x99s PC"); },
       "POST", "api/device/start", false, "application/json",
       json{{"deviceName", "Thrall\xE2\x80\x99s PC"}}},
      {"devicePoll", [](const ServiceApi& a) -> Task<void> { co_await a.devicePoll("dc-1"); },
       "POST", "api/device/poll", false, "application/json", json{{"deviceCode", "dc-1"}}},
      {"deviceEvents",
       [](const ServiceApi& a) -> Task<void> { co_await a.deviceEvents("dc-1", {}); }, "POST",
       "api/events/device", false, "text/event-stream", json{{"deviceCode", "dc-1"}}},
      {"appEvents", [](const ServiceApi& a) -> Task<void> { co_await a.appEvents({}, "42"); },
       "GET", "api/events/app", true, "text/event-stream", std::nullopt, "42"},
      {"appEvents without an id",
       [](const ServiceApi& a) -> Task<void> { co_await a.appEvents({}, ""); }, "GET",
       "api/events/app", true, "text/event-stream"},
      {"me", [](const ServiceApi& a) -> Task<void> { co_await a.me(); }, "GET", "api/me", true,
       "application/json"},
      {"setTester", [](const ServiceApi& a) -> Task<void> { co_await a.setTester(false); }, "PUT",
       "api/me/tester", true, "application/json", json{{"tester", false}}},
      {"addonLatest", [](const ServiceApi& a) -> Task<void> { co_await a.addonLatest(); }, "GET",
       "api/addon/latest", false, "application/json"},
      {"addonLatest classic",
       [](const ServiceApi& a) -> Task<void> { co_await a.addonLatest("classic"); }, "GET",
       "api/addon/latest?game=classic", false, "application/json"},
      {"download",
       [](const ServiceApi& a) -> Task<void> { co_await a.download("api/files/q.zip"); }, "GET",
       "api/files/q.zip", false, "application/json"},
      {"uploadCursors",
       [](const ServiceApi& a) -> Task<void> {
         co_await a.uploadCursors("account", "k1", std::nullopt);
       },
       "GET", "api/uploads/cursors?kind=account&accountKey=k1", true, "application/json"},
      {"upload", [](const ServiceApi& a) -> Task<void> { co_await a.upload({}, "x"); }, "POST",
       "api/uploads", true, "application/json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script.answer(c.method, std::string(kRoot) + c.path, 200, "{}");
    runTask(loop, c.call(api));
    const FetchRequest& request = script.requests().back().request;
    EXPECT_EQ(request.method, c.method);
    EXPECT_EQ(headerOf(request, "Accept"), c.accept);
    EXPECT_EQ(headerOf(request, "Authorization").has_value(), c.token);
    EXPECT_EQ(headerOf(request, "Last-Event-ID"), c.lastEventId);
    if (c.body) {
      EXPECT_EQ(headerOf(request, "Content-Type"), "application/json");
      // A JSON body is sent as a string; the upload's body holds a MultipartForm instead.
      ASSERT_TRUE(std::holds_alternative<std::string>(request.body));
      EXPECT_EQ(json::parse(std::get<std::string>(request.body)), *c.body);
    } else {
      EXPECT_EQ(headerOf(request, "Content-Type"), std::nullopt);
    }
  }
  // Every queued answer was used, so each call went to exactly its listed method and path.
  EXPECT_EQ(script.unused(), 0u);
}

TEST_F(ServiceApiTest, UploadCursorsFormEncodesTheQueryAndLeavesOutAnEmptyCharacter) {
  struct Case {
    std::string kind;
    std::optional<std::string> character;
    std::string query;
  };
  // The query is form-encoded: spaces become "+" and non-ASCII bytes become upper-case percent
  // escapes. An empty character is left out just like none, and a 404 answer gives no cursor.
  const Case cases[] = {
      {"account", std::nullopt, "kind=account&accountKey=ab12"},
      {"account", "", "kind=account&accountKey=ab12"},
      {"character", "Zo\xC3\xAB Storm-Argent Dawn",
       "kind=character&accountKey=ab12&character=Zo%C3%AB+Storm-Argent+Dawn"},
  };
  for (const Case& c : cases) {
    const std::string url = std::string(kRoot) + "api/uploads/cursors?" + c.query;
    script.answer("GET", url, 404, R"({"error":"No cursor"})");
    EXPECT_EQ(runTask(loop, api.uploadCursors(c.kind, "ab12", c.character)), std::nullopt);
    EXPECT_EQ(script.requests().back().url, url);
  }
}

TEST_F(ServiceApiTest, ACursorComesAsTheServiceAnsweredItAndOnlyA404IsNone) {
  const std::string url = std::string(kRoot) + "api/uploads/cursors?kind=account&accountKey=k";
  // Whether a cursor can be built on is the uploader's to decide.
  for (const json& cursor : {json{{"format", "delta/1"}, {"base", {{"h", "abc"}}}},
                             json{{"format", "delta/2"}, {"base", json::object()}}, json()}) {
    // Any JSON the service answers, null included, comes back unchanged.
    script.answer("GET", url, 200, cursor.dump());
    EXPECT_EQ(runTask(loop, api.uploadCursors("account", "k", std::nullopt)), cursor) << cursor.dump();
  }
  // A 500 is an ApiError with its status, not an absent cursor.
  script.answer("GET", url, answerOf(500, "", {}, "Internal Server Error"));
  try {
    runTask(loop, api.uploadCursors("account", "k", std::nullopt));
    ADD_FAILURE() << "a 500 is no empty cursor";
  } catch (const ApiError& error) {
    EXPECT_EQ(error.status(), 500);
  }
}

TEST_F(ServiceApiTest, DownloadsComeOnlyFromTheServicesOrigin) {
  struct Case {
    std::string url;
    std::optional<std::string> fetched;  // none: refused, with this origin in the message
    std::string refusedOrigin = "";
  };
  // Relative paths resolve under the root, and "/files" resolves against the origin. A full URL
  // must match the origin's scheme, host and port, so another host, plain http or port 8443 is
  // refused before any request is made. The message names the refused origin.
  const Case cases[] = {
      {"api/files/q-1.4.2.zip", "https://svc.example/root/api/files/q-1.4.2.zip"},
      {"https://svc.example/root/api/files/q.zip", "https://svc.example/root/api/files/q.zip"},
      {"/files/q.zip", "https://svc.example/files/q.zip"},
      {"https://cdn.example/q.zip", std::nullopt, "https://cdn.example"},
      {"http://svc.example/root/api/q.zip", std::nullopt, "http://svc.example"},
      {"https://svc.example:8443/root/api/q.zip", std::nullopt, "https://svc.example:8443"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    std::size_t before = script.requests().size();
    if (c.fetched) {
      script.answer("GET", *c.fetched, 200, "PK");
      EXPECT_EQ(runTask(loop, api.download(c.url)), "PK");
      EXPECT_EQ(script.requests().back().url, *c.fetched);
    } else {
      std::exception_ptr failure = failureOf(loop, api.download(c.url));
      EXPECT_EQ(errorText(failure), "Refusing to download from " + c.refusedOrigin +
                                        ", which is not the recordings service.");
      EXPECT_EQ(script.requests().size(), before);
    }
  }
}

TEST_F(ServiceApiTest, DownloadProgressStartsAtZeroAndFollowsEachChunk) {
  using Report = std::pair<std::int64_t, std::optional<std::int64_t>>;
  struct Case {
    std::optional<std::string> contentLength;
    std::optional<std::int64_t> total;
  };
  // A Content-Length of 9 gives a total of 9; no header, 0, and a non-number all give no total.
  const Case cases[] = {
      {"9", 9}, {std::nullopt, std::nullopt}, {"0", std::nullopt}, {"nine", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contentLength.value_or("(none)"));
    auto body = std::make_shared<StreamedBody>();
    FetchHeaders headers;
    // The name is added lower case here and as Content-Length in the next test, and both are read,
    // so its case does not matter.
    if (c.contentLength) headers.add("content-length", *c.contentLength);
    script.answer("GET", std::string(kRoot) + "api/q.zip", FetchAnswer{200, "OK", headers, body});
    std::vector<Report> reports;
    Task<std::string> download =
        api.download("api/q.zip", [&](std::int64_t received, std::optional<std::int64_t> total) {
          reports.emplace_back(received, total);
        });
    body->push("PK\x03\x04");
    body->push("rest!");
    body->end();
    EXPECT_EQ(runTask(loop, download), "PK\x03\x04rest!");
    // A report of 0 comes before any bytes arrive, then one report per chunk with the running
    // count: 4 after the first chunk and 9 after "rest!".
    EXPECT_EQ(reports, (std::vector<Report>{{0, c.total}, {4, c.total}, {9, c.total}}));
  }

  // An answer without a body completes empty, with no report.
  script.answer("GET", std::string(kRoot) + "api/q.zip",
                FetchAnswer{204, "No Content", {}, nullptr});
  // A 204 with no body completes empty, without even the first report of 0.
  int reports = 0;
  EXPECT_EQ(
      runTask(loop, api.download("api/q.zip",
                                 [&](std::int64_t, std::optional<std::int64_t>) { ++reports; })),
      "");
  EXPECT_EQ(reports, 0);
}

TEST_F(ServiceApiTest, ADownloadIsRefusedAsSoonAsItPassesItsBound) {
  using Report = std::pair<std::int64_t, std::optional<std::int64_t>>;
  const std::string announcedMessage =
      "The download is larger than the 5 bytes the service announced.";
  const std::string ceilingMessage = "The download is larger than the 256 MiB a release may have.";
  // A body that ends one byte past the margin after the announced 5 bytes.
  const std::string pastMargin(5 + kDownloadSizeMargin + 1 - 4, 'x');
  struct Case {
    std::string name;
    std::optional<std::int64_t> announced;
    std::optional<std::string> contentLength;
    std::string tail;              // what follows the first 4 bytes
    std::string message;           // empty: accepted
    std::vector<Report> reports;   // what the progress saw before the end
  };
  // pastMargin is 5 + margin + 1 - 4 bytes, so with the first 4 bytes the body ends one byte past
  // the announced 5 plus the margin, and it is refused at that chunk before its report. A
  // Content-Length past the bound is refused before the first report. Announcing twice the ceiling
  // still fails on the ceiling. Announcing just under the ceiling gives the announced message, and
  // announcing 0 sets no announced bound.
  const Case cases[] = {
      // Within the margin the body is read whole, for its size to be told exactly.
      {"a length within the margin", 5, "9", "rest!", "", {{0, 9}, {4, 9}, {9, 9}}},
      {"chunks within the margin", 5, std::nullopt, "rest!", "", {{0, {}}, {4, {}}, {9, {}}}},
      {"the length passes the margin", 5, std::to_string(5 + kDownloadSizeMargin + 1), "rest!",
       announcedMessage, {}},
      {"the chunks pass the margin", 5, std::nullopt, pastMargin, announcedMessage,
       {{0, {}}, {4, {}}}},
      {"the length passes the ceiling", std::nullopt, std::to_string(kMaxDownloadBytes + 1),
       "rest!", ceilingMessage, {}},
      {"an announced size above the ceiling", kMaxDownloadBytes * 2,
       std::to_string(kMaxDownloadBytes + 1), "rest!", ceilingMessage, {}},
      {"an announced size within the margin of the ceiling", kMaxDownloadBytes - 1,
       std::to_string(kMaxDownloadBytes + 1), "rest!",
       "The download is larger than the " + std::to_string(kMaxDownloadBytes - 1) +
           " bytes the service announced.",
       {}},
      {"an announced 0 leaves the ceiling", 0, std::nullopt, "rest!", "",
       {{0, {}}, {4, {}}, {9, {}}}},
      {"exactly the announced size", 9, "9", "rest!", "", {{0, 9}, {4, 9}, {9, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto body = std::make_shared<StreamedBody>();
    FetchHeaders headers;
    if (c.contentLength) headers.add("Content-Length", *c.contentLength);
    script.answer("GET", std::string(kRoot) + "api/q.zip", FetchAnswer{200, "OK", headers, body});
    std::vector<Report> reports;
    Task<std::string> download = api.download(
        "api/q.zip",
        [&](std::int64_t received, std::optional<std::int64_t> total) {
          reports.emplace_back(received, total);
        },
        c.announced);
    body->push("PK\x03\x04");
    body->push(c.tail);
    body->end();
    if (c.message.empty()) {
      EXPECT_EQ(runTask(loop, download), "PK\x03\x04" + c.tail);
    } else {
      std::exception_ptr failure = failureOf(loop, download);
      EXPECT_EQ(errorText(failure), c.message);
      // Refusing cancels the request's token, so the rest of the body is not read.
      EXPECT_TRUE(script.requests().back().request.abort.cancelled()) << "the body is let go";
    }
    EXPECT_EQ(reports, c.reports);
  }
}

TEST_F(ServiceApiTest, AnUploadSendsTheFileFirstThenThePresentFieldsInOrder) {
  struct Case {
    UploadFields fields;
    std::optional<std::string> fileName;
    MultipartForm form;
  };
  // Built with its length so the NUL and the bytes after it stay in the content, 18 bytes in all.
  const std::string content = std::string("Quillmark = {\r\n\0}\n", 18);
  // The file part comes first, named "file", typed text/plain, and called "Quillmark.lua" unless a
  // name is given. The fields follow in the given order; a field with no value is left out, and an
  // empty one is kept.
  const Case cases[] = {
      {{{"kind", "character"},
        {"sha256", "e3b0"},
        {"session", std::nullopt},
        {"accountKey", "ab"},
        {"character", "Zo\xC3\xAB"}},
       std::nullopt,
       {{"file", content, "Quillmark.lua", "text/plain"},
        {"kind", "character", std::nullopt, std::nullopt},
        {"sha256", "e3b0", std::nullopt, std::nullopt},
        {"accountKey", "ab", std::nullopt, std::nullopt},
        {"character", "Zo\xC3\xAB", std::nullopt, std::nullopt}}},
      {{{"kind", "account"}, {"addonVersion", ""}, {"format", "delta/1"}},
       "Quillmark.delta.json",
       {{"file", content, "Quillmark.delta.json", "text/plain"},
        {"kind", "account", std::nullopt, std::nullopt},
        {"addonVersion", "", std::nullopt, std::nullopt},
        {"format", "delta/1", std::nullopt, std::nullopt}}},
  };
  for (const Case& c : cases) {
    script.answer("POST", std::string(kRoot) + "api/uploads", 200,
                  R"({"id":"u1","duplicate":false})");
    json answer = runTask(loop, c.fileName ? api.upload(c.fields, content, *c.fileName)
                                           : api.upload(c.fields, content));
    EXPECT_EQ(answer["id"], "u1");
    const FetchRequest& request = script.requests().back().request;
    ASSERT_TRUE(std::holds_alternative<MultipartForm>(request.body));
    const MultipartForm& form = std::get<MultipartForm>(request.body);
    // The sizes are checked first, so the part loop never indexes past the expected form.
    ASSERT_EQ(form.size(), c.form.size());
    for (std::size_t i = 0; i < form.size(); ++i) {
      SCOPED_TRACE(c.form[i].name);
      EXPECT_EQ(form[i].name, c.form[i].name);
      EXPECT_EQ(form[i].value, c.form[i].value);
      EXPECT_EQ(form[i].fileName, c.form[i].fileName);
      EXPECT_EQ(form[i].contentType, c.form[i].contentType);
    }
  }
}

}  // namespace
}  // namespace quillmark
