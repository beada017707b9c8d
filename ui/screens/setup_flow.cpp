/*
 * Renders the four-step set-up as an <app-setup> element: the step list, a lead line, a frame
 * whose header and body follow the step being viewed, and a navigation row. FlowState, kept across
 * renders by the context under "flow", holds the viewed step apart from the step the service's
 * state has reached, along with the folders ticked in a candidate choice. Each body builder reads
 * the service's current cell values and registers handlers through context.action. Those handlers
 * call the service or change FlowState, and the dispatch that runs them asks for the next render.
 */
#include "ui/screens/setup_flow.hpp"

#include "ui/addon/addon_status_text.hpp"
#include "ui/game/candidate_label.hpp"
#include "ui/game/candidate_selection.hpp"
#include "ui/game/games.hpp"
#include "ui/screens/kit.hpp"
#include "ui/screens/parts.hpp"
#include "ui/screens/setup_steps.hpp"
#include "ui/screens/state_tone.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace quillmark {

namespace {

// The step shown and the ticked folders, for as long as the flow is shown:
// the shown step follows each change of the reached step, and the ticks go
// with each new detection.
class FlowState {
 public:
  // Folder, changingFolder and account are the three inputs of reachedStep, so a change to any of
  // them recomputes the reached step. Until one of them first notifies, view and reached_ both
  // stay at Game.
  explicit FlowState(RecorderService& service) : service_(service) {
    auto reachedMayChange = [this](const auto&) { follow(); };
    subscriptions_.push_back(service_.folder().subscribe(reachedMayChange));
    subscriptions_.push_back(service_.changingFolder().subscribe(reachedMayChange));
    subscriptions_.push_back(service_.account().subscribe(reachedMayChange));
    // A new detection clears the ticks, so candidates ticked from an earlier detection never carry
    // over into the next choice.
    subscriptions_.push_back(
        service_.detection().subscribe([this](const std::optional<DetectionResult>&) { selected.clear(); }));
  }

  SetupStep reached() const { return reached_; }

  // Public, because the Back and Next handlers move it within the limits that navigation checks.
  SetupStep view = SetupStep::Game;
  std::vector<FolderCandidate> selected;

 private:
  // The first call sets the view straight to the reached step. Later calls hand the view and the
  // new step to stepToShow, but only when the reached step actually changed, so a notification
  // that leaves it unchanged keeps the step the user navigated to.
  void follow() {
    SetupStep now = reachedStep(service_.folder().value().has_value(), service_.changingFolder().value(),
                                service_.account().value());
    if (!started_) {
      view = now;
      started_ = true;
    } else if (now != reached_) {
      view = stepToShow(view, now);
    }
    reached_ = now;
  }

