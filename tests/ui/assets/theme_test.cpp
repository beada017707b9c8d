// The theme as a browser applies it: Debian's Chromium, headless, renders a
// small page with the page's critical styles and the full style sheet, and the
// page writes what it computed into the document that Chromium prints.
#include "tests/support/child_process.hpp"
#include "tests/support/file_contents.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace quillmark {
namespace {

using namespace std::chrono_literals;

// Writes a page into a temporary directory, has headless Chromium load it, and returns the text
// that the page's script wrote into its output element.
class ThemeTest : public ::testing::Test {
 protected:
  // What the fixture's script wrote for `body`, as Chromium has it after load.
  std::string computed(const std::string& body, const std::string& script,
                       std::vector<std::string> flags = {}) {
    // The page's inline block, from the first <style> up to the first </style>, is copied in; the
    // 8 added to end keeps the eight characters of the closing tag.
    std::string page = testing::readAll(QUILLMARK_SOURCE_DIR "/ui/assets/index.html");
    std::size_t start = page.find("<style>");
    std::size_t end = page.find("</style>");
    EXPECT_NE(end, std::string::npos) << "the page has no critical styles";
    std::string fixture = "<!doctype html><html><head>" + page.substr(start, end + 8 - start) +
                          "<link rel=\"stylesheet\" href=\"file://" QUILLMARK_SOURCE_DIR
                          "/ui/assets/styles.css\"></head><body>" + body +
                          "<pre id=\"out\"></pre><script>document.getElementById('out').textContent = " +
                          script + ";</script></body></html>";
    std::string file = dir.path() + "/fixture.html";
    // The temporary stream is flushed and closed at the end of this statement, before Chromium
    // reads the file.
    std::ofstream(file) << fixture;

    // A profile inside the temporary directory keeps the run apart from other Chromium state; any
    // extra flags go before --dump-dom and the file URL.
    std::vector<std::string> argv{"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                  "--user-data-dir=" + dir.path() + "/profile"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.insert(argv.end(), {"--dump-dom", "file://" + file});
    testing::ChildProcess chromium(argv);
    // A run that does not exit with 0 within 90 seconds fails the test with Chromium's error
    // output, but whatever it printed is still examined.
    EXPECT_EQ(chromium.waitForExit(90s), 0) << chromium.errors();
    std::string dom = chromium.output();
    std::size_t out = dom.find("<pre id=\"out\">");
    // If the page never filled its element, the whole dumped document comes back with a prefix, so
    // the failing comparison shows what Chromium printed.
    if (out == std::string::npos) return "no answer: " + dom;
    // Fourteen is the length of the opening tag `<pre id="out">`, so the returned text starts at
    // the script's answer and ends at the next </pre>.
    out += 14;
    return dom.substr(out, dom.find("</pre>", out) - out);
  }

  // Holds the fixture file and the profile directory for the length of each test.
  testing::TempDir dir;
};

// The two markers carry beats 2 and 0 and the bar carries beat 1; the script joins the markers'
// transforms and the bar's ::before transform with semicolons.
TEST_F(ThemeTest, TheBeatMovesThePulseAndTheSweepUnlessTheUserAsksForLessMotion) {
  const std::string body =
      "<span class=\"marker pulse\" data-beat=\"2\">1</span><span class=\"marker pulse\" data-beat=\"0\">2</span>"
      "<div class=\"xp busy\" data-beat=\"1\" style=\"width: 100px\"></div>";
  const std::string script =
      "[...[...document.querySelectorAll('.marker')].map(m => getComputedStyle(m).transform),"
      " getComputedStyle(document.querySelector('.xp'), '::before').transform].join(';')";
  // Risen; at rest, still with a transform of its own; the 40 % fill in the
  // middle of the bar.
  EXPECT_EQ(computed(body, script), "matrix(1, 0, 0, 1, 0, -2);matrix(1, 0, 0, 1, 0, 0);matrix(1, 0, 0, 1, 30, 0)");
  // With reduced motion forced, all three elements report no transform.
  EXPECT_EQ(computed(body, script, {"--force-prefers-reduced-motion"}), "none;none;none");
}

TEST_F(ThemeTest, ToneClassesAndADisabledButtonTakeTheirColours) {
  const std::string body =
      "<span class=\"q-poor\"></span><span class=\"q-common\"></span><span class=\"q-uncommon\"></span>"
      "<span class=\"q-rare\"></span><span class=\"q-epic\"></span><span class=\"q-legendary\"></span>"
      "<span class=\"q-gold\"></span><span class=\"q-error\"></span><span class=\"muted\"></span>"
      "<button class=\"btn\" disabled>Install</button>";
  // The colours follow the order of the spans in body, from q-poor to muted; the button is not a
  // span and is read on its own below.
  EXPECT_EQ(computed(body, "[...document.querySelectorAll('span')].map(s => getComputedStyle(s).color).join(';')"),
            "rgb(157, 157, 157);rgb(255, 255, 255);rgb(30, 255, 0);rgb(58, 149, 255);rgb(184, 102, 255);"
            "rgb(255, 128, 0);rgb(255, 209, 0);rgb(255, 90, 74);rgb(169, 159, 136)");
  // Joins the button's colour, its cursor, and whether its background image uses rgb(75, 71, 64),
  // with commas between them.
  EXPECT_EQ(computed(body, "(b => [b.color, b.cursor, b.backgroundImage.includes('rgb(75, 71, 64)')].join())"
                           "(getComputedStyle(document.querySelector('.btn')))"),
            "rgb(157, 157, 157),default,true")
      << "grey, with grey text, and nothing to press";
}

}  // namespace
}  // namespace quillmark
