/*
 * Builds the settings and command-line matching the shell uses in place of the program's
 * configuration record. standInShellSettings fills in one window "main" that is hidden and
 * undecorated, adds a content security policy, and keeps the embedded file table by address, so
 * the table must outlive the returned settings. matchStandInCommandLine turns the arguments into
 * the single flag "minimized".
 */
#include "host/stand_in_configuration.hpp"

#include "quillmark/build_settings.hpp"

#include <stdexcept>

namespace quillmark {

ShellSettings standInShellSettings(const EmbeddedTable& files) {
  WindowSettings main;
  main.label = "main";
  main.page = "/index.html";
  main.title = "Quillmark";
  main.width = 420;
  main.height = 680;
  main.minWidth = 360;
  main.minHeight = 480;
  main.centred = true;
  main.maximizable = false;
  main.visible = false;
  main.decorations = false;
  main.darkTheme = true;
  main.background[0] = 6;
  main.background[1] = 7;
  main.background[2] = 12;
  main.background[3] = 255;
  // Among https origins, only the build's icon host may serve images.
  std::string policy =
      "default-src 'self'; connect-src ipc: quillmark://ipc; img-src 'self' data: asset: "
      "quillmark://app https://" +
      std::string(build::kIconHost) +
      "; style-src 'self' 'unsafe-inline'; font-src 'self' data:";
  return ShellSettings{std::string(build::kIdentifier), {main}, policy, &files};
}

CommandLineService::Matches matchStandInCommandLine(const std::vector<std::string>& arguments) {
  // "minimized" starts false, so the key is present even with no arguments. A repeated flag is
  // harmless, and a single unknown argument throws and rejects the whole command line.
  CommandLineService::Matches matches{{"minimized", false}};
  for (const std::string& argument : arguments) {
    if (argument != "--minimized" && argument != "-m") {
      throw std::runtime_error("unexpected argument " + argument);
    }
    matches["minimized"] = true;
  }
  return matches;
}

}  // namespace quillmark
