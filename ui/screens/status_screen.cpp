/*
 * Builds the status screen: a header with the account and a Check now button, then groups for
 * account and app notes, one card per addon game and upload problems, then the play panel and the
 * settings panel. Each render reads the service's current values and registers its actions through
 * the render context; most actions start a service call and detach it. The tester and world-map
 * toggles keep their in-flight state in a Passing object held in the context's "passing" state. A
 * change that finishes after later renders updates that same object and then requests a rerender.
 */
#include "ui/screens/status_screen.hpp"

#include "ui/addon/addon_status_text.hpp"
#include "ui/game/games.hpp"
#include "ui/screens/kit.hpp"
#include "ui/screens/owner_line.hpp"
#include "ui/screens/parts.hpp"
#include "ui/screens/state_tone.hpp"
#include "ui/screens/time_ago.hpp"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillmark {

namespace {

// The toggles' passing state, shared with the changes that run after the
// render that started them (and that may outlive the screen).
struct Passing {
  // The value the user just asked for while setTester runs; empty when no change is in flight, so
  // the service's own value shows.
  std::optional<bool> testerWanted;
  // Set by the first world-paths toggle and not cleared anywhere in this file; it goes to
  // worldMapLine together with worldBusy.
  bool worldChanged = false;
  // True from the world-paths click until setWorldPaths settles, whether it succeeded or failed.
  bool worldBusy = false;
};

struct PassingSlot {
  // Each new slot makes a fresh Passing; the actions copy this shared_ptr, so the object lives as
  // long as any pending change that holds it.
  std::shared_ptr<Passing> passing = std::make_shared<Passing>();
};

struct Standing {
  std::string label;
  std::string tone;
};

// An active account has no standing line unless uploads are busy. signedOut and signingIn fall out
// of the switch and share "Not signed in".
std::optional<Standing> standingOf(const AccountState& account, bool uploading) {
  switch (account.state) {
    case AccountStatus::active:
      if (uploading) return Standing{"Uploading your play…", "q-uncommon"};
      return std::nullopt;
    case AccountStatus::unreachable: return Standing{"Offline for now", "q-poor"};
    case AccountStatus::pending: return Standing{"Waiting for approval", "q-gold"};
    case AccountStatus::blocked: return Standing{"Blocked", "q-error"};
    case AccountStatus::checking: return Standing{"Checking…", "muted"};
    case AccountStatus::signedOut:
    case AccountStatus::signingIn: break;
  }
  return Standing{"Not signed in", "q-gold"};
}

struct AddonCard {
  std::string gameName;
  std::string title;
  std::optional<std::string> installed;
  std::string text;
  std::string tone;
  bool working = false;
};

bool isWorking(const AddonStatus& status) { return status.state == "checking" || status.state == "updating"; }

// With several games the title names the game, for example "Quillmark for " plus its name; with
// one it is just "Quillmark addon". A notice containing "/reload" turns the tone gold whatever the
// state, and "Up to date." is used only when there is no notice.
AddonCard cardOf(Game game, const AddonStatus& status, bool several) {
  AddonCard card;
  card.gameName = std::string(gameName(game));
  card.title = several ? "Quillmark for " + card.gameName : "Quillmark addon";
  card.installed = status.installed;
  card.text = status.state == "up-to-date" && !status.notice ? "Up to date." : addonStatusText(status);
  card.tone = status.notice && status.notice->find("/reload") != std::string::npos
                  ? "q-gold"
                  : std::string(stateTone(status.state));
  card.working = isWorking(status);
  return card;
}

std::vector<AddonCard> addonCards(const std::optional<FolderRecord>& folder, const AddonStatus& addon,
                                  const std::vector<OtherGame>& others) {
  bool several = !others.empty();
  // The primary card always comes first, so the list is never empty; without a folder it is
  // labelled as Game::Forever. Each other game adds one card after it.
  std::vector<AddonCard> cards{cardOf(folder ? folder->game : Game::Forever, addon, several)};
  for (const OtherGame& other : others) cards.push_back(cardOf(other.record.game, other.status, several));
  return cards;
}

// Turns worldMapLine tones into colour classes; "working" and any unknown tone are muted.
std::string colourOf(const std::string& tone) {
  if (tone == "done") return "q-uncommon";
  if (tone == "error") return "q-error";
  return "muted";
}

Node smallText(std::string classes, std::string content) {
  return el("p", {{"class", "small " + classes}}, {text(std::move(content))});
}

// Waits for a setting's change, then runs `after` whatever its outcome; a
// failure then goes on to the loop's unhandled-failure handler.
template <typename T>
Task<void> settle(Task<T> change, std::function<void()> after) {
  // The failure is held back so `after` runs first. Otherwise a failed change would skip clearing
  // the busy state and the rerender, and the toggle would stay busy.
  std::exception_ptr failure;
  try {
    co_await change;
  } catch (...) {
    failure = std::current_exception();
  }
  after();
  // Rethrowing after cleanup lets the failure still reach the handler of the detached task.
  if (failure) std::rethrow_exception(failure);
}

Node header(RenderContext& context, RecorderService& service, bool busy) {
  const AccountState& account = service.account().value();
  Node who = el("div", {{"class", "who grow"}},
                {el("p", {{"class", "chapter"}}, {text("Signed in as")}),
                 el("h2", {{"class", "title"}, {"tabindex", "-1"}, {"data-focus-fallback", ""}},
                    {text(account.user ? account.user->name : "Your account")})});
  // The standing line uses the upload busy flag only to choose the active account's "Uploading"
  // label.
  if (std::optional<Standing> standing = standingOf(account, service.uploads().value().busy)) {
    who.append(smallText(standing->tone, standing->label));
  }
  // The connection line is shown only for an active account; the "on" class marks the live state.
  if (account.state == AccountStatus::active) {
    bool live = service.live().value() == EventStreamState::live;
    Node line = el("p", {{"role", "status"}, {"class", "small listening"}},
                   {text(live ? "Connected" : "Reconnecting…")});
    if (live) line.addClass("on");
    who.append(std::move(line));
  }
  // The action captures the service by reference, so the service must outlive the registered
  // actions. The started check is detached and not awaited here.
  std::string check = context.action("check-now", [&service](const std::string&) { service.checkNow().detach(); });
  // While anything is busy, the button is disabled and its icon is replaced by a spinner.
  Node checkButton = button("btn-quiet btn-small", {busy ? spinner() : icon("arrows-clockwise"), text("Check now")},
                            std::move(check), busy);
  checkButton.setAttribute("title", "Look for addon and app updates now");
  return el("header", {{"class", "status-head"}}, {std::move(who), std::move(checkButton)});
}

std::optional<Node> accountNote(RenderContext& context, RecorderService& service) {
  const AccountState& account = service.account().value();
  // Only blocked, unreachable and signed-out accounts get a note; every other state gives none. A
  // blocked account without a message shows empty title text.
  switch (account.state) {
    case AccountStatus::blocked:
      return note("note error tooltip", "alert", "prohibit", {text(account.message.value_or(""))},
                  {el("p", {}, {text("Nothing is uploaded from this computer.")})});
    case AccountStatus::unreachable:
      return note("note warn tooltip", "status", "wifi-slash", {text("Can't reach Quillmark right now")},
                  {el("p", {}, {text("Your sessions wait on this computer and upload when it is back.")})});
    case AccountStatus::signedOut: {
      std::string signIn = context.action("sign-in", [&service](const std::string&) { service.signIn(); });
      return note("note warn tooltip", "alert", "sign-in", {text(account.message.value_or("You are not signed in."))},
                  {el("div", {{"class", "actions"}},
                      {button("btn-small", {icon("discord-logo"), text("Sign in with Discord")}, std::move(signIn))})});
    }
    default: return std::nullopt;
  }
}

// The update found while "Update Quillmark by itself" is off.
std::optional<Node> appNote(RenderContext& context, RecorderService& service) {
  const AppUpdateStatus& app = service.app().value();
  // No note unless an update is Available.
  if (app.state != AppUpdateState::Available) return std::nullopt;
  std::string install = context.action("install", [&service](const std::string&) { service.installApp().detach(); });
  return note("note info tooltip", "status", "sparkle", {text("Quillmark "), isolated(app.latest.value_or("")), text(" is ready")},
              {el("div", {{"class", "actions"}}, {button("btn-small", {text("Install and restart")}, std::move(install))})});
}

Node addonArticle(const AddonCard& card, std::size_t position) {
  // The id is built from the card's position, so within one render each article's aria-labelledby
  // points at its own heading.
  std::string titleId = "addon-title-" + std::to_string(position);
  Node kind = el("p", {{"class", "small kind q-common"}}, {text(card.gameName + " · ")});
  // The kind line reads "<game> · Version X" when an installed version is known, otherwise "<game>
  // · Not installed yet".
  if (card.installed) {
    kind.append(text("Version "));
    kind.append(isolated(*card.installed));
  } else {
    kind.append(text("Not installed yet"));
  }
  Node article = el("article", {{"class", "addon tooltip"}, {"aria-labelledby", titleId}},
                    {el("div", {{"class", "row"}},
                        {el("span", {{"class", "slot"}}, {icon("scroll")}),
                         el("div", {}, {el("h3", {{"id", titleId}, {"class", "q-epic"}}, {text(card.title)}),
                                        std::move(kind)})}),
                     el("p", {{"role", "status"}, {"class", "addon-line " + card.tone}}, {text(card.text)})});
  // The bar shows only while the state is checking or updating.
  if (card.working) article.append(progressBar());
  return article;
}

Node problemNote(RenderContext& context, const UploadProblem& problem, std::size_t position) {
  OwnerLine owner(problem.owner);
  std::vector<Node> body{el("p", {}, {text(problem.message)})};
  if (problem.retrying) body.push_back(el("p", {{"class", "muted"}}, {text("Trying again shortly.")}));
  // A retrying problem gets a warning note with an hourglass and the extra "Trying again shortly."
  // line. Otherwise it is an error note. The child key "problem-i" follows the list position.
  return note(problem.retrying ? "note tooltip warn" : "note tooltip error", "alert",
              problem.retrying ? "hourglass-medium" : "warning",
              {context.child("problem-" + std::to_string(position), owner)}, std::move(body));
}

Node playPanel(RenderContext& context, const UploadStatus& uploads, const std::optional<FolderRecord>& folder) {
  Node uploaded = el("dd", {}, {el("span", {{"class", "q-common"}}, {text(std::to_string(uploads.count))})});
  // Example: count 12 with queued 3 reads "12 · 3 waiting"; when queued is 0, only the count
  // shows.
  if (uploads.queued > 0) {
    uploaded.append(el("span", {{"class", "q-gold"}}, {text(" · " + std::to_string(uploads.queued) + " waiting")}));
  }
  // The folder's full path goes into the title, and only the folder name is shown; both are empty
  // without a folder.
  Node game = el("dd", {{"class", "wide"}, {"title", folder ? folder->path : ""}});
  if (folder) {
    game.append(isolated(folder->folderName));
    if (folder->buildVersion) {
      game.append(text(" "));
      game.append(el("span", {{"class", "muted"}}, {text("("), isolated(*folder->buildVersion), text(")")}));
    }
  }
  Node play = el("section", {{"class", "frame panel"}, {"aria-labelledby", "play-title"}},
                 {el("h3", {{"id", "play-title"}, {"class", "panel-title"}}, {text("Your play")}),
                  el("dl", {{"class", "facts"}},
                     {el("dt", {{"class", "small muted"}}, {text("Uploaded")}), std::move(uploaded),
                      el("dt", {{"class", "small muted"}}, {text("Last upload")}),
                      el("dd", {}, {text(timeAgo(uploads.lastUploadAt))}),
                      el("dt", {{"class", "small muted wide"}}, {text("Game")}), std::move(game)})});
  // Only the primary folder's game is checked here; Classic extra folders get no line in this
  // panel.
  if (folder && folder->game == Game::Classic) {
    play.append(smallText("muted", "Classic Era play stays on this computer: Quillmark never uploads it."));
  }
  if (uploads.busy) play.append(progressBar());
  if (!uploads.recent.empty()) {
    Node list = el("ul", {{"class", "recent"}});
    // Children are keyed by index, "recent-i". A duplicate upload shows "already had it" instead
    // of its time.
    for (std::size_t i = 0; i < uploads.recent.size(); ++i) {
      const RecentUpload& entry = uploads.recent[i];
      OwnerLine owner(entry.owner);
      list.append(el("li", {},
                     {context.child("recent-" + std::to_string(i), owner),
                      el("span", {{"class", "muted small when"}},
                         {text(entry.duplicate ? "already had it" : timeAgo(entry.at))})}));
    }
    play.append(el("h4", {{"class", "panel-heading"}}, {text("Last uploads")}));
    play.append(std::move(list));
  }
  if (!uploads.notPlayed.empty()) {
    Node list = el("ul", {{"class", "recent quiet"}});
    for (std::size_t i = 0; i < uploads.notPlayed.size(); ++i) {
      const NotPlayedEntry& entry = uploads.notPlayed[i];
      OwnerLine owner(entry.owner);
      // The owner line gets the quiet class and is followed by the entry's own message.
      Node line = context.child("not-played-" + std::to_string(i), owner);
      line.addClass("quiet");
      list.append(el("li", {}, {std::move(line), smallText("q-poor not-played", entry.message)}));
    }
    play.append(el("h4", {{"class", "panel-heading"}}, {text("Not played yet")}));
    play.append(std::move(list));
  }
  return play;
}

// Lays out a named setting: its name, any extra lines below it, and its control beside them in one
// row.
Node setting(std::string name, std::vector<Node> lines, Node control) {
  Node about = el("div", {{"class", "setting-text"}}, {el("p", {{"class", "setting-name"}}, {text(std::move(name))})});
  for (Node& line : lines) about.append(std::move(line));
  return el("div", {{"class", "setting row"}}, {std::move(about), std::move(control)});
}

Node testerSetting(RenderContext& context, RecorderService& service, const std::shared_ptr<Passing>& passing,
                   bool hasClassic) {
  // While a change is in flight the toggle shows the requested value, so a click shows at once.
  // After it settles, the service's value shows again.
  bool tester = passing->testerWanted.value_or(service.tester().value());
  std::vector<Node> lines{smallText("muted", "Send your play to improve the routes; you also get the Tester role on Discord.")};
  if (hasClassic) lines.push_back(smallText("muted", "WoW: Forever only. Classic Era play is never uploaded."));
  if (!tester) {
    Node off = smallText("q-gold", "Off: your play stays on this computer and nothing is sent.");
    // The "Off" line is a status region, so it is announced when the toggle turns off.
    lines.push_back(off.setAttribute("role", "status"));
  }
  if (const std::optional<std::string>& error = service.testerError().value()) {
    lines.push_back(el("p", {{"role", "alert"}, {"class", "small q-error"}}, {icon("warning"), text(*error)}));
  }
  // The action and its continuation capture the render request and the shared Passing by value.
  // They can therefore rerender after this render has gone.
  RenderRequest rerender = context.renderRequest();
  std::string action = context.action("tester", [&service, passing, rerender](const std::string& value) {
    bool on = value == "true";
    // The wanted value is recorded before setTester starts, so any render during the change
    // already shows the new state.
    passing->testerWanted = on;
    settle(service.setTester(on), [passing, rerender] {
      // The request is cleared only after the change settles, success or failure; the rerender
      // then shows the service's value.
      passing->testerWanted.reset();
      rerender();
    }).detach();
  });
  Node control = toggle("Tester", tester, std::move(action));
  // aria-busy marks the toggle for exactly as long as a tester change is in flight.
  if (passing->testerWanted) control.setAttribute("aria-busy", "true");
  return setting("Tester", std::move(lines), std::move(control));
}

Node worldSetting(RenderContext& context, RecorderService& service, const std::shared_ptr<Passing>& passing) {
  std::vector<Node> lines{smallText(
      "muted", "The arrow walks round mountains, caves and buildings in every zone. About 50 MB more memory in game.")};
  // The world line depends on the addon status, the current setting and both passing flags; it is
  // absent when worldMapLine returns none.
  if (std::optional<WorldMapLine> world = worldMapLine(service.addon().value(), service.worldPaths().value(),
                                                       passing->worldChanged, passing->worldBusy)) {
    Node line = el("p", {{"role", "status"}, {"class", "small " + colourOf(world->tone)}});
    if (world->tone == "done") line.append(icon("check-circle"));
    if (world->tone == "error") line.append(icon("warning"));
    line.append(text(world->text));
    lines.push_back(std::move(line));
    // Only the "working" tone adds a progress bar, and it carries the reported percent.
    if (world->tone == "working") lines.push_back(progressBar(world->percent));
  }
  RenderRequest rerender = context.renderRequest();
  std::string action = context.action("world-paths", [&service, passing, rerender](const std::string& value) {
    // worldChanged is never reset, so the world line keeps knowing a change was made on this
    // screen; only worldBusy is cleared when the change settles.
    passing->worldChanged = true;
    passing->worldBusy = true;
    settle(service.setWorldPaths(value == "true"), [passing, rerender] {
      passing->worldBusy = false;
      rerender();
    }).detach();
  });
  return setting("Detailed world map paths", std::move(lines),
                 toggle("Detailed world map paths", service.worldPaths().value(), std::move(action)));
}

Node settingsPanel(RenderContext& context, RecorderService& service, const std::shared_ptr<Passing>& passing,
                   bool hasClassic) {
  // Autostart and app auto-update are fire-and-detach: the toggles show the service's values on
  // the next render, and there is no in-flight state.
  std::string autostart = context.action("autostart", [&service](const std::string& value) {
    service.setAutostart(value == "true").detach();
  });
  std::string autoUpdate = context.action("auto-update", [&service](const std::string& value) {
    service.setAutoAppUpdate(value == "true").detach();
  });
  std::vector<FolderRecord> folders;
  // Extra folders are listed only when a primary folder exists, and they come after it; with no
  // primary folder the list is empty.
  if (const std::optional<FolderRecord>& folder = service.folder().value()) {
    folders.push_back(*folder);
    for (const FolderRecord& extra : service.extraFolders().value()) folders.push_back(extra);
  }
  std::vector<Node> folderLines;
  for (const FolderRecord& each : folders) {
    folderLines.push_back(smallText("q-uncommon", std::string(gameName(each.game))));
    folderLines.push_back(el("p", {{"class", "path"}}, {text(each.path)}));
  }
  std::string change = context.action("change-folder", [&service](const std::string&) { service.changeFolder(); });
  std::string signOut = context.action("sign-out", [&service](const std::string&) { service.signOut().detach(); });

  return el("section", {{"class", "frame panel settings"}, {"aria-labelledby", "settings-title"}},
            {el("h3", {{"id", "settings-title"}, {"class", "panel-title"}}, {text("Settings")}),
             testerSetting(context, service, passing, hasClassic),
             setting("Start with the computer", {smallText("muted", "Waits in the tray so no session is missed.")},
                     toggle("Start with the computer", service.autostart().value() == true, std::move(autostart))),
             setting("Update Quillmark by itself", {},
                     toggle("Update Quillmark by itself", service.app().value().autoUpdate, std::move(autoUpdate))),
             worldSetting(context, service, passing),
             setting(folders.size() > 1 ? "Game folders" : "Game folder", std::move(folderLines),
                     button("btn-quiet btn-small", {text("Change")}, std::move(change))),
             setting("Account", {smallText("muted", "Signed in with Discord on this computer.")},
                     button("btn-quiet btn-small", {text("Sign out")}, std::move(signOut)))});
}

}  // namespace

