#include "process/run_slot.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <fmt/format.h>

namespace process {

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::play: return "play";
        case Kind::shaders: return "shaders";
        case Kind::profile: return "profile";
    }
    return "play";
}

std::string_view kind_label(Kind kind) {
    switch (kind) {
        case Kind::play: return "Play";
        case Kind::shaders: return "Prepare Shaders";
        case Kind::profile: return "NVIDIA Shader Profile";
    }
    return "Play";
}

std::optional<Kind> kind_from_name(std::string_view name) {
    if (name == "play") return Kind::play;
    if (name == "shaders") return Kind::shaders;
    if (name == "profile") return Kind::profile;
    return std::nullopt;
}

common::Result<Kind> read_kind(const common::json::Node& node) {
    auto text = common::json::read_string(node);
    if (!text) return common::fail(common::json::invalid_type(node, "enum Kind"));
    if (auto kind = kind_from_name(*text)) return *kind;
    return common::fail(common::json::error_at(
        node, fmt::format("unknown variant `{}`, expected one of `play`, `shaders`, `profile`", *text)));
}

common::Guard<RunSlot> hold_run_slot(RunSlotLock& slot) {
    auto held = slot.lock();
    if (held.state == RunSlotLock::State::broken) {
        std::fputs("The run slot was left broken by an earlier failure\n", stderr);
        std::abort();
    }
    return std::move(*held.guard);
}

common::Result<> stop_run(RunSlotLock& slot) {
    auto run = hold_run_slot(slot);
    if (!run->active_kind) return {};
    run->stop_requested = true;
    if (!run->child) return {};
    auto ended = run->child->try_wait();
    if (!ended) return std::unexpected(std::move(ended.error()));
    if (ended->has_value()) return {};
    return common::add_context(run->child->terminate(), "Stopping sorvane.exe");
}

bool is_run_active(RunSlotLock& slot) {
    auto held = slot.lock();
    if (held.state == RunSlotLock::State::broken) throw std::runtime_error("the run slot was left broken");
    return (**held.guard).active_kind.has_value();
}

}  // namespace process
