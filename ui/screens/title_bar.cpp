/*
 * Builds the title bar's markup and wires its two buttons. render registers a "minimize" and a
 * "close" action whose handlers start the matching TitleBarActions task detached. Each task awaits
 * the WindowControls call and passes any exception's text to the reporter, so no failure leaves
 * the bar. NoWindowControls completes both operations at once.
 */
#include "ui/screens/title_bar.hpp"

#include "ui/async/error_text.hpp"
#include "ui/screens/kit.hpp"

#include <cstdio>

namespace quillmark {

namespace {

void writeToConsole(const std::string& error) {
  std::string line = "Quillmark window: " + error + "\n";
  std::fputs(line.c_str(), stderr);
}

// The button shows only an icon, so `label` gives it its accessible name and `title` its tooltip.
Node titleButton(std::string cls, std::string label, std::string title, std::string glyph,
                 std::string action) {
  return el("button",
            {{"type", "button"}, {"class", std::move(cls)}, {"aria-label", std::move(label)},
             {"title", std::move(title)}, {"data-action", std::move(action)}},
            {icon(glyph)});
}

}  // namespace

// An empty reporter is swapped for writeToConsole, so reporter_ is always callable.
TitleBarActions::TitleBarActions(WindowControls& controls, Reporter reporter)
    : controls_(controls), reporter_(reporter ? std::move(reporter) : Reporter(writeToConsole)) {}

Task<void> TitleBarActions::minimize() {
  // The failure must be caught inside the task: render detaches it, so no caller awaits its
  // result.
  try {
    co_await controls_.minimize();
  } catch (const std::exception& e) {
    reporter_(errorText(e));
  }
}

Task<void> TitleBarActions::close() {
  try {
    co_await controls_.close();
  } catch (const std::exception& e) {
    reporter_(errorText(e));
  }
}

Task<void> NoWindowControls::minimize() { co_return; }
Task<void> NoWindowControls::close() { co_return; }

Node TitleBar::render(RenderContext& context) {
  // The handlers ignore their argument and capture this, reaching actions_ through the component;
  // the returned name becomes the button's data-action.
  std::string minimize = context.action("minimize", [this](const std::string&) { actions_.minimize().detach(); });
  std::string close = context.action("close", [this](const std::string&) { actions_.close().detach(); });
  return el("app-title-bar", {{"data-drag-region", ""}},
            // The crest as pictures drawn from quillmark-shield.svg at build
            // time: an SVG image would keep a document of its own and the
            // engine's SVG code in the page while it idles in the tray.
            {el("img", {{"class", "crest"},
                        {"src", "crest.png"},
                        {"srcset", "crest.png 1x, crest-2x.png 2x"},
                        {"alt", ""},
                        {"width", "26"},
                        {"height", "26"},
                        {"draggable", "false"}}),
             el("h1", {}, {text("Quillmark")}),
             titleButton("title-button", "Minimise", "Minimise", "minus-bold", std::move(minimize)),
             titleButton("title-button close", "Close to the tray",
                         "Close (Quillmark keeps running in the tray)", "x-bold", std::move(close))});
}

}  // namespace quillmark
