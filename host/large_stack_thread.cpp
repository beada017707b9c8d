/*
 * Starts a pthread with the requested stack size, names it, runs the work on it and joins it
 * before returning.
 */
#include "host/large_stack_thread.hpp"

#include <pthread.h>

namespace quillmark {

namespace {

struct Job {
  const char* name;
  // A reference to the caller's work; it stays valid because the caller joins the thread before
  // the work goes out of scope.
  std::function<void()>& work;
};

void* runJob(void* data) {
  auto* job = static_cast<Job*>(data);
  pthread_setname_np(pthread_self(), job->name);
  job->work();
  return nullptr;
}

}  // namespace

bool runOnOwnThread(const char* name, std::size_t stackBytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  Job job{name, work};
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                 pthread_create(&thread, &attributes, &runJob, &job) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace quillmark
