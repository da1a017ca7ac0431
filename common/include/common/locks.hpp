#pragma once
// Locks of the launcher's managed state.
//
// Lock order, when several are taken: `install_lock`, then `file_lock`, then `run_slot`.
// Nothing is taken while `run_slot` is held.
//
// A lock becomes broken for good when a holder ends abnormally, that is, when its guard is
// destroyed while an exception unwinds the holder's stack. Every later holder then learns of it.

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace common {

namespace detail {
struct LockCore {
    std::mutex mutex;
    std::atomic<bool> broken{false};
};
}  // namespace detail

// Holds a lock until destroyed; marks the lock broken when destroyed during stack unwinding.
template <class T>
class Guard {
public:
    Guard(detail::LockCore* core, T* value, std::unique_lock<std::mutex> lock)
        : core_(core), value_(value), lock_(std::move(lock)), unwinding_at_entry_(std::uncaught_exceptions()) {}
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
        if (lock_.owns_lock() && std::uncaught_exceptions() > unwinding_at_entry_) core_->broken = true;
    }
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }
    // Releases the lock before the guard's end.
    void release() {
        if (lock_.owns_lock()) lock_.unlock();
    }

private:
    detail::LockCore* core_;
    T* value_;
    std::unique_lock<std::mutex> lock_;
    int unwinding_at_entry_;
};

struct Unit {};

// A lock guarding a value. `lock` waits; `try_lock` never does.
template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value) : value_(std::move(value)) {}

    enum class State { acquired, held, broken };

    struct Attempt {
        State state;
        std::optional<Guard<T>> guard;  // present for acquired and broken
        bool ok() const { return state == State::acquired; }
    };

    // Waits for the lock. The guard is given also when the lock is broken; `broken` says so.
    Attempt lock() {
        std::unique_lock<std::mutex> l(core_.mutex);
        State s = core_.broken ? State::broken : State::acquired;
        return Attempt{s, Guard<T>(&core_, &value_, std::move(l))};
    }

    // Takes the lock when it is free, never waits.
    Attempt try_lock() {
        std::unique_lock<std::mutex> l(core_.mutex, std::try_to_lock);
        if (!l.owns_lock()) return Attempt{State::held, std::nullopt};
        State s = core_.broken ? State::broken : State::acquired;
        return Attempt{s, Guard<T>(&core_, &value_, std::move(l))};
    }

    bool is_broken() const { return core_.broken; }
    // For tests: what a holder's abnormal end leaves behind.
    void mark_broken() { core_.broken = true; }

private:
    detail::LockCore core_;
    T value_{};
};

// A lock without data: `install_lock` (only ever tried) and `file_lock` (waited for).
using DataLessLock = Guarded<Unit>;

}  // namespace common
