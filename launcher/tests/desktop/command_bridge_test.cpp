// The command channel: every call settles exactly once on the main thread; refused framework commands
// leave the launcher's commands reachable; events keep their order from any thread without blocking it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "desktop/command_bridge.hpp"

#include "common/command_args.hpp"
#include "common/json.hpp"
#include "desktop/gtk/glib_main_thread.hpp"
#include "desktop/main_thread_queue.hpp"

namespace {

using launcher::JsonValue;

struct Settled {
    int count = 0;
    common::Result<JsonValue> last = JsonValue();
    std::thread::id thread;
};

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = g_main_context_new();
        queue_ = std::make_shared<desktop::MainThreadQueue>(
            main_thread(), [this](std::vector<desktop::PageEvent> batch) { batches_.push_back(std::move(batch)); });
    }
    void TearDown() override {
        queue_.reset();
        g_main_context_unref(context_);
    }
    std::shared_ptr<desktop::MainThread> main_thread() { return std::make_shared<desktop::GlibMainThread>(context_); }
    // Runs the main loop's pending work until `done` (within a minute: a guard against a hang, since a
    // worker thread on a loaded machine may take its time).
    template <class Pred>
    void run_until(Pred done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) g_main_context_iteration(context_, FALSE);
        drain();
    }
    void drain() {
        while (g_main_context_iteration(context_, FALSE)) {}
    }
    desktop::Settle settle_into(Settled& s) {
        return [&s](const common::Result<JsonValue>& r) {
            ++s.count;
            s.last = r;
            s.thread = std::this_thread::get_id();
        };
    }

    GMainContext* context_ = nullptr;
    std::shared_ptr<desktop::MainThreadQueue> queue_;
    std::vector<std::vector<desktop::PageEvent>> batches_;
};

class FakeFramework : public desktop::FrameworkCommands {
public:
    void call(desktop::FrameworkCommand command, const JsonValue&, launcher::Reply reply) override {
        calls.push_back(command);
        reply(JsonValue(true));
    }
    std::vector<desktop::FrameworkCommand> calls;
};

TEST_F(BridgeTest, EveryCallSettlesOnceWhateverTheHandlerDoes) {
    struct Case {
        const char* name;
        const char* message;
        bool ok;
        const char* error;  // expected error text when not ok
    };
    std::thread worker;
    desktop::Dispatch dispatch = [&](std::string_view cmd, const launcher::CommandArguments& args,
                                     launcher::Reply reply) {
        if (cmd == "twice") {
            reply(JsonValue(1));
            reply(JsonValue(2));
        } else if (cmd == "dropped") {
            // never calls reply
        } else if (cmd == "throws") {
            throw std::runtime_error("boom");
        } else if (cmd == "later") {
            worker = std::thread([reply] {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                reply(JsonValue("late"));
            });
        } else if (cmd == "echo") {
            reply(common::json::tree_to_value(args));
        } else if (cmd == "fails") {
            reply(common::fail("Reading x: gone"));
        } else {
            return false;
        }
        return true;
    };
    // A well-formed message one byte over the limit: refused before it is parsed.
    std::string oversized = R"({"cmd":"echo","args":")";
    oversized += std::string(common::max_request_bytes - oversized.size() - 1, 'x') + R"("})";
    const Case cases[] = {
        {"longer than the limit", oversized.c_str(), false, "The command message is longer than 64 MiB"},
        {"reply twice", R"({"cmd":"twice","args":{}})", true, ""},
        {"reply dropped", R"({"cmd":"dropped","args":{}})", false, "Command dropped ended without a reply"},
        {"handler throws", R"({"cmd":"throws"})", false, "Command throws failed: boom"},
        {"reply from a worker", R"({"cmd":"later","args":{}})", true, ""},
        {"error text", R"({"cmd":"fails","args":{}})", false, "Reading x: gone"},
        {"unknown name", R"({"cmd":"nope","args":{}})", false, "Command nope not found"},
        {"not JSON", "{cmd", false, "The page sent a malformed command message"},
        {"no name", R"({"args":{}})", false, "The page sent a malformed command message"},
    };
    desktop::CommandBridge bridge(queue_, dispatch, nullptr, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settled s;
        bridge.handle_message(c.message, true, settle_into(s));
        EXPECT_EQ(s.count, 0) << "settled before the main loop ran";
        run_until([&] { return s.count > 0; });
        if (worker.joinable()) worker.join();
        drain();
        EXPECT_EQ(s.count, 1);
        EXPECT_EQ(s.thread, std::this_thread::get_id());
        EXPECT_EQ(s.last.has_value(), c.ok);
        if (!c.ok && !s.last) {
            EXPECT_EQ(s.last.error().text(), c.error);
        }
    }
}

