#include "ui/screens/setup_flow.hpp"

#include "ui/game/addon_status_text.hpp"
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
  explicit FlowState(RecorderService& service) : service_(service) {
    auto reachedMayChange = [this](const auto&) { follow(); };
    subscriptions_.push_back(service_.folder().subscribe(reachedMayChange));
    subscriptions_.push_back(service_.changingFolder().subscribe(reachedMayChange));
    subscriptions_.push_back(service_.account().subscribe(reachedMayChange));
    subscriptions_.push_back(
        service_.detection().subscribe([this](const std::optional<DetectionResult>&) { selected.clear(); }));
  }

  SetupStep reached() const { return reached_; }

  SetupStep view = SetupStep::Game;
  std::vector<FolderCandidate> selected;

 private:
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

Node statusRow(std::string content) {
  return el("div", {{"role", "status"}, {"class", "status-row"}},
            {spinner(), el("span", {{"class", "muted"}}, {text(std::move(content))})});
}

Node codeBox(std::string caption, const AccountState& account) {
  return el("div", {{"class", "tooltip code-box"}},
            {para("small", std::move(caption)), para("code", account.userCode.value_or(""))});
}

Node listeningLine(bool live, std::string liveText, std::string otherText) {
  Node line = el("p", {{"role", "status"}, {"class", "small listening"}},
                 {text(live ? std::move(liveText) : std::move(otherText))});
  if (live) line.addClass("on");
  return line;
}

Node blockedNote(const AccountState& account) {
  return note("note error tooltip", "alert", "prohibit", {text(account.message.value_or(""))},
              {el("p", {}, {text("Nothing is uploaded from this computer.")})});
}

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
  CandidateLabel label = candidateLabel(candidate);
  std::string tone(label.tone);
  return el("p", {{"class", "candidate"}},
            {el("span", {{"class", "name " + tone}}, {text(candidate.folderName)}), text(" "),
             el("span", {{"class", tone}}, {text(std::string(label.label))})});
}

struct Marker {
  std::string text;
  std::string classes;
};

Marker markerOf(SetupStep view, bool folderDone, bool letIn) {
  if (view == SetupStep::Game && folderDone) return {"\u2714", "marker done"};
  if (view == SetupStep::Approval && !letIn) return {"!", "marker grey"};
  if (view == SetupStep::Done) return {"?", "marker pulse"};
  return {"!", "marker pulse"};
}

}  // namespace

