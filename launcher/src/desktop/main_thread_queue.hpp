#pragma once
// What other threads hand to the main thread: events for the page and units of work (command replies),
// run on the main loop in the order they were posted. Posting never waits for the main thread, so a
// sender holding a lock cannot be held up by the page.
//
// Events that follow each other are handed to the event sink as one batch, before any later work runs.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "desktop/main_thread.hpp"
#include "main/app.hpp"

namespace desktop {

struct PageEvent {
    std::string event;
    std::string payload_json;  // the payload, written as compact JSON
};

using EventSink = std::function<void(std::vector<PageEvent>)>;

// The script that hands a batch to the page: window.__SORVANE_EVENTS__([{event, payload}, ...]), the list
// written as compact JSON.
std::string events_script(const std::vector<PageEvent>& batch);

class MainThreadQueue {
public:
    MainThreadQueue(std::shared_ptr<MainThread> main_thread, EventSink sink);
    ~MainThreadQueue();
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    void post_event(std::string event, std::string payload_json);
    void post(std::function<void()> work);

private:
    struct Item {
        std::function<void()> work;  // empty for an event
        PageEvent event;
    };
    struct State {
        std::shared_ptr<MainThread> main_thread;
        EventSink sink;
        std::mutex mutex;
        std::deque<Item> items;
        bool scheduled = false;
    };
    static void push(const std::shared_ptr<State>& state, Item item);
    static void drain(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace desktop
