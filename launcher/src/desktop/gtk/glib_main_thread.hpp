#pragma once
// The main thread of a GLib main context: posted work runs as idle sources of default priority, in order.

#include <glib.h>

#include <functional>

#include "desktop/main_thread.hpp"

namespace desktop {

class GlibMainThread final : public MainThread {
public:
    // `context`: the main loop's context (a reference is kept).
    explicit GlibMainThread(GMainContext* context);
    ~GlibMainThread() override;
    GlibMainThread(const GlibMainThread&) = delete;
    GlibMainThread& operator=(const GlibMainThread&) = delete;

    void post(std::function<void()> work) override;

private:
    GMainContext* context_;
};

}  // namespace desktop