  RecorderService& service_;
  SetupStep reached_ = SetupStep::Game;
  bool started_ = false;
  std::vector<Subscription> subscriptions_;
};

Node para(std::string classes, std::string content) {
  return el("p", {{"class", std::move(classes)}}, {text(std::move(content))});
}

Node actions(std::vector<Node> buttons) { return el("div", {{"class", "actions"}}, std::move(buttons)); }

Node quiet(std::string label, std::string action) {
  return button("btn-quiet btn-small", {text(std::move(label))}, std::move(action));
}

// The status role lets assistive technology announce the text; the spinner beside it is
// decoration.
Node statusRow(std::string content) {
  return el("div", {{"role", "status"}, {"class", "status-row"}},
            {spinner(), el("span", {{"class", "muted"}}, {text(std::move(content))})});
}

// While there is no user code yet, the code paragraph is rendered empty.
Node codeBox(std::string caption, const AccountState& account) {
  return el("div", {{"class", "tooltip code-box"}},
            {para("small", std::move(caption)), para("code", account.userCode.value_or(""))});
}

Node listeningLine(bool live, std::string liveText, std::string otherText) {
  Node line = el("p", {{"role", "status"}, {"class", "small listening"}},
                 {text(live ? std::move(liveText) : std::move(otherText))});
  // The "on" class marks the live state in addition to the wording.
  if (live) line.addClass("on");
  return line;
}

Node blockedNote(const AccountState& account) {
  return note("note error tooltip", "alert", "prohibit", {text(account.message.value_or(""))},
              {el("p", {}, {text("Nothing is uploaded from this computer.")})});
}

// The indeterminate bar appears only when the caller asks for it and the state is "checking" or
// "updating"; doneBody asks for it only on the main addon's card.
Node addonCard(std::string title, const AddonStatus& status, bool withProgress) {
  Node about = el("div", {{"class", "item-text"}},
                  {para("q-epic name", std::move(title)),
                   el("p", {{"role", "status"}, {"class", "small " + std::string(stateTone(status.state))}},
                      {text(addonStatusText(status))})});
  if (withProgress && (status.state == "checking" || status.state == "updating")) about.append(progressBar());
  return el("div", {{"class", "item tooltip addon"}},
            {el("span", {{"class", "slot"}}, {icon("scroll")}), std::move(about)});
}

// The folder's name and the detection's label of it, in the label's tone.
Node candidateHeading(const FolderCandidate& candidate) {
  // The label's tone is used twice, as a class on the folder name and on the label text.
  CandidateLabel label = candidateLabel(candidate);
  std::string tone(label.tone);
  // A span, not a paragraph: the heading also stands inside a choice's button.
  return el("span", {{"class", "candidate"}},
            {isolated(candidate.folderName, "name " + tone), text(" "),
             el("span", {{"class", tone}}, {text(std::string(label.label))})});
}

struct Marker {
  std::string text;
  std::string classes;
};

// Tested in this order: the Game step with a folder in place gives a check mark, Approval while
// not let in gives a grey "!", Done gives "?", and anything else gives a pulsing "!". For example,
// Approval once let in falls through to the pulsing "!".
Marker markerOf(SetupStep view, bool folderDone, bool letIn) {
  if (view == SetupStep::Game && folderDone) return {"\u2714", "marker done"};
  if (view == SetupStep::Approval && !letIn) return {"!", "marker grey"};
  if (view == SetupStep::Done) return {"?", "marker pulse"};
  return {"!", "marker pulse"};
}

bool isLetIn(const AccountState& account) {
  // Counts as let in only while still signing in, with letIn equal to true.
  return account.state == AccountStatus::signingIn && account.letIn == true;
}

Node stepList(SetupStep view, SetupStep reached) {
  Node list = el("ol");
  for (SetupStep step : kSetupSteps) {
    Node item = el("li", {{"class", std::string(stepGem(step, view, reached))}},
                   {el("span", {{"class", "gem"}, {"aria-hidden", "true"}}),
                    el("span", {{"class", "label"}}, {text(std::string(stepLabel(step)))})});
    // aria-current marks only the viewed step, which may be behind the reached one.
    if (step == view) item.setAttribute("aria-current", "step");
    list.append(std::move(item));
  }
  return el("nav", {{"class", "steps"}, {"aria-label", "Setup steps"}}, {std::move(list)});
}

Node frameHeader(SetupStep view, bool folderDone, const AccountState& account) {
  Marker marker = markerOf(view, folderDone, isLetIn(account));
  // Once the user is let in, the Approval step's title asks for approval in place of stepTitle's.
  std::string title =
      isLetIn(account) && view == SetupStep::Approval ? "Approve this computer" : std::string(stepTitle(view));
  // "Step N" is the step's underlying enum value plus one, against a fixed total of four. The h2's
  // id is what the section's aria-labelledby names. tabindex -1 lets the heading take focus
  // without joining the tab order, and data-focus-fallback renders as a bare attribute because its
  // value is empty.
  return el("header", {{"class", "quest-head"}},
            {el("span", {{"class", marker.classes}, {"aria-hidden", "true"}}, {text(marker.text)}),
             el("div", {},
                {para("chapter", "Step " + std::to_string(static_cast<int>(view) + 1) + " of 4"),
                 el("h2", {{"class", "title"}, {"id", "step-title"}, {"tabindex", "-1"}, {"data-focus-fallback", ""}},
                    {text(title)})})});
}

// "Use this folder" or "Use these folders": the root service's useFolders,
// nothing for none.
std::string useAction(RenderContext& context, RecorderService& service,
                      std::function<std::vector<FolderCandidate>()> candidates) {
  // candidates is called at click time, not at render time, so a choice's handler sees any ticks
  // made since the render; an empty result starts nothing.
  return context.action("use", [&service, candidates](const std::string&) {
    std::vector<FolderCandidate> chosen = candidates();
    if (!chosen.empty()) service.useFolders(std::move(chosen)).detach();
  });
}

std::string pickAction(RenderContext& context, RecorderService& service) {
  // foundPicks, candidateChoice and nothingFound call this from separate branches of gameBody, so
  // "pick" is registered at most once per render.
  return context.action("pick", [&service](const std::string&) { service.pickFolder().detach(); });
}

Node chosenFolders(RenderContext& context, RecorderService& service, const std::vector<FolderRecord>& chosen) {
  Node cards = el("div", {{"class", "chosen"}});
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const FolderRecord& each = chosen[i];
    Node card = el("div", {{"class", "item tooltip"}},
                   {el("span", {{"class", "slot"}}, {icon("folder-open")}),
                    el("div", {{"class", "item-text"}},
                       {para("q-uncommon name", each.folderName),
                        para("small q-uncommon", std::string(gameName(each.game))), para("path", each.path)})});
    // Only the first card, the main folder, carries the Change button.
    if (i == 0) {
      card.append(quiet("Change", context.action("change", [&service](const std::string&) { service.changeFolder(); })));
    }
    cards.append(std::move(card));
  }
  const AddonStatus& addon = service.addon().value();
  cards.append(el("p", {{"role", "status"}, {"class", "addon-line small " + std::string(stateTone(addon.state))}},
                  {text(addonStatusText(addon))}));
  return cards;
}

