#include "host/large_stack_thread.hpp"

#include <pthread.h>

namespace quillmark {

bool runOnOwnThread(const char* name, std::size_t stackBytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  bool sized = pthread_attr_setstacksize(&attributes, stackBytes) == 0;
  pthread_t thread;
  bool started = sized && pthread_create(
                              &thread, &attributes,
                              [](void* job) -> void* {
                                (*static_cast<std::function<void()>*>(job))();
                                return nullptr;
                              },
                              &work) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_setname_np(thread, name);
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace quillmark