// What a settle holds (in the shell: the page's reply handle, which belongs to the main thread) is released
// on the main thread too, even when the worker that answered keeps its copy of the reply for longer.
TEST_F(BridgeTest, WhatASettleHoldsIsReleasedOnTheMainThread) {
    struct Handle {
        std::thread::id* released;
        ~Handle() { *released = std::this_thread::get_id(); }
    };
    std::thread::id released;
    std::atomic<bool> answered{false}, let_go{false};
    std::thread worker;
    desktop::CommandBridge bridge(queue_,
                                  [&](std::string_view, const launcher::CommandArguments&, launcher::Reply reply) {
        worker = std::thread([&, reply]() mutable {
            reply(JsonValue("done"));
            answered = true;
            while (!let_go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            reply = nullptr;  // the worker's copy goes away only now
        });
        return true;
    }, nullptr, false);
    Settled s;
    {
        std::shared_ptr<Handle> handle(new Handle{&released});
        desktop::Settle inner = settle_into(s);
        bridge.handle_message(R"({"cmd":"job","args":{}})", true,
                              [handle, inner](const common::Result<JsonValue>& r) { inner(r); });
    }
    run_until([&] { return answered && s.count > 0; });
    let_go = true;
    worker.join();
    drain();
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(released, std::this_thread::get_id());
}

// The arguments arrive as sent, a key given twice included (the dispatcher refuses it); an envelope that
// names the command or its arguments twice is malformed.
TEST_F(BridgeTest, ArgumentsReachTheDispatcher) {
    desktop::CommandBridge bridge(queue_,
                                  [](std::string_view, const launcher::CommandArguments& args, launcher::Reply reply) {
        JsonValue keys = JsonValue::array();
        for (const auto& m : args.members) keys.push_back(m.key);
        reply(JsonValue{{"value", common::json::tree_to_value(args)}, {"keys", keys}});
        return true;
    }, nullptr, false);
    Settled s;
    bridge.handle_message(R"({"cmd":"echo","args":{"config":{"paths":{"gameDir":"/g"}},"name":"a","name":"b"}})", true,
                          settle_into(s));
    run_until([&] { return s.count > 0; });
    ASSERT_TRUE(s.last);
    EXPECT_EQ((*s.last)["value"]["config"]["paths"]["gameDir"], "/g");
    EXPECT_EQ((*s.last)["keys"], JsonValue::array({"config", "name", "name"}));
    Settled none;
    bridge.handle_message(R"({"cmd":"echo"})", true, settle_into(none));
    run_until([&] { return none.count > 0; });
    ASSERT_TRUE(none.last);
    EXPECT_TRUE((*none.last)["value"].is_object());
    for (const char* twice : {R"({"cmd":"echo","cmd":"other","args":{}})", R"({"cmd":"echo","args":{},"args":{}})"}) {
        Settled refused;
        bridge.handle_message(twice, true, settle_into(refused));
        run_until([&] { return refused.count > 0; });
        ASSERT_FALSE(refused.last) << twice;
        EXPECT_EQ(refused.last.error().text(), "The page sent a malformed command message");
    }
}

TEST_F(BridgeTest, RefusedFrameworkCommandLeavesLauncherCommandsReachable) {
    FakeFramework framework;
    int dispatched = 0;
    desktop::CommandBridge bridge(queue_,
                                  [&](std::string_view, const launcher::CommandArguments&, launcher::Reply reply) {
        ++dispatched;
        reply(JsonValue("booted"));
        return true;
    }, &framework, false);

    Settled refused, granted, launcher_cmd;
    bridge.handle_message(R"({"cmd":"plugin:window|set_title","args":{"title":"x"}})", true, settle_into(refused));
    bridge.handle_message(R"({"cmd":"plugin:window|minimize","args":{}})", true, settle_into(granted));
    bridge.handle_message(R"({"cmd":"bootstrap","args":{}})", true, settle_into(launcher_cmd));
    run_until([&] { return refused.count && granted.count && launcher_cmd.count; });

    ASSERT_FALSE(refused.last);
    EXPECT_EQ(refused.last.error().text(),
              "plugin:window|set_title not allowed: the window's permissions do not grant it");
    EXPECT_TRUE(granted.last);
    EXPECT_EQ(framework.calls, std::vector<desktop::FrameworkCommand>{desktop::FrameworkCommand::window_minimize});
    ASSERT_TRUE(launcher_cmd.last);
    EXPECT_EQ(*launcher_cmd.last, "booted");
    EXPECT_EQ(dispatched, 1);
}

TEST_F(BridgeTest, MessagesFromAnotherOriginAreRefused) {
    int dispatched = 0;
    desktop::CommandBridge bridge(queue_,
                                  [&](std::string_view, const launcher::CommandArguments&, launcher::Reply reply) {
        ++dispatched;
        reply(JsonValue());
        return true;
    }, nullptr, false);
    Settled s;
    bridge.handle_message(R"({"cmd":"open_link","args":{"name":"bmc"}})", false, settle_into(s));
    run_until([&] { return s.count > 0; });
    EXPECT_EQ(s.count, 1);
    EXPECT_FALSE(s.last);
    EXPECT_EQ(dispatched, 0);
}

TEST_F(BridgeTest, EventsFromOtherThreadsKeepTheirOrderAndNeverWait) {
    constexpr int kThreads = 4, kEach = 2000;
    std::vector<std::thread> senders;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i)
                queue_->post_event("process-log", common::json::write_compact(JsonValue{{"t", t}, {"i", i}}));
        });
    }
    for (auto& s : senders) s.join();
    // Every send returned while the main loop was not running at all.
    EXPECT_TRUE(batches_.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    drain();
    std::vector<int> next(kThreads, 0);
    int total = 0;
    for (const auto& batch : batches_) {
        for (const auto& e : batch) {
            auto payload = common::json::parse(e.payload_json);
            ASSERT_TRUE(payload);
            const int t = (*payload)["t"], i = (*payload)["i"];
            EXPECT_EQ(i, next[t]) << "thread " << t;
            next[t] = i + 1;
            ++total;
        }
    }
    EXPECT_EQ(total, kThreads * kEach);
}