std::vector<Node> foundPicks(RenderContext& context, RecorderService& service,
                             const std::vector<FolderCandidate>& picks) {
  Node card = el("div", {{"class", "item tooltip found"}});
  for (const FolderCandidate& pick : picks) {
    card.append(el("div", {{"class", "row"}},
                   {el("span", {{"class", "slot"}}, {icon("folder-open")}),
                    el("div", {{"class", "item-text"}}, {candidateHeading(pick), para("path", pick.path)})}));
    card.append(para("small reason", pick.reason));
  }
  // picks is captured by value, so the handler uses the list this render showed.
  std::string use = useAction(context, service, [picks] { return picks; });
  return {std::move(card),
          actions({quiet("Choose another…", pickAction(context, service)),
                   button("btn-small", {text(picks.size() > 1 ? "Use these folders" : "Use this folder")},
                          std::move(use))})};
}

std::vector<Node> candidateChoice(RenderContext& context, RecorderService& service, FlowState& flow,
                                  const std::vector<FolderCandidate>& others) {
  std::vector<Node> parts{para("small muted", "Which folders do you play? One per game.")};
  for (std::size_t i = 0; i < others.size(); ++i) {
    const FolderCandidate& candidate = others[i];
    // A candidate counts as ticked when its path matches a ticked one, so two folders with one
    // name stay apart.
    bool picked = std::any_of(flow.selected.begin(), flow.selected.end(),
                              [&](const FolderCandidate& s) { return s.path == candidate.path; });
    // The path tells apart two folders of one name on two disks: the
    // tooltip shows it and assistive technology reads it as the description.
    Node choice = el("button", {{"type", "button"}, {"class", "item tooltip choice"}, {"title", candidate.path},
                                {"aria-pressed", picked ? "true" : "false"}},
                     {el("span", {{"class", "slot"}}, {icon(picked ? "check-square" : "folder")}),
                      el("span", {{"class", "item-text"}},
                         {candidateHeading(candidate), el("span", {{"class", "path"}}, {text(candidate.reason)})})});
    if (picked) choice.addClass("picked");
    // A candidate that canUseCandidate rejects gets the disabled attribute and no action. The
    // action id carries the index, so "toggle-0", "toggle-1" and so on stay distinct within one
    // render.
    if (canUseCandidate(candidate)) {
      choice.setAttribute("data-action", context.action("toggle-" + std::to_string(i),
                                                        [&flow, candidate](const std::string&) {
                                                          // toggleSelection's result replaces the ticks, and
                                                          // the render that the dispatch asks for shows them.
                                                          flow.selected = toggleSelection(flow.selected, candidate);
                                                        }));
    } else {
      choice.setAttribute("disabled", "");
    }
    parts.push_back(std::move(choice));
  }
  std::string use = useAction(context, service, [&flow] { return flow.selected; });
  // With nothing ticked the use button is unavailable; its label turns plural only from two ticks
  // on.
  parts.push_back(actions({quiet("Choose another folder…", pickAction(context, service)),
                           button("btn-small", {text(flow.selected.size() > 1 ? "Use these folders" : "Use this folder")},
                                  std::move(use), flow.selected.empty())}));
  return parts;
}

