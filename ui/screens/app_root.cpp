/*
 * Builds the window's page from the root service's observed values. The constructor subscribes to
 * the progress values and starts init, and progressChanged keeps the one flag that decides whether
 * the set-up flow shows. render picks one main panel, then adds the footer and, while an example
 * is shown, the preview picker. Handlers registered through the context start service calls or
 * reload a preview, and the watch subscriptions wait for the first render, which brings the render
 * request.
 */
#include "ui/screens/app_root.hpp"

#include "ui/screens/kit.hpp"
#include "ui/screens/parts.hpp"
#include "ui/screens/service_watch.hpp"
#include "ui/screens/setup_steps.hpp"
#include "ui/shell/app_update_status.hpp"

#include <utility>

namespace quillmark {

namespace {

// Maps an update state to the footer line's style class: an error stands out, an idle or current
// app reads as uncommon, and every other state is muted.
std::string_view appTone(AppUpdateState state) {
  switch (state) {
    case AppUpdateState::Error: return "q-error";
    case AppUpdateState::UpToDate:
    case AppUpdateState::Idle: return "q-uncommon";
    default: return "muted";
  }
}

// A link whose click reaches the handler registered under the id `action`, through its data-action
// attribute.
Node link(std::string href, std::string label, std::string action) {
  return el("a", {{"href", std::move(href)}, {"data-action", std::move(action)}}, {text(std::move(label))});
}

}  // namespace

AppRoot::AppRoot(RecorderService& service, TitleBarActions& titleBar, std::vector<std::string> previews,
                 ShowPreview showPreview)
    : service_(service),
      titleBar_(titleBar),
      setup_(service, [this] { showSetup_ = false; }),
      status_(service),
      previews_(std::move(previews)),
      showPreview_(std::move(showPreview)) {
  // One callback serves all four observed values; it ignores their payload because progressChanged
  // rereads each one from the service.
  auto changed = [this](const auto&) { progressChanged(); };
  progress_.push_back(service_.ready().subscribe(changed));
  progress_.push_back(service_.folder().subscribe(changed));
  progress_.push_back(service_.changingFolder().subscribe(changed));
  progress_.push_back(service_.account().subscribe(changed));
  // init runs detached, so the constructor returns before it finishes; its progress arrives
  // through the subscriptions above.
  service_.init().detach();
}

// Each new record of the progress (the service ready, the folder, a folder
// change, the account) reconsiders the set-up flow; once shown it stays.
void AppRoot::progressChanged() {
  // A service that is not ready clears the choice, so the flow is reconsidered from scratch once
  // the service is ready again.
  if (!service_.ready().value()) {
    showSetup_ = false;
    return;
  }
  const AccountState& account = service_.account().value();
  SetupStep reached =
      reachedStep(service_.folder().value().has_value(), service_.changingFolder().value(), account);
  // Once true, the flag stays true here; only the set-up flow's finish callback clears it. It
  // turns on when the service asks for set-up at start, or when the reached step is not Done and
  // the account is no longer being checked, so a pending account check does not bring the flow up
  // early.
  showSetup_ = showSetup_ || service_.setupAtStart().value() ||
               (reached != SetupStep::Done && account.state != AccountStatus::checking);
}

Node AppRoot::render(RenderContext& context) {
  // The watch is made only once, because the render request comes only with a context and the
  // first render is the first chance to get it.
  if (watch_.empty()) watch_ = watchService(service_, context.renderRequest());
  Node root = el("app-root");

  root.append(context.child("title-bar", titleBar_));

  Node column = el("div", {{"class", "column"}});
  if (const std::optional<std::string>& error = service_.startError().value()) {
    column.append(note("note error tooltip", "alert", "warning-octagon", {text("Quillmark could not start")},
                       {el("p", {}, {text(*error)})}));
  } else if (!service_.ready().value()) {
    column.append(el("div", {{"role", "status"}, {"class", "starting"}},
                     {spinner(), el("p", {{"class", "muted"}}, {text("Starting…")})}));
  } else if (showSetup_) {
    column.append(context.child("setup", setup_));
  } else {
    column.append(context.child("status", status_));
  }
  root.append(el("main", {{"class", "screen"}}, {std::move(column), footer(context)}));

  // Last in the page, so the keyboard reaches it after everything it stands over.
  if (const std::optional<std::string>& key = service_.preview().value()) {
    // An empty value or a missing callback does nothing.
    std::string choose = context.action("preview", [this](const std::string& value) {
      if (showPreview_ && !value.empty()) showPreview_(value);
    });
    Node list = el("select", {{"aria-label", "Example screen"}, {"data-action", std::move(choose)}});
    for (const std::string& each : previews_) {
      Node option = el("option", {{"value", each}}, {text(each)});
      if (each == *key) option.setAttribute("selected", "");
      list.append(std::move(option));
    }
    root.append(el("nav", {{"class", "previews"}, {"aria-label", "Example screens"}}, {std::move(list)}));
  }
  return root;
}

Node AppRoot::footer(RenderContext& context) {
  const AppUpdateStatus& app = service_.app().value();
  bool ready = service_.ready().value();
  Node foot = el("footer", {{"class", "app-foot"}}, {el("div", {{"class", "ornament"}, {"aria-hidden", "true"}}, {el("span", {{"class", "diamond"}})})});

  std::optional<std::string> line;
  // No update line shows before the service is ready or while an update is Available;
  // appUpdateLine may also give none.
  if (ready && app.state != AppUpdateState::Available) line = appUpdateLine(app);
  if (line) {
    Node paragraph = el("p", {{"role", "status"}, {"class", std::string(appTone(ready ? app.state : AppUpdateState::Idle))}},
                        {text(*line)});
    if (app.state == AppUpdateState::Ready) {
      std::string restart = context.action("restart", [this](const std::string&) { service_.installApp().detach(); });
      paragraph.append(text(" · "));
      paragraph.append(link("#", "Restart now", std::move(restart)));
    }
    foot.append(std::move(paragraph));
  }

  const std::string& support = service_.settings().discordInvite;
  std::string help = context.action("help", [this](const std::string&) {
    service_.openPage(service_.settings().discordInvite);
  });
  foot.append(el("p", {},
                 {text("Quillmark client " + service_.version().value() + " · "),
                  link(support, "Help and support on Discord", std::move(help))}));
  return foot;
}

}  // namespace quillmark
