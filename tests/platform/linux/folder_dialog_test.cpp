/*
 * Drives FolderDialog through the real GTK file chooser. open() starts pickFolder and waits for
 * the chooser to appear, choose() selects a path and accepts it, and the callback records whether
 * an answer came, which path and which exception. The dialog's grant function records each
 * accepted folder or throws while grantFails is set. The tests check that accepting grants the
 * folder and hands it back, cancelling grants nothing, and a failed grant arrives only as an
 * exception, with no path.
 */
#include "platform/linux/folder_dialog.hpp"

#include "tests/support/host/gtk_desktop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace quillmark {
namespace {

using testing::iterateUntil;
using testing::openChooser;

class FolderDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::gtkDesktop();
    // The folder is made under the test desktop's home so the chooser has a real directory to
    // select.
    folder = testing::gtkDesktop().home() + "/Games/World of Warcraft";
    std::filesystem::create_directories(folder);
  }

  // Opens the dialog and waits for it to show.
  void open() {
    dialog.pickFolder("Choose the game folder", [this](std::optional<std::string> chosen,
                                                       std::exception_ptr error) {
      answered = true;
      picked = std::move(chosen);
      failure = error;
    });
    ASSERT_TRUE(iterateUntil([] { return openChooser() != nullptr; }));
  }

  void choose(const std::string& path) {
    GtkFileChooser* chooser = openChooser();
    gtk_file_chooser_select_filename(chooser, path.c_str());
    // The selection is not read back at once, so the loop runs until the chooser reports exactly
    // this path. Only then is ACCEPT sent, so the answer carries the intended folder.
    ASSERT_TRUE(iterateUntil([&] {
      gchar* selected = gtk_file_chooser_get_filename(chooser);
      bool ready = selected != nullptr && path == selected;
      g_free(selected);
      return ready;
    }));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  }

  std::string folder;
  std::vector<std::string> granted;
  bool grantFails = false;
  // Declared after granted and grantFails, which its lambda reads, so both exist before the dialog
  // can call it.
  FolderDialog dialog{[this](const std::string& path) {
    if (grantFails) throw std::runtime_error("cannot save the granted folders");
    granted.push_back(path);
  }};
  bool answered = false;
  std::optional<std::string> picked;
  std::exception_ptr failure;
};

TEST_F(FolderDialogTest, AChosenFolderIsGrantedAndHandedBack) {
  open();
  choose(folder);
  ASSERT_TRUE(iterateUntil([&] { return answered; }));
  EXPECT_EQ(picked, folder);
  EXPECT_EQ(granted, std::vector<std::string>{folder});
  EXPECT_FALSE(failure);
}

TEST_F(FolderDialogTest, CancellingGrantsNothing) {
  open();
  gtk_dialog_response(GTK_DIALOG(openChooser()), GTK_RESPONSE_CANCEL);
  ASSERT_TRUE(iterateUntil([&] { return answered; }));
  EXPECT_EQ(picked, std::nullopt);
  EXPECT_TRUE(granted.empty());
  EXPECT_FALSE(failure);
}

TEST_F(FolderDialogTest, AFolderThatCannotBeGrantedIsAFailureNotAChoice) {
  grantFails = true;
  open();
  choose(folder);
  ASSERT_TRUE(iterateUntil([&] { return answered; }));
  // A grant that throws must not also hand back the path; the caller sees only the failure.
  EXPECT_EQ(picked, std::nullopt);
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), std::runtime_error);
}

}  // namespace
}  // namespace quillmark
