// The road of a play session through the real program, driven through its
// page with WebDriver against the development service on the service root the
// build compiled in: set-up, sign-in, the addon install, uploads, Tester, a
// second start and Quit. The folder dialog's stand-in (test builds) answers
// with the sample game install, through the dialog's own grant.
#include "platform/process_runner.hpp"
#include "tests/devservice/testing/running_service.hpp"
#include "tests/e2e/program.hpp"
#include "tests/e2e/x11_display.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/host/desktop_session.hpp"
#include "tests/support/host/main_context.hpp"
#include "tests/support/host/stand_in_browser.hpp"
#include "tests/support/host/tray_watcher.hpp"
#include "tests/support/host/web_driver.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using devservice::testing::RunningService;
using testing::ChildProcess;
using testing::DesktopSession;
using testing::iterateUntil;
using testing::serviceOnTheBuildsRoot;
using testing::readAll;
using testing::WebDriver;

std::set<std::string> entriesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + from + " in the saved data");
  text.replace(at, from.size(), to);
}

// As the game writes its saved data: a whole new file moved into place.
void writeAsTheGame(const std::string& path, const std::string& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path + ".new", std::ios::binary) << content;
  std::filesystem::rename(path + ".new", path);
}

// The value of an upload's form part, when it has one.
std::optional<std::string> partOf(const nlohmann::json& upload, const std::string& name) {
  for (const nlohmann::json& part : upload["parts"]) {
    if (part["name"] == name && part.contains("value")) return part["value"].get<std::string>();
  }
  return std::nullopt;
}

class RoadTest : public ::testing::Test {
 protected:
  RoadTest() : service(serviceOnTheBuildsRoot()) {
    auto laidOut = runProcess(QUILLMARK_SOURCE_DIR "/scripts/sample-game", {game});
    if (laidOut.code != 0) throw std::runtime_error("sample-game failed: " + laidOut.stderrBytes);
    testing::installStandInBrowser(desktop.dataHome(), desktop.configHome(), openedUrl);
  }

  // Waits until a button of that text is there and enabled, and clicks it.
  // The element itself gets the click: the page moves under the pointer while
  // lines above the button come and go, and a click at the place the button
  // had a moment before may miss it.
  bool clickWhenReady(const std::string& text, std::chrono::milliseconds timeout = 60s) {
    return iterateUntil([&] {
      std::optional<std::string> button = driver.findWithText("button", text);
      if (!button || unavailable(*button)) return false;
      clickElement(*button);
      return true;
    }, timeout);
  }

  void clickElement(const std::string& element) {
    driver.execute("arguments[0].click();", nlohmann::json::array({WebDriver::reference(element)}));
  }
  // An unavailable button stays focusable and says so to screen readers.
  bool unavailable(const std::string& element) {
    return driver.execute("return arguments[0].getAttribute('aria-disabled') === 'true';",
                          nlohmann::json::array({WebDriver::reference(element)})) == true;
  }

  std::unique_ptr<ChildProcess> start(const std::vector<std::string>& arguments = {}) {
    return testing::startProgram(desktop, arguments,
                                 {{"WEBKIT_INSPECTOR_SERVER", driver.inspectorAddress()},
                                  {"QUILLMARK_AUTOMATION_FOLDER", game}});
  }

  // The text of the first element matching `css` as the page holds it (the
  // theme writes some in capitals); empty while there is none.
  std::string textOf(const std::string& css) {
    std::optional<std::string> element = driver.findIfAny(css);
    return element ? driver.property(*element, "textContent").get<std::string>() : "";
  }

  // Waits until the element's text is `expected`. The bounds here are only
  // upper bounds, generous for a sanitizer build on a loaded machine.
  bool waitForText(const std::string& css, const std::string& expected,
                   std::chrono::milliseconds timeout = 60s) {
    return iterateUntil([&] { return textOf(css) == expected; }, timeout);
  }

  // The uploads the service took into the account's slot, or a character's.
  std::vector<nlohmann::json> uploadsOf(const std::string& account, const std::string& character = "") {
    for (const nlohmann::json& slot : service->control("GET", "/control/uploads")) {
      const nlohmann::json& key = slot["key"];
      if (key["account"] != account || key["kind"] != (character.empty() ? "account" : "character") ||
          key.value("character", "") != character) {
        continue;
      }
      return slot["uploads"].get<std::vector<nlohmann::json>>();
    }
    return {};
  }

  std::string heldCharacter(const std::string& account, const std::string& character) {
    httplib::Params query{{"account", account}, {"accountKey", accountKey(account)},
                          {"kind", "character"}, {"character", character}};
    auto answer = service->http().Get("/control/uploads/content", query, httplib::Headers{});
    return answer && answer->status == 200 ? answer->body : "";
  }

