#include "desktop/main_thread_queue.hpp"

namespace desktop {

MainThreadQueue::MainThreadQueue(GMainContext* context, EventSink sink) : state_(std::make_shared<State>()) {
    state_->context = g_main_context_ref(context);
    state_->sink = std::move(sink);
}

// Sources already attached keep the state alive until they have run.
MainThreadQueue::~MainThreadQueue() = default;

void MainThreadQueue::post_event(std::string event, launcher::JsonValue payload) {
    push(state_, Item{{}, PageEvent{std::move(event), std::move(payload)}});
}

void MainThreadQueue::post(std::function<void()> work) {
    if (!work) return;
    push(state_, Item{std::move(work), {}});
}

void MainThreadQueue::push(const std::shared_ptr<State>& state, Item item) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->items.push_back(std::move(item));
    if (state->scheduled) return;
    state->scheduled = true;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &MainThreadQueue::drain, new std::shared_ptr<State>(state),
                          [](gpointer data) { delete static_cast<std::shared_ptr<State>*>(data); });
    g_source_attach(source, state->context);
    g_source_unref(source);
}

gboolean MainThreadQueue::drain(gpointer data) {
    auto state = *static_cast<std::shared_ptr<State>*>(data);
    std::deque<Item> items;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        items.swap(state->items);
        state->scheduled = false;
    }
    std::vector<PageEvent> batch;
    auto flush = [&] {
        if (batch.empty()) return;
        if (state->sink) state->sink(std::move(batch));
        batch.clear();
    };
    for (auto& item : items) {
        if (!item.work) {
            batch.push_back(std::move(item.event));
            continue;
        }
        flush();
        item.work();
    }
    flush();
    return G_SOURCE_REMOVE;
}

}  // namespace desktop
