// A small game install in a fake file system for the detection tests: install
// roots with ".build.info", flavor folders with ".flavor.info", and saved data
// that the probe reads. Paths may be POSIX or Windows paths.
#pragma once

#include "tests/support/fake_file_system.hpp"
#include "ui/text/number_text.hpp"
#include "ui/text/paths.hpp"

#include <initializer_list>
#include <string>

namespace quillmark::testing {

struct BuildRow {
  std::string product;
  std::string version;
  bool active = true;
};

// A ".build.info" as the game's launcher writes it.
inline std::string buildInfo(std::initializer_list<BuildRow> rows) {
  std::string text =
      "Branch!STRING:0|Active!DEC:1|Build Key!HEX:16|Version!STRING:0|Product!STRING:0\r\n";
  for (const BuildRow& row : rows) {
    text += "eu|" + std::string(row.active ? "1" : "0") + "|9f0c2e|" + row.version + "|" +
            row.product + "\r\n";
  }
  return text;
}

inline std::string flavorInfo(const std::string& flavor) {
  return "Product Flavor!STRING:0\r\n" + flavor + "\r\n";
}

// Saved data as the addon writes it, naming the game project that wrote it.
inline std::string savedData(double project, const std::string& root = "QuillmarkDB") {
  return root + " = {\n\t[\"game\"] = {\n\t\t[\"project\"] = " + numberText(project) +
         ",\n\t\t[\"version\"] = \"1.15.7\",\n\t},\n}\n";
}

// Saved data of an addon version that did not record the game yet.
inline const std::string kSavedDataWithoutProject =
    "QuillmarkDB = {\n\t[\"probe\"] = {\n\t\t[\"addonVersion\"] = \"0.9.0\",\n\t},\n}\n";

inline void addFlavorFolder(FakeFileSystem& fs, const std::string& root, const std::string& name,
                            const std::string& flavor) {
  fs.addFile(joinPath(root, name, ".flavor.info"), flavorInfo(flavor));
}

inline std::string accountFile(const std::string& folder, const std::string& account,
                               const std::string& name = "Quillmark.lua") {
  return joinPath(folder, "WTF", "Account", account, "SavedVariables", name);
}

inline std::string characterFile(const std::string& folder, const std::string& account,
                                 const std::string& realm, const std::string& character) {
  return joinPath(folder, "WTF", "Account", account, realm, character, "SavedVariables",
                  "Quillmark.lua");
}

}  // namespace quillmark::testing
