#include "platform/sized_thread.hpp"

#include <pthread.h>

#include "errors.hpp"

namespace platform {

namespace {

void* thread_entry(void* arg) {
    auto* work = static_cast<std::function<void()>*>(arg);
    (*work)();
    return nullptr;
}

}  // namespace

common::Result<> run_on_sized_thread(std::size_t stack_bytes, std::function<void()> work) {
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return std::unexpected(posix::error_of(rc));
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t thread{};
    if (rc == 0) rc = pthread_create(&thread, &attr, &thread_entry, &work);
    pthread_attr_destroy(&attr);
    if (rc != 0) return std::unexpected(posix::error_of(rc));
    pthread_join(thread, nullptr);
    return {};
}

}  // namespace platform
