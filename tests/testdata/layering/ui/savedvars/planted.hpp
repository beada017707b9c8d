// The file formats beside the service client: each including the other closes
// a circle.
#pragma once

#include "ui/service/account.hpp"
#include "ui/text/url.hpp"
