// A header that reaches for the host, which the layering check refuses.
#pragma once

#include "platform/worker_pool.hpp"
#include <gtk/gtk.h>