// Offers to run detection again, or to pick a folder by hand.
Node nothingFound(RenderContext& context, RecorderService& service) {
  std::string again = context.action("detect", [&service](const std::string&) { service.detect().detach(); });
  return note("note warn tooltip", "", "folder-dashed", {text("No WoW: Forever or Classic Era folder was found")},
              {el("p", {},
                  {text("Choose the folder the game is installed in, for example "),
                   el("code", {}, {text("World of Warcraft\\_classic_beta_")}), text(" or "),
                   el("code", {}, {text("World of Warcraft\\_classic_era_")}), text(".")}),
               actions({quiet("Look again", std::move(again)),
                        button("btn-small", {text("Choose folder…")}, pickAction(context, service))})});
}

// A stored folder that the host refused at the start, named so that the user
// can choose it again in the dialog, which grants it anew.
Node chooseAgain(RenderContext& context, RecorderService& service, const FolderRecord& folder) {
  // Uses its own id, "pick-again", because this note can stand beside the found picks or the
  // candidate choice, which register "pick".
  return note("note warn tooltip lost", "alert", "folder-dashed", {text("Choose your game folder again")},
              {el("p", {},
                  {text("Quillmark may no longer open "), el("code", {}, {text(folder.path)}),
                   text(". Choose it again, or another one, to carry on.")}),
               actions({button("btn-small", {text("Choose folder…")},
                               context.action("pick-again", [&service](const std::string&) {
                                 service.pickFolder().detach();
                               }))})});
}

std::vector<Node> gameBody(RenderContext& context, RecorderService& service, FlowState& flow) {
  const std::optional<FolderRecord>& folder = service.folder().value();
  const std::optional<DetectionResult>& detection = service.detection().value();
  const bool changingFolder = service.changingFolder().value();
  // picks come from the detection; others are filled only when it has no picks, so the two lists
  // are never both filled.
  std::vector<FolderCandidate> picks = detection ? detection->picks : std::vector<FolderCandidate>{};
  std::vector<FolderCandidate> others =
      detection && detection->picks.empty() ? detection->candidates : std::vector<FolderCandidate>{};
  std::vector<FolderRecord> chosen;
  // chosen lists the main folder first and then the extra ones, and stays empty without a main
  // folder even when extras exist.
  if (folder) {
    chosen.push_back(*folder);
    for (const FolderRecord& extra : service.extraFolders().value()) chosen.push_back(extra);
  }

  std::vector<Node> body{para("muted small",
                              "Where WoW: Forever or WoW Classic Era is installed (or both). Quillmark only touches its "
                              "own addon folder and its saved data there.")};
  auto add = [&body](std::vector<Node> parts) {
    for (Node& part : parts) body.push_back(std::move(part));
  };
  const std::optional<FolderRecord>& refused = service.folderToChooseAgain().value();
  if (refused) body.push_back(chooseAgain(context, service, *refused));
  // The first matching case wins: the chosen folders while not changing, else a spinner while
  // detecting, else the detection's picks, else its candidates, else the nothing-found note unless
  // the choose-again note already offers a folder choice. While the folder is being changed, the
  // detection's results show in place of the cards.
  if (folder && !changingFolder) {
    body.push_back(chosenFolders(context, service, chosen));
  } else if (service.detecting().value()) {
    body.push_back(el("div", {{"role", "status"}, {"class", "item tooltip"}},
                      {spinner(), el("span", {}, {text("Looking for the game…")})}));
  } else if (!picks.empty()) {
    add(foundPicks(context, service, picks));
  } else if (!others.empty()) {
    add(candidateChoice(context, service, flow, others));
  } else if (!refused) {
    body.push_back(nothingFound(context, service));
  }

  auto classicCandidate = [](const FolderCandidate& c) { return gameOfFolder(c) == Game::Classic; };
  // The Classic note shows when any chosen folder, pick or candidate belongs to Classic Era.
  if (std::any_of(chosen.begin(), chosen.end(), [](const FolderRecord& f) { return f.game == Game::Classic; }) ||
      std::any_of(picks.begin(), picks.end(), classicCandidate) ||
      std::any_of(others.begin(), others.end(), classicCandidate)) {
    body.push_back(para("small muted", "Classic Era play is never uploaded: Quillmark only keeps the addon up to date there."));
  }
  // Offered only while changing a folder that is already set; setChangingFolder(false) brings the
  // chosen cards back.
  if (changingFolder && folder) {
    body.push_back(quiet("Keep the current folder", context.action("keep", [&service](const std::string&) {
      service.setChangingFolder(false);
    })));
  }
  return body;
}

