#include "desktop/main_thread_queue.hpp"

#include "common/json.hpp"

namespace desktop {

MainThreadQueue::MainThreadQueue(std::shared_ptr<MainThread> main_thread, EventSink sink)
    : state_(std::make_shared<State>()) {
    state_->main_thread = std::move(main_thread);
    state_->sink = std::move(sink);
}

// Work already posted keeps the state alive until it has run.
MainThreadQueue::~MainThreadQueue() = default;

std::string events_script(const std::vector<PageEvent>& batch) {
    std::string script = "window.__SORVANE_EVENTS__ && window.__SORVANE_EVENTS__([";
    for (const auto& e : batch) {
        if (&e != &batch.front()) script += ',';
        script += "{\"event\":";
        common::json::append_string(script, e.event);
        script += ",\"payload\":";
        script += e.payload_json;
        script += '}';
    }
    script += "]);";
    return script;
}

void MainThreadQueue::post_event(std::string event, std::string payload_json) {
    push(state_, Item{{}, PageEvent{std::move(event), std::move(payload_json)}});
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
    state->main_thread->post([state] { drain(state); });
}

void MainThreadQueue::drain(const std::shared_ptr<State>& state) {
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
}

}  // namespace desktop