Node SetupFlow::render(RenderContext& context) {
  RecorderService& service = service_;
  FlowState& flow = context.state<FlowState>("flow", service);

  const std::optional<FolderRecord>& folder = service.folder().value();
  const AccountState& account = service.account().value();
  const std::optional<DetectionResult>& detection = service.detection().value();
  const AddonStatus& addon = service.addon().value();
  const bool changingFolder = service.changingFolder().value();
  const SetupStep reached = flow.reached();
  const SetupStep view = flow.view;
  const bool canNext = view < reached;
  const bool canBack = view == SetupStep::SignIn;
  const bool folderDone = folder && !changingFolder;
  const bool letIn = account.state == AccountStatus::signingIn && account.letIn == true;

  std::vector<FolderCandidate> picks = detection ? detection->picks : std::vector<FolderCandidate>{};
  std::vector<FolderCandidate> others =
      detection && detection->picks.empty() ? detection->candidates : std::vector<FolderCandidate>{};
  std::vector<FolderRecord> chosen;
  if (folder) {
    chosen.push_back(*folder);
    for (const FolderRecord& extra : service.extraFolders().value()) chosen.push_back(extra);
  }
  auto classicCandidate = [](const FolderCandidate& c) { return gameOfFolder(c) == Game::Classic; };
  const bool showsClassic =
      std::any_of(chosen.begin(), chosen.end(), [](const FolderRecord& f) { return f.game == Game::Classic; }) ||
      std::any_of(picks.begin(), picks.end(), classicCandidate) ||
      std::any_of(others.begin(), others.end(), classicCandidate);

  Node flowNode = el("app-setup");

  // The step list.
  Node list = el("ol");
  for (SetupStep step : kSetupSteps) {
    Node item = el("li", {{"class", std::string(stepGem(step, view, reached))}},
                   {el("span", {{"class", "gem"}, {"aria-hidden", "true"}}),
                    el("span", {{"class", "label"}}, {text(std::string(stepLabel(step)))})});
    if (step == view) item.setAttribute("aria-current", "step");
    list.append(std::move(item));
  }
  flowNode.append(el("nav", {{"class", "steps"}, {"aria-label", "Setup steps"}}, {std::move(list)}));

  if (view == SetupStep::Game) {
    flowNode.append(para("lead",
                         "Quillmark installs the guide addon, keeps it up to date, and sends your play back so the "
                         "routes get better."));
  }

  // The step's frame: its header, then its body.
  Marker marker = markerOf(view, folderDone, letIn);
  std::string title = letIn && view == SetupStep::Approval ? "Approve this computer" : std::string(stepTitle(view));
  int number = static_cast<int>(view) + 1;
  Node frame = el("section", {{"class", "quest frame"}, {"aria-labelledby", "step-title"}},
                  {el("header", {{"class", "quest-head"}},
                      {el("span", {{"class", marker.classes}, {"aria-hidden", "true"}}, {text(marker.text)}),
                       el("div", {},
                          {para("chapter", "Step " + std::to_string(number) + " of 4"),
                           el("h2", {{"class", "title"}, {"id", "step-title"}}, {text(title)})})})});

  auto use = [&service](const std::vector<FolderCandidate>& candidates) {
    if (!candidates.empty()) service.useFolders(candidates).detach();
  };
  auto openAgainAndCancel = [&]() {
    std::string open = context.action("open-again", [&service](const std::string&) {
      service.openPage(service.account().value().verifyUrl.value_or(""));
    });
    std::string cancel = context.action("cancel", [&service](const std::string&) { service.cancelSignIn(); });
    return actions({quiet("Open the page again", std::move(open)), quiet("Cancel", std::move(cancel))});
  };

  if (view == SetupStep::Game) {
    frame.append(para("muted small",
                      "Where WoW: Forever or WoW Classic Era is installed (or both). Quillmark only touches its own "
                      "addon folder and its saved data there."));
    if (folderDone) {
      for (std::size_t i = 0; i < chosen.size(); ++i) {
        const FolderRecord& each = chosen[i];
        Node card = el("div", {{"class", "item tooltip"}},
                       {el("span", {{"class", "slot"}}, {icon("folder-open")}),
                        el("div", {{"class", "item-text"}},
                           {para("q-uncommon name", each.folderName),
                            para("small q-uncommon", std::string(gameName(each.game))), para("path", each.path)})});
        if (i == 0) {
          card.append(quiet("Change", context.action("change", [&service](const std::string&) {
            service.changeFolder();
          })));
        }
        frame.append(std::move(card));
      }
      frame.append(el("p", {{"role", "status"}, {"class", "addon-line small " + std::string(stateTone(addon.state))}},
                      {text(addonStatusText(addon))}));
    } else if (service.detecting().value()) {
      frame.append(el("div", {{"role", "status"}, {"class", "item tooltip"}},
                      {spinner(), el("span", {}, {text("Looking for the game…")})}));
    } else if (!picks.empty()) {
      Node card = el("div", {{"class", "item tooltip found"}});
      for (const FolderCandidate& pick : picks) {
        card.append(el("div", {{"class", "row"}},
                       {el("span", {{"class", "slot"}}, {icon("folder-open")}),
                        el("div", {{"class", "item-text"}}, {candidateHeading(pick), para("path", pick.path)})}));
        card.append(para("small reason", pick.reason));
      }
      frame.append(std::move(card));
      std::string another = context.action("pick", [&service](const std::string&) { service.pickFolder().detach(); });
      std::string usePicks = context.action("use", [use, picks](const std::string&) { use(picks); });
      frame.append(actions({quiet("Choose another…", std::move(another)),
                            button("btn-small", {text(picks.size() > 1 ? "Use these folders" : "Use this folder")},
                                   std::move(usePicks))}));
    } else if (!others.empty()) {
      frame.append(para("small muted", "Which folders do you play? One per game."));
      for (std::size_t i = 0; i < others.size(); ++i) {
        const FolderCandidate& candidate = others[i];
        bool picked = std::any_of(flow.selected.begin(), flow.selected.end(),
                                  [&](const FolderCandidate& s) { return s.path == candidate.path; });
        Node choice = el("button", {{"type", "button"}, {"class", "item tooltip choice"},
                                    {"aria-pressed", picked ? "true" : "false"}},
                         {el("span", {{"class", "slot"}}, {icon(picked ? "check-square" : "folder")}),
                          el("span", {{"class", "item-text"}},
                             {candidateHeading(candidate), el("span", {{"class", "path"}}, {text(candidate.reason)})})});
        if (picked) choice.addClass("picked");
        if (canUseCandidate(candidate)) {
          choice.setAttribute("data-action", context.action("toggle-" + std::to_string(i),
                                                            [&flow, candidate](const std::string&) {
                                                              flow.selected = toggleSelection(flow.selected, candidate);
                                                            }));
        } else {
          choice.setAttribute("disabled", "");
        }
        frame.append(std::move(choice));
      }
      std::string another = context.action("pick", [&service](const std::string&) { service.pickFolder().detach(); });
      std::string useSelected = context.action("use", [use, &flow](const std::string&) { use(flow.selected); });
      frame.append(actions(
          {quiet("Choose another folder…", std::move(another)),
           button("btn-small", {text(flow.selected.size() > 1 ? "Use these folders" : "Use this folder")},
                  std::move(useSelected), flow.selected.empty())}));
    } else {
      std::string again = context.action("detect", [&service](const std::string&) { service.detect().detach(); });
      std::string choose = context.action("pick", [&service](const std::string&) { service.pickFolder().detach(); });
      frame.append(note("note warn tooltip", "", "folder-dashed", {text("No WoW: Forever or Classic Era folder was found")},
                        {el("p", {},
                            {text("Choose the folder the game is installed in, for example "),
                             el("code", {}, {text("World of Warcraft\\_classic_beta_")}), text(" or "),
                             el("code", {}, {text("World of Warcraft\\_classic_era_")}), text(".")}),
                         actions({quiet("Look again", std::move(again)),
                                  button("btn-small", {text("Choose folder…")}, std::move(choose))})}));
    }
    if (showsClassic) {
      frame.append(para("small muted", "Classic Era play is never uploaded: Quillmark only keeps the addon up to date there."));
    }
    if (changingFolder && folder) {
      frame.append(quiet("Keep the current folder", context.action("keep", [&service](const std::string&) {
        service.setChangingFolder(false);
      })));
    }
  } else if (view == SetupStep::SignIn) {
    frame.append(para("muted small",
                      "In your browser. Discord only shares your name, and the app remembers this computer: no "
                      "password to keep."));
    if (account.state == AccountStatus::signingIn && account.userCode) {
      frame.append(codeBox("Your browser opened the sign-in page. Check that it shows this code, then approve this "
                           "computer:",
                           account));
      frame.append(statusRow("Waiting for the browser…"));
      frame.append(openAgainAndCancel());
    } else if (account.state == AccountStatus::signingIn) {
      frame.append(statusRow("Starting sign-in…"));
    } else if (account.state == AccountStatus::checking) {
      frame.append(statusRow("Checking your account…"));
    } else {
      if (account.state == AccountStatus::signedOut && account.message) {
        frame.append(note("note warn tooltip", "alert", "warning", {text(*account.message)}));
      }
      std::string signIn = context.action("sign-in", [&service](const std::string&) { service.signIn(); });
      frame.append(el("div", {{"class", "actions start"}},
                      {button("", {icon("discord-logo"), text("Sign in with Discord")}, std::move(signIn))}));
    }
  } else if (view == SetupStep::Approval) {
    if (letIn) {
      frame.append(el("p", {{"role", "status"}, {"class", "parchment wait"}},
                      {text("Tavek let you in. Your browser's page shows Approve now (it reloads by itself): approve "
                            "this computer there.")}));
      frame.append(codeBox("Check that the page shows this code:", account));
      frame.append(statusRow("Waiting for the browser…"));
      frame.append(openAgainAndCancel());
    } else if (account.state == AccountStatus::signingIn) {
      frame.append(para("parchment wait",
                        "You are signed in, but Quillmark is invite-only: Tavek approves each new account. Once he "
                        "has, the page in your browser shows Approve by itself: approve this computer there with the "
                        "same code."));
      frame.append(codeBox("The code stays valid for a while:", account));
      frame.append(listeningLine(account.live == true, "Listening: this moves on the moment Tavek approves.",
                                 "Checking every 15 seconds."));
      frame.append(openAgainAndCancel());
    } else {
      frame.append(el("p", {{"role", "status"}, {"class", "parchment"}},
                      {text("Quillmark is invite-only, so Tavek approves each new account. This step moves on by "
                            "itself once he has; your sessions wait on this computer until then.")}));
      frame.append(listeningLine(service.live().value() == EventStreamState::live,
                                 "Listening: this moves on the moment Tavek approves.", "Checking every few minutes."));
      std::string check = context.action("check-now", [&service](const std::string&) { service.checkNow().detach(); });
      std::string signOut = context.action("sign-out", [&service](const std::string&) { service.signOut().detach(); });
      frame.append(actions({quiet("Check now", std::move(check)), quiet("Sign out", std::move(signOut))}));
    }
  } else {
    if (account.state == AccountStatus::blocked) {
      frame.append(blockedNote(account));
    } else {
      bool classicOnly = folder && folder->game == Game::Classic;
      frame.append(el("p", {{"class", "signed-in"}},
                      {text("Signed in as "),
                       el("span", {{"class", "q-gold"}}, {text(account.user ? account.user->name : "you")}),
                       text(classicOnly ? ". Play as usual: Quillmark keeps the addon up to date. Classic Era play "
                                          "stays on this computer and is never uploaded."
                                        : ". Play as usual: after each session Quillmark sends what the addon noted, "
                                          "and the routes get better.")}));
      if (account.state == AccountStatus::unreachable) {
        frame.append(note("note warn tooltip", "status", "wifi-slash",
                          {text("Can't reach Quillmark right now. Your sessions wait and upload when it is back.")}));
      }
    }
    frame.append(addonCard("Quillmark addon", addon, true));
    for (const OtherGame& other : service.others().value()) {
      frame.append(addonCard("Quillmark for " + std::string(gameName(other.record.game)), other.status, false));
    }
  }
  flowNode.append(std::move(frame));

  // Back, Next, Finish.
  Node nav = el("div", {{"class", "step-nav row"}});
  if (canBack) {
    nav.append(button("btn-quiet btn-small", {icon("caret-left"), text("Back")}, context.action("back", [&flow](const std::string&) {
                        if (flow.view == SetupStep::SignIn) flow.view = SetupStep::Game;
                      })));
  }
  nav.append(el("span", {{"class", "spacer"}}));
  if (view == SetupStep::Done) {
    nav.append(button("btn-small", {text("Finish"), icon("caret-right")},
                      context.action("finish", [this](const std::string&) { finished_(); })));
  } else {
    nav.append(button("btn-small", {text("Next"), icon("caret-right")},
                      context.action("next", [&flow](const std::string&) {
                        if (flow.view < flow.reached()) flow.view = flow.reached();
                      }),
                      !canNext));
  }
  flowNode.append(std::move(nav));
  return flowNode;
}

}  // namespace quillmark
