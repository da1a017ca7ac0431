#include "desktop/gtk/glib_main_thread.hpp"

#include <utility>

namespace desktop {

GlibMainThread::GlibMainThread(GMainContext* context) : context_(g_main_context_ref(context)) {}

// Sources already attached hold their work and run on the context, which they keep alive.
GlibMainThread::~GlibMainThread() { g_main_context_unref(context_); }

void GlibMainThread::post(std::function<void()> work) {
    if (!work) return;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
    }, new std::function<void()>(std::move(work)), [](gpointer data) {
        delete static_cast<std::function<void()>*>(data);
    });
    g_source_attach(source, context_);
    g_source_unref(source);
}

}  // namespace desktop
