// The example-screen server on a thread of its own, with its own main context
// and loop, so that a test can drive a browser or a socket meanwhile. The
// server and the examples are made and destroyed on that thread.
#pragma once

#include "platform/glib_loop.hpp"
#include "preview/preview_server.hpp"

#include <glib.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace quillmark::testing {

class RunningPreview {
 public:
  explicit RunningPreview(std::function<ExampleScreens()> examples) {
    std::promise<std::string> started;
    std::future<std::string> url = started.get_future();
    thread_ = std::thread([this, &started, examples = std::move(examples)] {
      GMainContext* context = g_main_context_new();
      g_main_context_push_thread_default(context);
      run_ = g_main_loop_new(context, FALSE);
      {
        GlibLoop loop(context);
        try {
          PreviewServer server(loop, examples(), 0);
          loop_ = &loop;
          server_ = &server;
          started.set_value(server.url());
          g_main_loop_run(run_);
        } catch (...) {
          started.set_exception(std::current_exception());
        }
        server_ = nullptr;
      }
      g_main_loop_unref(run_);
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
    });
    try {
      url_ = url.get();
    } catch (...) {
      thread_.join();
      throw;
    }
  }
  RunningPreview(const RunningPreview&) = delete;
  RunningPreview& operator=(const RunningPreview&) = delete;
  ~RunningPreview() {
    loop_->post([this] { g_main_loop_quit(run_); });
    thread_.join();
  }

  // "http://127.0.0.1:<port>/" and `path`.
  std::string url(std::string_view path = "") const { return url_ + std::string(path); }
  // Its origin, without the final "/".
  std::string origin() const { return url_.substr(0, url_.size() - 1); }

  // The server's open page loads, asked on its thread.
  std::size_t openPages() {
    std::promise<std::size_t> answer;
    loop_->post([this, &answer] { answer.set_value(server_->openPages()); });
    return answer.get_future().get();
  }

  // Waits until `count` page loads are open; false after 20 s.
  bool waitForOpenPages(std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (openPages() != count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

 private:
  std::thread thread_;
  GMainLoop* run_ = nullptr;
  GlibLoop* loop_ = nullptr;
  PreviewServer* server_ = nullptr;
  std::string url_;
};

}  // namespace quillmark::testing
