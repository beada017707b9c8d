/*
 * Checks that `runOnOwnThread` runs its work on another thread, with the name and at least the
 * stack size asked for, and returns only after the work ends. When the stack cannot be had, it
 * returns false and runs nothing.
 */
#include "host/large_stack_thread.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <thread>

namespace quillmark {
namespace {

TEST(RunOnOwnThread, RunsTheWorkOnANamedThreadWithTheStackAskedForAndWaits) {
  constexpr std::size_t kStack = 32 * 1024 * 1024;  // more than any default
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  std::size_t stack = 0;
  // Sixteen bytes is the longest thread name that pthreads keeps, terminating null included.
  char name[16] = {};
  bool ran = runOnOwnThread("configuration", kStack, [&]() noexcept {
    worker = std::this_thread::get_id();
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    pthread_getname_np(pthread_self(), name, sizeof name);
  });
  ASSERT_TRUE(ran);
  EXPECT_NE(worker, caller);
  // At least, not equal: the system may round the stack size up.
  EXPECT_GE(stack, kStack);
  EXPECT_STREQ(name, "configuration");
}

TEST(RunOnOwnThread, AStackThatCannotBeHadRunsNothing) {
  bool ran = false;
  // A stack of one byte is below what any thread can have, so the thread is never made.
  EXPECT_FALSE(runOnOwnThread("configuration", 1, [&]() noexcept { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace quillmark
