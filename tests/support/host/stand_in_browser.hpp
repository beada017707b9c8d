// A stand-in desktop for a test program: its own XDG data and configuration
// folders, with a default "browser" for https URLs that writes the URL it was
// given, and the environment it got, into files. GLib reads those folders
// once, so the program must set them up before anything asks GLib for them:
// call standInBrowser() from a global's initialiser.
#pragma once

#include <optional>
#include <string>

namespace quillmark::testing {

class StandInBrowser {
 public:
  StandInBrowser();
  // The URL the browser was started with, once it has written it (up to 10 s).
  std::optional<std::string> waitForOpenedUrl() const;
  // The environment the browser was started with ("NAME=value" lines), once
  // the URL is there.
  std::string openedEnvironment() const;
  // Forgets the last URL, before the next one is opened.
  void reset() const;

 private:
  std::string home_;
  std::string opened_;
};

const StandInBrowser& standInBrowser();

// Makes that browser the default one of the XDG data and configuration
// folders given, for a program started with them: it writes the URL it was
// given to `openedFile`, its environment to `openedFile` + ".environment".
void installStandInBrowser(const std::string& dataHome, const std::string& configHome,
                           const std::string& openedFile);

}  // namespace quillmark::testing
