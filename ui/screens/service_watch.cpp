/*
 * Subscribes one render request to each root-service cell listed in watchService, so a change to
 * any of those cells asks for a render.
 */
#include "ui/screens/service_watch.hpp"

namespace quillmark {

namespace {

// Each callback ignores the new value and calls its own by-value copy of the request.
template <typename T>
void watch(std::vector<Subscription>& into, const CellView<T>& view, const RenderRequest& render) {
  into.push_back(view.subscribe([render](const T&) { render(); }));
}

}  // namespace

// A cell the screens read that is missing from this list causes no render when it changes.
std::vector<Subscription> watchService(RecorderService& service, RenderRequest render) {
  std::vector<Subscription> all;
  watch(all, service.ready(), render);
  watch(all, service.startError(), render);
  watch(all, service.detection(), render);
  watch(all, service.detecting(), render);
  watch(all, service.autostart(), render);
  watch(all, service.version(), render);
  watch(all, service.changingFolder(), render);
  watch(all, service.preview(), render);
  watch(all, service.setupAtStart(), render);
  watch(all, service.account(), render);
  watch(all, service.addon(), render);
  watch(all, service.uploads(), render);
  watch(all, service.folder(), render);
  watch(all, service.others(), render);
  watch(all, service.extraFolders(), render);
  watch(all, service.folderToChooseAgain(), render);
  watch(all, service.app(), render);
  watch(all, service.live(), render);
  watch(all, service.worldPaths(), render);
  watch(all, service.tester(), render);
  watch(all, service.testerError(), render);
  return all;
}

}  // namespace quillmark