  // How many requests of the program the service has seen to `path` below its root.
  int requestsTo(const std::string& method, const std::string& path) {
    int count = 0;
    for (const nlohmann::json& request : service->control("GET", "/control/requests")) {
      if (request["method"] == method && request["path"] == path) ++count;
    }
    return count;
  }

  // The game account key the program sends the account's uploads under.
  std::string accountKey(const std::string& account) {
    for (const nlohmann::json& slot : service->control("GET", "/control/uploads")) {
      if (slot["key"]["account"] == account) return slot["key"]["accountKey"];
    }
    return "";
  }

  // From the first start's set-up to its last step: the folder, then the
  // sign-in, which the person approves on the page the program opened in the
  // browser and the admin lets in. Gives the new account.
  void setUpToReadyToPlay(std::string& account) {
    ASSERT_TRUE(waitForText("#step-title", "Find your game"));

    // The folder: the dialog's stand-in answers with the install root, which
    // holds a folder of each game.
    ASSERT_TRUE(clickWhenReady("Choose folder…"));
    ASSERT_TRUE(clickWhenReady("Use these folders")) << textOf("main");
    ASSERT_TRUE(waitForText(".chosen .path", forever)) << textOf("main");
    EXPECT_EQ(textOf(".quest-head .marker"), "\u2714");

    // Sign-in: the person approves the code on the page the program opened in
    // the browser; the new account waits for the admin, who lets it in.
    ASSERT_TRUE(clickWhenReady("Next"));
    ASSERT_TRUE(waitForText("#step-title", "Sign in with Discord")) << textOf("main");
    ASSERT_TRUE(clickWhenReady("Sign in with Discord"));
    ASSERT_TRUE(iterateUntil([&] { return !textOf(".code-box .code").empty(); }, 60s)) << textOf("main");
    std::string code = textOf(".code-box .code");
    ASSERT_TRUE(iterateUntil([&] { return std::filesystem::exists(openedUrl); }, 60s))
        << "the program opened no sign-in page";
    EXPECT_EQ(readAll(openedUrl), service->service().url() + "api/device/verify?code=" + code);
    // The web engine's options are its own processes', not the browser's.
    EXPECT_EQ(readAll(openedUrl + ".environment").find("JSC_useJIT"), std::string::npos);

    service->control("POST", "/control/device/approve", {{"userCode", code}, {"name", "Tavek"}});
    ASSERT_TRUE(waitForText("#step-title", "Waiting for approval")) << textOf("main");
    account = service->control("GET", "/control/device")[0]["account"];
    service->control("POST", "/control/accounts/standing", {{"account", account}, {"standing", "approved"}});
    ASSERT_TRUE(waitForText("#step-title", "Ready to play")) << textOf("main");
    EXPECT_EQ(textOf(".quest .q-gold"), "Tavek");
  }

  // "Check now", once for certain, until it is over: the check before may
  // still be running, and the button that starts it is unavailable until it
  // is over. It rescans the saved data too, so a file written before has been
  // looked at.
  bool checkNowUntilOver() {
    const int checks = requestsTo("GET", "/api/me");
    return iterateUntil([&] {
      std::optional<std::string> button = driver.findWithText("button", "Check now");
      bool idle = button && !unavailable(*button);
      if (requestsTo("GET", "/api/me") > checks) return idle;
      if (idle) clickElement(*button);
      return false;
    }, 60s);
  }

  // The program's tray item, once it has registered.
  std::unique_ptr<testing::TrayClient> trayItem() {
    std::string item = watcher.waitForItem(60s);
    if (item.empty()) throw std::runtime_error("no tray item registered");
    return std::make_unique<testing::TrayClient>(desktop.busAddress(), item);
  }

  testing::Window mainWindow() {
    auto window = x11.waitForWindow("main", 60s);
    if (!window) throw std::runtime_error("the program made no window \"main\"");
    return *window;
  }

  DesktopSession desktop;
  testing::X11Display x11{desktop.display()};
  testing::StandInWatcher watcher{desktop.busAddress()};
  std::unique_ptr<RunningService> service;
  WebDriver driver;
  const std::string game = desktop.home() + "/Games/World of Warcraft";
  const std::string forever = game + "/_forever_";
  const std::string openedUrl = desktop.home() + "/opened-url";
};

TEST_F(RoadTest, FirstStartShowsTheSetUpFlowOnTheGameStep) {
  auto program = start();
  driver.startSession();

  ASSERT_TRUE(waitForText("#step-title", "Find your game")) << textOf("main");
  EXPECT_EQ(textOf(".chapter"), "Step 1 of 4");
  EXPECT_EQ(textOf(".steps [aria-current=step]"), "Game");
  // Linux has no default install roots: nothing is found until a folder is chosen.
  EXPECT_TRUE(waitForText(".note.warn .note-title",
                          "No WoW: Forever or Classic Era folder was found"))
      << textOf(".note.warn");
  std::optional<std::string> next = driver.findWithText("button", "Next");
  ASSERT_TRUE(next.has_value());
  EXPECT_TRUE(unavailable(*next));
  EXPECT_TRUE(program->running());
}