Node openAgainAndCancel(RenderContext& context, RecorderService& service) {
  std::string open = context.action("open-again", [&service](const std::string&) {
    // An absent verify URL is passed on as empty text.
    service.openPage(service.account().value().verifyUrl.value_or(""));
  });
  std::string cancel = context.action("cancel", [&service](const std::string&) { service.cancelSignIn(); });
  return actions({quiet("Open the page again", std::move(open)), quiet("Cancel", std::move(cancel))});
}

std::vector<Node> signInBody(RenderContext& context, RecorderService& service) {
  const AccountState& account = service.account().value();
  std::vector<Node> body{para("muted small",
                              "In your browser. Discord only shares your name, and the app remembers this computer: "
                              "no password to keep.")};
  // Cases in order: signing in with a code shows the code with wait and cancel; signing in without
  // a code, or checking, shows only a status row; any other state offers the sign-in button, after
  // a warning when signed out with a message.
  if (account.state == AccountStatus::signingIn && account.userCode) {
    body.push_back(codeBox(
        "Your browser opened the sign-in page. Check that it shows this code, then approve this computer:", account));
    body.push_back(statusRow("Waiting for the browser…"));
    body.push_back(openAgainAndCancel(context, service));
  } else if (account.state == AccountStatus::signingIn) {
    body.push_back(statusRow("Starting sign-in…"));
  } else if (account.state == AccountStatus::checking) {
    body.push_back(statusRow("Checking your account…"));
  } else {
    if (account.state == AccountStatus::signedOut && account.message) {
      body.push_back(note("note warn tooltip", "alert", "warning", {text(*account.message)}));
    }
    std::string signIn = context.action("sign-in", [&service](const std::string&) { service.signIn(); });
    body.push_back(el("div", {{"class", "actions start"}},
                      {button("", {icon("discord-logo"), text("Sign in with Discord")}, std::move(signIn))}));
  }
  return body;
}

std::vector<Node> approvalBody(RenderContext& context, RecorderService& service) {
  const AccountState& account = service.account().value();
  const char* listening = "Listening: this moves on the moment Tavek approves.";
  // Three cases: when let in, it asks for approval in the browser; still signing in but not let
  // in, it waits with the code; any other state offers Check now and Sign out. The two listening
  // lines take liveness from different places: account.live while signing in, the service's live
  // cell otherwise.
  if (isLetIn(account)) {
    return {el("p", {{"role", "status"}, {"class", "parchment wait"}},
               {text("Tavek let you in. Your browser's page shows Approve now (it reloads by itself): approve this "
                     "computer there.")}),
            codeBox("Check that the page shows this code:", account), statusRow("Waiting for the browser…"),
            openAgainAndCancel(context, service)};
  }
  if (account.state == AccountStatus::signingIn) {
    return {para("parchment wait",
                 "You are signed in, but Quillmark is invite-only: Tavek approves each new account. Once he has, the "
                 "page in your browser shows Approve by itself: approve this computer there with the same code."),
            codeBox("The code stays valid for a while:", account),
            listeningLine(account.live == true, listening, "Checking every 15 seconds."),
            openAgainAndCancel(context, service)};
  }
  std::string check = context.action("check-now", [&service](const std::string&) { service.checkNow().detach(); });
  std::string signOut = context.action("sign-out", [&service](const std::string&) { service.signOut().detach(); });
  return {el("p", {{"role", "status"}, {"class", "parchment"}},
             {text("Quillmark is invite-only, so Tavek approves each new account. This step moves on by itself once "
                   "he has; your sessions wait on this computer until then.")}),
          listeningLine(service.live().value() == EventStreamState::live, listening, "Checking every few minutes."),
          actions({quiet("Check now", std::move(check)), quiet("Sign out", std::move(signOut))})};
}

