/*
 * pickFolder packs the grant function and the callback into a heap PendingPick. Its ownership
 * passes to the dialog's response handler, or in a driven test build to an idle callback. Either
 * way finishPick runs once: it grants a chosen folder, then calls done. A grant that throws turns
 * the answer into no folder plus that exception.
 */
#include "platform/linux/folder_dialog.hpp"

#include <gtk/gtk.h>

#ifdef QUILLMARK_AUTOMATION
#include "platform/linux/automation.hpp"
#endif

#include <memory>

namespace quillmark {

namespace {

struct PendingPick {
  FolderDialog::Grant* grant;
  FolderDialog::Done done;
};

void finishPick(std::unique_ptr<PendingPick> pick, std::optional<std::string> folder) {
  if (folder) {
    try {
      (*pick->grant)(*folder);
    } catch (...) {
      pick->done(std::nullopt, std::current_exception());
      return;
    }
  }
  pick->done(std::move(folder), nullptr);
}

void answered(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingPick> pick(static_cast<PendingPick*>(data));
  std::optional<std::string> folder;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    // A null filename is treated like a cancel: done gets no folder.
    if (chosen != nullptr) folder = chosen;
    g_free(chosen);
  }
  g_object_unref(dialog);
  finishPick(std::move(pick), std::move(folder));
}

#ifdef QUILLMARK_AUTOMATION
struct StandInAnswer {
  std::unique_ptr<PendingPick> pick;
  std::string folder;
};

// The stand-in answers later, on the main loop, as the user would.
gboolean answerAsStandIn(gpointer data) {
  std::unique_ptr<StandInAnswer> answer(static_cast<StandInAnswer*>(data));
  finishPick(std::move(answer->pick), std::move(answer->folder));
  return G_SOURCE_REMOVE;
}
#endif

}  // namespace

void FolderDialog::pickFolder(const std::string& title, Done done) {
#ifdef QUILLMARK_AUTOMATION
  if (std::optional<std::string> folder = automationFolderAnswer()) {
    // grant_ is held by pointer, so the FolderDialog must outlive the pending answer.
    auto* answer = new StandInAnswer{
        std::make_unique<PendingPick>(PendingPick{&grant_, std::move(done)}), std::move(*folder)};
    g_idle_add(&answerAsStandIn, answer);
    return;
  }
#endif
  // With no application or no window "main", the dialog opens without a parent.
  MainWindow* main = application_ != nullptr ? application_->window("main") : nullptr;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title.c_str(), main != nullptr ? main->gtkWindow() : nullptr,
      GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  auto* pick = new PendingPick{&grant_, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(&answered), pick);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace quillmark