TEST_F(RoadTest, APlaySessionFromSetUpToQuit) {
  auto program = start();
  driver.startSession();
  std::string account;
  ASSERT_NO_FATAL_FAILURE(setUpToReadyToPlay(account));

  // The addon: the release of the service, swapped into AddOns; of the
  // staging only the backup folder stays beside it.
  ASSERT_TRUE(waitForText(".addon [role=status]",
                          "Addon installed (v1.0.0). If WoW is open, type /reload (or restart the "
                          "game) to load it.",
                          120s))
      << textOf("main");
  const std::string interface = forever + "/Interface";
  EXPECT_EQ(entriesOf(interface), (std::set<std::string>{".quillmark-backup", "AddOns"}));
  EXPECT_EQ(entriesOf(interface + "/AddOns"), std::set<std::string>{"Quillmark"})
      << "the world map paths are off";
  EXPECT_EQ(entriesOf(game + "/_classic_era_/Interface/AddOns"), std::set<std::string>{"Quillmark"});
  EXPECT_NE(readAll(interface + "/AddOns/Quillmark/Quillmark.toc").find("## Version: 1.0.0"),
            std::string::npos);

  // Uploads: the sample's saved data went up at once. A character's file the
  // game writes now goes up whole, and its next version as a delta the
  // service applies to what it holds.
  ASSERT_TRUE(iterateUntil([&] {
    return uploadsOf(account).size() == 1 && uploadsOf(account, "Brannoc").size() == 1;
  }, 60s))
      << service->control("GET", "/control/uploads").dump();
  const std::string characters = forever + "/WTF/Account/SAMPLE#1/Emberreach";
  std::string saved = readAll(characters + "/Brannoc/SavedVariables/Quillmark.lua");
  replaceOnce(saved, "\"Brannoc\"", "\"Seraphine\"");
  const std::string file = characters + "/Seraphine/SavedVariables/Quillmark.lua";
  writeAsTheGame(file, saved);
  ASSERT_TRUE(iterateUntil([&] { return uploadsOf(account, "Seraphine").size() == 1; }, 60s))
      << service->control("GET", "/control/uploads").dump();
  EXPECT_FALSE(partOf(uploadsOf(account, "Seraphine")[0], "format")) << "sent whole";
  EXPECT_NE(heldCharacter(account, "Seraphine").find("\"Seraphine\""), std::string::npos);

  replaceOnce(saved, "\t\t}, -- [4]\n\t},",
              "\t\t}, -- [4]\n\t\t{\n\t\t\t[\"t\"] = 1765875000,\n\t\t\t[\"kind\"] = \"LOGOUT\",\n"
              "\t\t\t[\"zone\"] = \"Goldshire\",\n\t\t}, -- [5]\n\t},");
  writeAsTheGame(file, saved);
  ASSERT_TRUE(iterateUntil([&] { return uploadsOf(account, "Seraphine").size() == 2; }, 60s))
      << service->control("GET", "/control/uploads").dump();
  EXPECT_EQ(partOf(uploadsOf(account, "Seraphine")[1], "format"), "delta/1");
  EXPECT_NE(heldCharacter(account, "Seraphine").find("Goldshire"), std::string::npos)
      << heldCharacter(account, "Seraphine");

  // Tester switched off on the service: once the program has checked the
  // account, a new version of the file waits on this computer.
  ASSERT_TRUE(clickWhenReady("Finish"));
  service->control("POST", "/control/accounts/tester", {{"account", account}, {"tester", false}});
  ASSERT_TRUE(clickWhenReady("Check now"));
  ASSERT_TRUE(waitForText(".settings [role=status].q-gold",
                          "Off: your play stays on this computer and nothing is sent."))
      << textOf("main");
  const int sent = requestsTo("POST", "/api/uploads");
  replaceOnce(saved, "\"Goldshire\"", "\"Stormwind City\"");
  writeAsTheGame(file, saved);
  ASSERT_TRUE(checkNowUntilOver());
  EXPECT_EQ(requestsTo("POST", "/api/uploads"), sent);
  EXPECT_EQ(uploadsOf(account, "Seraphine").size(), 2u);
  EXPECT_EQ(heldCharacter(account, "Seraphine").find("Stormwind City"), std::string::npos);

  // A second start hands over to this one, which shows its window again.
  auto tray = trayItem();
  testing::Window window = mainWindow();
  clickElement(driver.find("app-title-bar button.close"));
  ASSERT_TRUE(x11.waitForViewable(window, false));
  auto second = testing::startProgram(desktop);
  EXPECT_EQ(second->waitForExit(60s), 0) << second->errors();
  EXPECT_TRUE(x11.waitForViewable(window, true));

  // "Quit" in the tray ends the program with 0.
  tray->clickMenuItem("Quit");
  EXPECT_EQ(program->waitForExit(60s), 0) << program->errors();
}