std::vector<Node> doneBody(RecorderService& service) {
  const AccountState& account = service.account().value();
  const std::optional<FolderRecord>& folder = service.folder().value();
  std::vector<Node> body;
  // A blocked account shows only the blocked note above the addon cards. Otherwise it shows the
  // signed-in line, with the Classic wording when the main folder is Classic Era, plus a status
  // note when Quillmark is unreachable.
  if (account.state == AccountStatus::blocked) {
    body.push_back(blockedNote(account));
  } else {
    bool classicOnly = folder && folder->game == Game::Classic;
    // Without a user record the line reads "Signed in as you".
    body.push_back(el("p", {{"class", "signed-in"}},
                      {text("Signed in as "),
                       isolated(account.user ? account.user->name : "you", "q-gold"),
                       text(classicOnly ? ". Play as usual: Quillmark keeps the addon up to date. Classic Era play "
                                          "stays on this computer and is never uploaded."
                                        : ". Play as usual: after each session Quillmark sends what the addon noted, "
                                          "and the routes get better.")}));
    if (account.state == AccountStatus::unreachable) {
      body.push_back(note("note warn tooltip", "status", "wifi-slash",
                          {text("Can't reach Quillmark right now. Your sessions wait and upload when it is back.")}));
    }
  }
  body.push_back(addonCard("Quillmark addon", service.addon().value(), true));
  // One card for each other game, without a progress bar.
  for (const OtherGame& other : service.others().value()) {
    body.push_back(addonCard("Quillmark for " + std::string(gameName(other.record.game)), other.status, false));
  }
  return body;
}

Node navigation(RenderContext& context, FlowState& flow, const std::function<void()>& finished) {
  Node nav = el("div", {{"class", "step-nav row"}});
  // Back exists only on the SignIn step; its handler checks the step again, since it runs at click
  // time.
  if (flow.view == SetupStep::SignIn) {
    nav.append(button("btn-quiet btn-small", {icon("caret-left"), text("Back")},
                      context.action("back", [&flow](const std::string&) {
                        if (flow.view == SetupStep::SignIn) flow.view = SetupStep::Game;
                      })));
  }
  nav.append(el("span", {{"class", "grow"}}));
  // On Done, Finish calls the `finished` callback copied into the handler. Elsewhere Next is
  // unavailable while the view is at or past the reached step; otherwise it jumps straight to the
  // reached step, skipping any steps in between.
  if (flow.view == SetupStep::Done) {
    nav.append(button("btn-small", {text("Finish"), icon("caret-right")},
                      context.action("finish", [finished](const std::string&) { finished(); })));
  } else {
    nav.append(button("btn-small", {text("Next"), icon("caret-right")},
                      context.action("next", [&flow](const std::string&) {
                        if (flow.view < flow.reached()) flow.view = flow.reached();
                      }),
                      flow.view >= flow.reached()));
  }
  return nav;
}

}  // namespace

Node SetupFlow::render(RenderContext& context) {
  FlowState& flow = context.state<FlowState>("flow", service_);
  const SetupStep view = flow.view;
  // Drives the Game step's check mark: a folder is set and is not being changed.
  const bool folderDone = service_.folder().value() && !service_.changingFolder().value();

  Node setup = el("app-setup", {}, {stepList(view, flow.reached())});
  // On the other steps the line keeps its place, empty and hidden: were it
  // gone, the page would build the step and its buttons anew and the
  // keyboard's focus would go with them.
  if (view == SetupStep::Game) {
    setup.append(para("lead",
                      "Quillmark installs the guide addon, keeps it up to date, and sends your play back so the "
                      "routes get better."));
  } else {
    setup.append(el("p", {{"class", "lead"}, {"hidden", ""}}));
  }
  std::vector<Node> body;
  switch (view) {
    case SetupStep::Game: body = gameBody(context, service_, flow); break;
    case SetupStep::SignIn: body = signInBody(context, service_); break;
    case SetupStep::Approval: body = approvalBody(context, service_); break;
    case SetupStep::Done: body = doneBody(service_); break;
  }
  // aria-labelledby names the h2 that frameHeader gives the id "step-title".
  Node frame = el("section", {{"class", "quest frame"}, {"aria-labelledby", "step-title"}},
                  {frameHeader(view, folderDone, service_.account().value())});
  for (Node& part : body) frame.append(std::move(part));
  setup.append(std::move(frame));
  setup.append(navigation(context, flow, finished_));
  return setup;
}

}  // namespace quillmark
