#include "preview/preview_server.hpp"

#include "platform/served_page.hpp"
#include "preview/preview_session.hpp"

#include <libsoup/soup.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>

#include <charconv>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace quillmark {

namespace {

constexpr std::string_view kScreensPath = "/ipc/screens";
constexpr std::string_view kIpcPrefix = "/ipc/";

// The text is copied by libsoup, so the view need not outlive the call; an empty text leaves the
// body unset.
void answer(SoupServerMessage* message, guint status, std::string_view text = {}) {
  soup_server_message_set_status(message, status, nullptr);
  if (!text.empty()) {
    soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(),
                                     text.size());
  }
}

// "12" gives 12; "", "12a", "-1" and values beyond 64 bits all give nullopt.
std::optional<std::uint64_t> pageId(std::string_view text) {
  std::uint64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return id;
}

}  // namespace

// State stays at one heap address for the server's life because raw pointers to it are handed to
// libsoup and GLib callbacks.
struct PreviewServer::State {
  // A page load: its long-lived answer (a reference of ours) and its session.
  struct OpenPage {
    SoupServerMessage* answer = nullptr;
    gulong finishedHandler = 0;
    GSource* closeWatch = nullptr;
    std::unique_ptr<PreviewSession> session;
  };

  // What the answer's signal and socket watch know of their page load.
  struct PageRef {
    // The ref holds the id rather than the OpenPage, so a callback that comes after the page has
    // ended finds no entry, and endPage returns.
    State* state;
    std::uint64_t id;
  };