Node StatusScreen::render(RenderContext& context) {
  // The Passing object comes from the context state keyed "passing", so each render of this screen
  // sees the same flags while that state lasts.
  std::shared_ptr<Passing> passing = context.state<PassingSlot>("passing").passing;
  const UploadStatus& uploads = service_.uploads().value();
  const std::optional<FolderRecord>& folder = service_.folder().value();

  std::vector<AddonCard> cards = addonCards(folder, service_.addon().value(), service_.others().value());
  // Any card that is checking or updating makes the header show as busy, as do busy uploads.
  bool addonWorking = std::any_of(cards.begin(), cards.end(), [](const AddonCard& c) { return c.working; });
  // Classic is detected by comparing each card's game name with Classic's, across the primary card
  // and all other games.
  bool hasClassic = std::any_of(cards.begin(), cards.end(), [](const AddonCard& c) {
    return c.gameName == gameName(Game::Classic);
  });

  // The parts that come and go sit in groups that stay (the theme lays out
  // their content as the screen's own), so the panels below them are the
  // same elements from render to render and keep the keyboard's focus.
  Node notes = el("div", {{"class", "group"}});
  if (std::optional<Node> account = accountNote(context, service_)) notes.append(std::move(*account));
  if (std::optional<Node> app = appNote(context, service_)) notes.append(std::move(*app));
  Node addons = el("div", {{"class", "group"}});
  for (std::size_t i = 0; i < cards.size(); ++i) addons.append(addonArticle(cards[i], i));
  Node problems = el("div", {{"class", "group"}});
  for (std::size_t i = 0; i < uploads.problems.size(); ++i) {
    problems.append(problemNote(context, uploads.problems[i], i));
  }
  Node screen = el("app-status", {},
                   {header(context, service_, uploads.busy || addonWorking), std::move(notes), std::move(addons),
                    std::move(problems)});
  // The play and settings panels always follow the three groups, in this order.
  screen.append(playPanel(context, uploads, folder));
  screen.append(settingsPanel(context, service_, passing, hasClassic));
  return screen;
}

}  // namespace quillmark
