// PreviewSession: one page load of the example-screen server. It has its own
// loop (PageLoop), a root service showing the example the page's address
// chose, its times counted from this load, and the screens, so page loads
// share nothing. What it has for the page goes to `send`, one JSON object
// each:
//   {"render": html}     the screens (one <app-root>), to morph into the page
//   {"query": "?..."}    load the page again with this query (the picker)
//   {"console": text}    a failure that nobody awaited, for the page's console
// Destroying it frees the service, the screens and every timer and coroutine
// of the page; it must not be destroyed from its own work. Loop thread only;
// the program's loop must outlive it.
#pragma once

#include "preview/example_screens.hpp"
#include "preview/page_loop.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quillmark {

class PreviewSession {
 public:
  using Send = std::function<void(const std::string& message)>;

  PreviewSession(Loop& program, const ExampleScreens& examples, std::string_view query, Send send);
  PreviewSession(const PreviewSession&) = delete;
  PreviewSession& operator=(const PreviewSession&) = delete;
  ~PreviewSession();

  // One message of the page, as its runtime posts it (page_message.hpp).
  void receive(std::string_view message);

 private:
  struct Page;

  PageLoop loop_;
  std::unique_ptr<Page> page_;
};

}  // namespace quillmark