  State(Loop& loop, ExampleScreens screens) : program(loop), examples(std::move(screens)) {}

  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer self) noexcept {
    static_cast<State*>(self)->serve(message, path);
  }

  // Any std::exception becomes a 500 answer carrying its message, so nothing is thrown back into
  // libsoup through the noexcept handler.
  void serve(SoupServerMessage* message, std::string_view path) noexcept {
    try {
      std::string_view method = soup_server_message_get_method(message);
      // The screens path is tested before the /ipc/ prefix because it starts with that prefix.
      if (path == kScreensPath) {
        if (method != "GET") return answer(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
        return openPage(message);
      }
      if (path.starts_with(kIpcPrefix)) {
        if (method != "POST") return answer(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
        return postToPage(message, path.substr(kIpcPrefix.size()));
      }
      // Anything outside /ipc/ is a static file.
      if (method != "GET" && method != "HEAD") return answer(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
      serveFile(message, path);
    } catch (const std::exception& error) {
      answer(message, SOUP_STATUS_INTERNAL_SERVER_ERROR, error.what());
    }
  }

  void serveFile(SoupServerMessage* message, std::string_view path) {
    std::optional<PageFile> file = page->find(path);
    if (!file) return answer(message, SOUP_STATUS_NOT_FOUND, "no such file");
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    // A Content-Security-Policy header is set only for files that carry a policy.
    if (!file->policy.empty()) soup_message_headers_replace(headers, "Content-Security-Policy", file->policy.c_str());
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    soup_server_message_set_response(message, file->contentType.c_str(), SOUP_MEMORY_COPY, file->bytes.data(),
                                     file->bytes.size());
  }

  void openPage(SoupServerMessage* message) {
    // Ids start at 1 and only grow, so an id is never reused while this server lives.
    const std::uint64_t id = nextId++;
    // The query is null when the address has no "?"; the session then receives an empty query.
    const char* query = g_uri_get_query(soup_server_message_get_uri(message));
    // Made before the answer is kept, so an example that cannot be made
    // answers with its failure and opens nothing.
    auto session = std::make_unique<PreviewSession>(
        program, examples, query != nullptr ? query : "",
        [this, id](const std::string& line) { send(id, line); });

    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    // A chunked encoding lets the answer stay open and grow one line at a time.
    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
    soup_message_headers_set_content_type(headers, "application/x-ndjson", nullptr);
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    // A page may stay open all day: what is written is let go.
    soup_message_body_set_accumulate(soup_server_message_get_response_body(message), FALSE);

    OpenPage& open = pages[id];
    // Our own reference keeps the message alive until endPage releases it.
    open.answer = SOUP_SERVER_MESSAGE(g_object_ref(message));
    open.session = std::move(session);
    // The finished signal ends the page with finished true; its PageRef is deleted by the
    // closure's destroy notify when the handler is disconnected.
    open.finishedHandler = g_signal_connect_data(
        message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer ref) {
          auto* owner = static_cast<PageRef*>(ref);
          owner->state->endPage(owner->id, true);
        }),
        new PageRef{this, id}, +[](gpointer ref, GClosure*) { delete static_cast<PageRef*>(ref); },
        GConnectFlags{});
    // The server hears of a closed connection only when it next writes, and a
    // page's answer may wait long for that: the socket is watched meanwhile.
    open.closeWatch = g_socket_create_source(soup_server_message_get_socket(message),
                                             static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
    // MSG_PEEK leaves any byte for libsoup to read. A peeked byte ends only the watch; any other
    // result of recv ends the page with finished false.
    g_source_set_callback(open.closeWatch, G_SOURCE_FUNC(+[](GSocket* socket, GIOCondition, gpointer ref) {
                            auto* owner = static_cast<PageRef*>(ref);
                            char byte = 0;
                            // The browser sends nothing more on this connection
                            // but its end.
                            if (recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
                              return G_SOURCE_REMOVE;
                            }
                            owner->state->endPage(owner->id, false);
                            return G_SOURCE_REMOVE;
                          }),
                          new PageRef{this, id}, [](gpointer ref) { delete static_cast<PageRef*>(ref); });
    // The watch runs on the thread-default main context, alongside the server's own dispatch.
    g_source_attach(open.closeWatch, g_main_context_get_thread_default());
    // The first line of every page load gives its id as a string; posts must name that id in their
    // path.
    send(id, nlohmann::json{{"session", std::to_string(id)}}.dump());
  }

  void postToPage(SoupServerMessage* message, std::string_view idText) {
    std::optional<std::uint64_t> id = pageId(idText);
    auto found = id ? pages.find(*id) : pages.end();
    // A malformed id and an id with no open page both get a 404.
    if (found == pages.end()) return answer(message, SOUP_STATUS_NOT_FOUND, "no such page load");
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    // The length is taken from the body, so embedded NUL bytes are kept; a null data pointer
    // stands for an empty body.
    std::string text(body->data != nullptr ? body->data : "", static_cast<std::size_t>(body->length));
    // The POST is answered with 204 before the session handles it; any reply goes out on the
    // page's own long answer instead.
    answer(message, SOUP_STATUS_NO_CONTENT);
    found->second.session->receive(text);
  }

  void send(std::uint64_t id, const std::string& line) {
    auto found = pages.find(id);
    // A line for a page that has ended is dropped.
    if (found == pages.end()) return;
    std::string chunk = line + "\n";
    soup_message_body_append(soup_server_message_get_response_body(found->second.answer), SOUP_MEMORY_COPY,
                             chunk.data(), chunk.size());
    // Unpausing lets libsoup write the chunk that was just appended.
    soup_server_message_unpause(found->second.answer);
  }

  // `finished`: the answer has ended already; else it is ended here. Called
  // from the main context's dispatch (the answer's signal, the socket watch)
  // and never from a page's own work: libsoup writes what a page sends only
  // once control is back in the main loop.
  void endPage(std::uint64_t id, bool finished) {
    auto found = pages.find(id);
    if (found == pages.end()) return;
    // The entry is moved out and erased first, so a send made while the session is being destroyed
    // finds no page, and a second endPage for the same id does nothing.
    OpenPage ending = std::move(found->second);
    pages.erase(found);
    // Disconnecting deletes the signal's PageRef and stops a later finished signal from reaching
    // this page.
    g_signal_handler_disconnect(ending.answer, ending.finishedHandler);
    // Destroying the source frees its PageRef; the unref releases the reference taken when the
    // source was created.
    g_source_destroy(ending.closeWatch);
    g_source_unref(ending.closeWatch);
    ending.session.reset();
    // When the answer has not already finished, completing the chunked body and unpausing lets
    // libsoup end the response.
    if (!finished) {
      soup_message_body_complete(soup_server_message_get_response_body(ending.answer));
      soup_server_message_unpause(ending.answer);
    }
    g_object_unref(ending.answer);
  }

  Loop& program;
  ExampleScreens examples;
  SoupServer* server = nullptr;
  unsigned port = 0;
  std::unique_ptr<ServedPage> page;
  std::map<std::uint64_t, OpenPage> pages;
  std::uint64_t nextId = 1;
};

PreviewServer::PreviewServer(Loop& program, ExampleScreens examples, unsigned port)
    : state_(std::make_unique<State>(program, std::move(examples))) {
  state_->server = soup_server_new(nullptr, nullptr);
  GError* error = nullptr;
  // When listening fails, the GError and the server are freed before the throw; the State is freed
  // with the half-built object.
  if (!soup_server_listen_local(state_->server, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::string message = "cannot serve the example screens on port " + std::to_string(port) + ": " + error->message;
    g_error_free(error);
    g_object_unref(state_->server);
    throw std::runtime_error(message);
  }
  GSList* uris = soup_server_get_uris(state_->server);
  // The port is read back from the first URI the server listens on, so a request for port 0 yields
  // the port actually given.
  state_->port = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  state_->page = std::make_unique<ServedPage>("http://127.0.0.1:" + std::to_string(state_->port));
  // A null path registers the handler for every path, and serve does all of the routing.
  soup_server_add_handler(state_->server, nullptr, &State::handle, state_.get(), nullptr);
}

PreviewServer::~PreviewServer() {
  while (!state_->pages.empty()) state_->endPage(state_->pages.begin()->first, false);
  soup_server_disconnect(state_->server);
  g_object_unref(state_->server);
}

// The URL always ends in "/", the root of the served page.
std::string PreviewServer::url() const { return "http://127.0.0.1:" + std::to_string(state_->port) + "/"; }

std::size_t PreviewServer::openPages() const { return state_->pages.size(); }

}  // namespace quillmark
