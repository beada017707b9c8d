// A render after every change of a value the screens read from the root
// service, for as long as the returned subscriptions are kept.
#pragma once

#include "ui/core/recorder_service.hpp"
#include "ui/screens/component.hpp"

#include <vector>

namespace quillmark {

std::vector<Subscription> watchService(RecorderService& service, RenderRequest render);

}  // namespace quillmark