TEST_F(RoadTest, EachTimeThePagesWebProcessDiesTheWindowComesBackWhereTheUserWas) {
  auto program = start();
  driver.startSession();
  std::string account;
  ASSERT_NO_FATAL_FAILURE(setUpToReadyToPlay(account));
  ASSERT_TRUE(iterateUntil([&] {
    return uploadsOf(account).size() == 1 && uploadsOf(account, "Brannoc").size() == 1;
  }, 60s))
      << service->control("GET", "/control/uploads").dump();

  // Where the user is: a button focused, the screen scrolled. The page tells
  // the program a moment later; the test waits a second in the page.
  const auto goTo = [&](const std::string& button, int scrolled) {
    driver.execute(
        "[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0])"
        "    .focus({preventScroll: true});"
        "document.querySelector('main.screen').scrollTop = arguments[1];"
        "return new Promise((done) => setTimeout(() => done(true), 1000));",
        nlohmann::json::array({button, scrolled}));
  };
  const auto whereTheUserIs = [&] {
    return driver.execute(
        "return [document.activeElement.textContent.trim(), document.querySelector('main.screen').scrollTop]");
  };
  const auto showsButton = [](const std::string& button) {
    return "return [...document.querySelectorAll('button')].some((b) => b.textContent.trim() === " +
           nlohmann::json(button).dump() + ")";
  };
  // Kills the page's web process; gives how long it took until the page that
  // loaded again answered `shown` in a driver's session of its own (the
  // session before ended with the process).
  const auto killThePage = [&](const std::string& shown) {
    std::vector<pid_t> processes = testing::webProcessesOf(program->pid());
    EXPECT_EQ(processes.size(), 1u);
    auto killed = std::chrono::steady_clock::now();
    EXPECT_EQ(::kill(processes.at(0), SIGKILL), 0);
    EXPECT_TRUE(driver.resumeOnceTrue(shown)) << program->errors();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
  };

  // On the set-up's last step, which stays until "Finish" (and fits the window).
  goTo("Finish", 0);
  const nlohmann::json onTheLastStep = whereTheUserIs();
  std::cout << "The page was back " << killThePage(showsButton("Finish")).count()
            << " ms after its process died\n";
  EXPECT_EQ(textOf("#step-title"), "Ready to play");
  EXPECT_EQ(whereTheUserIs(), onTheLastStep);
  ASSERT_TRUE(clickWhenReady("Finish")) << "an action answers";

  // On the status screen.
  ASSERT_TRUE(iterateUntil([&] { return driver.findWithText("button", "Check now").has_value(); }, 60s));
  goTo("Check now", 100000);  // to the end
  const nlohmann::json onTheStatus = whereTheUserIs();
  ASSERT_GT(onTheStatus[1], 0) << "the status screen does not scroll";
  std::cout << "The page was back " << killThePage(showsButton("Check now")).count()
            << " ms after its process died again\n";
  EXPECT_EQ(whereTheUserIs(), onTheStatus);
  ASSERT_TRUE(checkNowUntilOver()) << "an action answers";

  // The core went on all along, once: a character's file the game writes goes
  // up once, and a rescan after finds nothing more to send.
  const int sent = requestsTo("POST", "/api/uploads");
  const std::string characters = forever + "/WTF/Account/SAMPLE#1/Emberreach";
  std::string saved = readAll(characters + "/Brannoc/SavedVariables/Quillmark.lua");
  replaceOnce(saved, "\"Brannoc\"", "\"Seraphine\"");
  writeAsTheGame(characters + "/Seraphine/SavedVariables/Quillmark.lua", saved);
  ASSERT_TRUE(iterateUntil([&] { return uploadsOf(account, "Seraphine").size() == 1; }, 60s))
      << service->control("GET", "/control/uploads").dump();
  ASSERT_TRUE(checkNowUntilOver());
  EXPECT_EQ(requestsTo("POST", "/api/uploads"), sent + 1);
  EXPECT_EQ(watcher.registered().size(), 1u) << "one tray icon all along";

  trayItem()->clickMenuItem("Quit");
  EXPECT_EQ(program->waitForExit(60s), 0) << program->errors();
}

}  // namespace
}  // namespace quillmark