TEST_F(BridgeTest, EventsAndRepliesArriveInTheOrderTheyWereSent) {
    std::vector<std::string> seen;
    auto queue = std::make_shared<desktop::MainThreadQueue>(main_thread(), [&](std::vector<desktop::PageEvent> batch) {
        for (auto& e : batch) seen.push_back(e.event);
    });
    desktop::CommandBridge bridge(queue,
                                  [&](std::string_view, const launcher::CommandArguments&, launcher::Reply reply) {
        queue->post_event("process-status", "null");  // "Starting Play", sent before the reply
        reply(JsonValue());
        queue->post_event("process-log", "null");
        return true;
    }, nullptr, false);
    bridge.handle_message(R"({"cmd":"start_process","args":{}})", true,
                          [&](const common::Result<JsonValue>&) { seen.push_back("reply"); });
    run_until([&] { return seen.size() == 3; });
    EXPECT_EQ(seen, (std::vector<std::string>{"process-status", "reply", "process-log"}));
}

TEST(EventsScript, TheBatchIsTheListTheWriterWrites) {
    // The page's script is the same text as the list of {event, payload} values written whole.
    const std::vector<std::pair<std::string, JsonValue>> events = {
        {"process-log", JsonValue::array({{{"source", "stdout"}, {"text", "q\" \\ \x01 caf\u00e9 \U0001F600"}}})},
        {"process-status", {{"kind", "play"}, {"active", false}, {"message", "Game stopped"}, {"done", nullptr}}},
        {"runtime-progress", JsonValue::array()},
    };
    std::vector<desktop::PageEvent> batch;
    JsonValue list = JsonValue::array();
    for (const auto& [event, payload] : events) {
        batch.push_back({event, common::json::write_compact(payload)});
        list.push_back({{"event", event}, {"payload", payload}});
    }
    EXPECT_EQ(desktop::events_script(batch),
              "window.__SORVANE_EVENTS__ && window.__SORVANE_EVENTS__(" + common::json::write_compact(list) + ");");
}

}  // namespace
