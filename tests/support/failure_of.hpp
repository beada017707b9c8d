// What a piece of work threw, for tests that check a failure's message.
#pragma once

#include <functional>
#include <string>

namespace quillmark::testing {

// The message of the exception `work` threw; empty when it threw none.
std::string failureOf(const std::function<void()>& work);

}  // namespace quillmark::testing
