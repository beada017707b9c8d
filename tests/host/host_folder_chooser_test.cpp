// The folder chooser port over the real GTK dialog on the private desktop: the
// task carries the dialog's answer, and a folder that cannot be granted is a
// failure, never a choice.
#include "host/host_folder_chooser.hpp"

#include "platform/glib_loop.hpp"
#include "tests/support/host/gtk_desktop.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace quillmark {
namespace {

using testing::finishOnMainContext;
using testing::iterateUntil;
using testing::openChooser;

class HostFolderChooserTest : public ::testing::Test {
 protected:
  // The desktop is brought up before its home folder is read, and the game folder is created so
  // that the dialog has a real directory to select.
  void SetUp() override {
    testing::gtkDesktop();
    folder = testing::gtkDesktop().home() + "/Games/World of Warcraft";
    std::filesystem::create_directories(folder);
  }

  // Asks, then plays the user: chooses `folder`, or cancels.
  Task<std::optional<std::string>> answer(bool choose) {
    Task<std::optional<std::string>> asked = chooser.chooseFolder("Choose the game folder");
    // The dialog shows up only after the main loop has run, so the loop is turned until the
    // chooser exists; if it never appears, the expectation fails and the test goes on with a null
    // chooser.
    EXPECT_TRUE(iterateUntil([] { return openChooser() != nullptr; }));
    GtkFileChooser* open = openChooser();
    if (choose) {
      gtk_file_chooser_select_filename(open, folder.c_str());
      // The selection is waited for before accepting, so the accept response carries `folder`
      // rather than an earlier or empty selection; the string from GTK is freed on every pass.
      EXPECT_TRUE(iterateUntil([&] {
        gchar* selected = gtk_file_chooser_get_filename(open);
        bool ready = selected != nullptr && folder == selected;
        g_free(selected);
        return ready;
      }));
    }
    // The response closes the dialog, and the task returned here holds its answer; the caller
    // still has to finish it on the main context.
    gtk_dialog_response(GTK_DIALOG(open), choose ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
    return asked;
  }

  GlibLoop loop;
  std::string folder;
  std::vector<std::string> granted;
  bool grantFails = false;
  // Each granted path is recorded, unless `grantFails` is set, in which case the grant throws so a
  // test can make granting fail.
  FolderDialog dialog{[this](const std::string& path) {
    if (grantFails) throw std::runtime_error("cannot save the granted folders");
    granted.push_back(path);
  }};
  // Declared after `dialog`, which it takes, so the dialog is built first.
  HostFolderChooser chooser{dialog};
};

TEST_F(HostFolderChooserTest, TheAnswerIsTheGrantedFolderOrNone) {
  EXPECT_EQ(finishOnMainContext(answer(true)), folder);
  EXPECT_EQ(granted, std::vector<std::string>{folder});

  // Cancelling gives no folder and grants nothing, so the one grant from the accepted answer stays
  // the only one.
  EXPECT_EQ(finishOnMainContext(answer(false)), std::nullopt);
  EXPECT_EQ(granted.size(), 1u);
}

TEST_F(HostFolderChooserTest, AFolderThatCannotBeGrantedFailsTheTask) {
  grantFails = true;
  Task<std::optional<std::string>> asked = answer(true);
  try {
    // The grant's exception is thrown out of the task when it is finished here, not when the
    // dialog is answered.
    finishOnMainContext(std::move(asked));
    ADD_FAILURE() << "a folder that was not granted came back";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot save the granted folders");
  }
}

}  // namespace
}  // namespace quillmark
