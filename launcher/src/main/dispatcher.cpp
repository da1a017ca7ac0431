#include "main/dispatcher.hpp"

#include <functional>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "bindings/bindings_commands.hpp"
#include "bindings/bindings_json.hpp"
#include "main/args.hpp"
#include "main/hardware_info.hpp"
#include "main/launcher_commands.hpp"
#include "mods/mod_commands.hpp"
#include "pc_checks/pc_checks.hpp"
#include "pc_checks/pc_fixes.hpp"
#include "process/runs.hpp"
#include "runtimes/runtime_commands.hpp"
#include "saves/saves_commands.hpp"
#include "settings/config.hpp"
#include "settings/path_checks.hpp"
#include "updater/install_update.hpp"
#include "updater/release_check.hpp"

namespace launcher {

namespace {

using common::Result;
using common::json::Value;

struct Invocation {
    const std::shared_ptr<Launcher>& state;
    AppHandle& app;
    const CommandArgs& args;
};

using Body = std::function<Result<Value>(const Invocation&)>;

struct Command {
    bool async = false;
    Body body;
};

#define TRY_ARG(var, expr) \
    auto var = (expr);     \
    if (!var) return std::unexpected(std::move(var.error()))

// Holds `file_lock` for the body. Every holder returns its failures as values and releases it on every
// path; a body that ended abnormally anyway was already answered as a failure, and since the lock guards
// no data the next holder simply goes ahead.
template <class F>
Result<Value> with_file_lock(const Launcher& state, F&& body) {
    auto held = state.file_lock->lock();
    return body();
}

// The install guards' view of the state: install_lock is tried, the run slot only tested.
runtimes::InstallGuards install_guards(const Launcher& state) {
    return runtimes::InstallGuards{*state.install_lock, [slot = state.run_slot] { return is_run_active(*slot); }};
}

runtimes::ProgressSink runtime_progress(AppHandle& app) {
    return [&app](const runtimes::RuntimeProgress& p) { app.emit("runtime-progress", runtimes::progress_json(p)); };
}

using settings::EmptyPath;

struct PathArg {
    const std::string& path;
    EmptyPath empty;
};

// The paths a command is handed to read or write at, checked in order once every argument is read and
// before any lock or work (settings::check_path_argument): none of them is ever taken against the working
// folder. The first complaint is the reply.
Result<Value> check_paths(std::initializer_list<PathArg> paths) {
    for (const auto& p : paths)
        if (auto checked = settings::check_path_argument(p.path, p.empty); !checked)
            return std::unexpected(std::move(checked.error()));
    return Value(nullptr);
}

Result<Value> config_arg(const CommandArgs& args, settings::Config& out) {
    auto node = args.node("config");
    if (!node) return std::unexpected(std::move(node.error()));
    auto config = settings::read_config(**node);
    if (!config) return std::unexpected(args.invalid("config", config.error()));
    out = std::move(*config);
    return Value(nullptr);
}

const std::unordered_map<std::string_view, Command>& command_table() {
    // clang-format off
    static const std::unordered_map<std::string_view, Command> table = {
        {"bootstrap", {false, [](const Invocation& in) { return bootstrap(*in.state); }}},
        {"check_path",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(key, in.args.string("key"));
              TRY_ARG(path, in.args.string("path"));
              return check_path(*key, *path);
          }}},
        {"save_config",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              return with_file_lock(*in.state, [&] { return save_config(*in.state, config); });
          }}},
        {"load_settings",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(data_dir, in.args.string("dataDir"));
              return with_file_lock(*in.state, [&] { return load_settings(*data_dir); });
          }}},
        {"save_settings",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(data_dir, in.args.string("dataDir"));
              TRY_ARG(changes, in.args.string_map("changes"));
              return with_file_lock(*in.state, [&] { return save_settings(*data_dir, *changes); });
          }}},
        {"load_bindings",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(bindings_path, in.args.string("bindingsPath"));
              TRY_ARG(game_dir, in.args.string("gameDir"));
              TRY_ARG(paths, check_paths({{*bindings_path, EmptyPath::allowed}, {*game_dir, EmptyPath::allowed}}));
              return with_file_lock(*in.state, [&] {
                  return bindings::load_bindings_command(in.state->data_dir, *bindings_path, *game_dir);
              });
          }}},
        {"save_bindings",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(bindings_path, in.args.string("bindingsPath"));
              TRY_ARG(game_dir, in.args.string("gameDir"));
              TRY_ARG(node, in.args.node("bindings"));
              // Decoded before the lock is taken.
              auto decoded = bindings::bindings_from_json(**node);
              if (!decoded) return std::unexpected(in.args.invalid("bindings", decoded.error()));
              TRY_ARG(paths, check_paths({{*bindings_path, EmptyPath::allowed}, {*game_dir, EmptyPath::allowed}}));
              return with_file_lock(*in.state, [&] {
                  return bindings::save_bindings_command(in.state->data_dir, *bindings_path, *game_dir, *decoded);
              });
          }}},
        {"reset_bindings",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(bindings_path, in.args.string("bindingsPath"));
              TRY_ARG(game_dir, in.args.string("gameDir"));
              TRY_ARG(paths, check_paths({{*bindings_path, EmptyPath::allowed}, {*game_dir, EmptyPath::allowed}}));
              return with_file_lock(*in.state, [&] {
                  return bindings::reset_bindings_command(in.state->data_dir, *bindings_path, *game_dir);
              });
          }}},
        {"start_process",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(kind_node, in.args.node("kind"));
              auto kind = process::read_kind(**kind_node);
              if (!kind) return std::unexpected(in.args.invalid("kind", kind.error()));
              TRY_ARG(changes, in.args.string_map("changes"));
              auto installing = in.state->install_lock->try_lock();
              if (!installing.ok()) return common::fail("Runtime installation is in progress");
              return with_file_lock(*in.state, [&]() -> Result<Value> {
                  AppHandle* app = &in.app;
                  auto emit = [app](const std::string& event, std::string_view payload) { app->emit_json(event, payload); };
                  auto started = process::start_run(in.state->run_slot, emit, in.state->data_dir, std::move(config),
                                                    *kind, std::move(*changes), in.state->run_services);
                  if (!started) return std::unexpected(std::move(started.error()));
                  return Value(nullptr);
              });
          }}},
        {"stop_process",
         {false,
          [](const Invocation& in) -> Result<Value> {
              if (auto stopped = stop_run(*in.state->run_slot); !stopped) return std::unexpected(stopped.error());
              return Value(nullptr);
          }}},
        {"hardware_info",
         {false, [](const Invocation&) -> Result<Value> { return hardware_info_to_json(read_hardware_info()); }}},
        {"pc_checks",
         {true,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(console, in.args.string("console"));
              TRY_ARG(texture, in.args.string("texture"));
              const auto folder = settings::resolve_runtime_folder(in.state->data_dir, config);
              return pc_checks::pc_checks_to_json(pc_checks::run_pc_checks(config, folder, *console, *texture));
          }}},
        {"pc_fix",
         {true,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(id, in.args.string("id"));
              const auto folder = settings::resolve_runtime_folder(in.state->data_dir, config);
              auto sentence = pc_checks::apply_pc_fix(*id, config, folder);
              if (!sentence) return std::unexpected(std::move(sentence.error()));
              return Value(std::move(*sentence));
          }}},
        {"open_logs", {false, [](const Invocation& in) { return open_logs(*in.state); }}},
        {"open_link",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(name, in.args.string("name"));
              return open_link(*name);
          }}},
        // The package commands run as blocking jobs; the installing two take install_lock themselves.
        {"runtime_status",
         {true,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(keln_exe, in.args.string("kelnExe"));
              return runtimes::runtime_status(*in.state->runtime_sources, *keln_exe);
          }}},
        {"install_runtimes",
         {true,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(keln_exe, in.args.string("kelnExe"));
              TRY_ARG(id, in.args.optional_string("id"));
              return runtimes::install_runtimes(*in.state->runtime_sources, install_guards(*in.state),
                                                runtime_progress(in.app), *keln_exe, *id);
          }}},
        {"import_runtime",
         {true,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(keln_exe, in.args.string("kelnExe"));
              TRY_ARG(id, in.args.string("id"));
              TRY_ARG(files, in.args.string_list("files"));
              for (const auto& file : *files) {
                  TRY_ARG(path, check_paths({{file, EmptyPath::refused}}));
              }
              return runtimes::import_runtime(*in.state->runtime_sources, install_guards(*in.state),
                                              runtime_progress(in.app), *keln_exe, *id, *files);
          }}},
        // The mod commands: no lock; the mod library orders its own changes.
        // Saves and the older launcher's profile; the two imports hold file_lock.
        {"find_saves",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(data_dir, in.args.string("dataDir"));
              TRY_ARG(extra, in.args.optional_string("extra"));
              // The search never fails: a chosen folder that is not absolute is no place to look.
              if (*extra && !settings::check_path_argument(**extra, EmptyPath::refused)) extra->reset();
              return saves::find_saves_command(*data_dir, *extra);
          }}},
        {"import_saves",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(source, in.args.string("source"));
              TRY_ARG(data_dir, in.args.string("dataDir"));
              TRY_ARG(paths, check_paths({{*source, EmptyPath::refused}, {*data_dir, EmptyPath::refused}}));
              return with_file_lock(*in.state, [&] { return saves::import_saves_command(*source, *data_dir); });
          }}},
        {"inspect_dravik_profile",
         {false,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(data_dir, in.args.string("dataDir"));
              TRY_ARG(custom_dir, in.args.optional_string("customDir"));
              TRY_ARG(paths, check_paths({{*data_dir, EmptyPath::allowed}}));
              // An empty profile folder is the empty inspection.
              if (*custom_dir) {
                  TRY_ARG(custom, check_paths({{**custom_dir, EmptyPath::allowed}}));
              }
              return saves::inspect_dravik_profile_command(in.state->data_dir, *data_dir, *custom_dir);
          }}},
        {"import_from_dravik",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(source_dir, in.args.string("sourceDir"));
              TRY_ARG(node, in.args.node("options"));
              auto options = saves::dravik_import_options_arg(**node);
              if (!options) return std::unexpected(in.args.invalid("options", options.error()));
              // The profile is copied into the configured data folder and the bindings file in use is
              // kept: each empty one means its default place.
              TRY_ARG(paths, check_paths({{*source_dir, EmptyPath::refused},
                                          {config.paths.data_dir, EmptyPath::allowed},
                                          {config.paths.bindings, EmptyPath::allowed},
                                          {config.paths.game_dir, EmptyPath::allowed}}));
              return with_file_lock(*in.state, [&] {
                  return saves::import_from_dravik_command(in.state->data_dir, config, *source_dir, *options);
              });
          }}},
        // The release check reads no argument and takes no lock.
        {"check_update",
         {true,
          [](const Invocation& in) -> Result<Value> {
              auto info = updater::check_for_update(*in.state->update_network);
              if (!info) return std::unexpected(std::move(info.error()));
              return updater::update_info_json(*info);
          }}},
        // The update tries install_lock itself and ends the application after a good update.
        {"install_update",
         {true,
          [](const Invocation& in) -> Result<Value> {
              TRY_ARG(keln_exe, in.args.string("kelnExe"));
              // An empty path: the update goes into the launcher's own folder.
              TRY_ARG(paths, check_paths({{*keln_exe, EmptyPath::allowed}}));
              AppHandle& app = in.app;
              updater::ThisProgram program([&app](int status) { app.exit(status); });
              updater::UpdateContext context{
                  program,
                  [&app](const updater::UpdateProgress& p) { app.emit("update-progress", updater::update_progress_json(p)); },
                  in.state->data_dir, *in.state->update_network};
              auto slot = in.state->run_slot;
              updater::InstallGuards guards{*in.state->install_lock, [slot] { return is_run_active(*slot); }};
              auto info = updater::install_update(guards, context, *keln_exe);
              if (!info) return std::unexpected(std::move(info.error()));
              return updater::update_info_json(*info);
          }}},
        // The mod commands take no lock of the launcher.
        {"list_mods",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              return mods::list_mods(config);
          }}},
        {"add_mod",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(source, in.args.string("source"));
              TRY_ARG(overwrite, in.args.boolean("overwrite"));
              return mods::add_mod(config, *source, *overwrite);
          }}},
        {"remove_mod",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(name, in.args.string("name"));
              return mods::remove_mod(config, *name);
          }}},
        {"move_mod",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(name, in.args.string("name"));
              TRY_ARG(position, in.args.unsigned_integer("position"));
              return mods::move_mod(config, *name, *position);
          }}},
        {"set_mod_enabled",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(name, in.args.string("name"));
              TRY_ARG(enabled, in.args.boolean("enabled"));
              return mods::set_mod_enabled(config, *name, *enabled);
          }}},
        {"set_mods_off",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              TRY_ARG(off, in.args.boolean("off"));
              return mods::set_mods_off(config, *off);
          }}},
        {"open_mods_folder",
         {false,
          [](const Invocation& in) -> Result<Value> {
              settings::Config config;
              TRY_ARG(read, config_arg(in.args, config));
              return mods::open_mods_folder(config);
          }}},
    };
    // clang-format on
    return table;
}

}  // namespace

void run_blocking_job(AppHandle& app, std::string_view command, std::function<Result<Value>()> body, Reply reply) {
    app.spawn_blocking([name = std::string(command), body = std::move(body), reply = std::move(reply)] {
        Result<Value> result;
        try {
            result = body();
        } catch (...) {
            result = common::fail(common::current_exception_text(fmt::format("The {} task ended abnormally", name)));
        }
        reply(std::move(result));
    });
}

bool dispatch_command(const std::shared_ptr<Launcher>& state, AppHandle& app, std::string_view command,
                      CommandArguments args, Reply reply) {
    const auto& table = command_table();
    auto found = table.find(command);
    if (found == table.end()) return false;
    const Command& cmd = found->second;

    if (!cmd.async) {
        CommandArgs reader(command, args);
        Result<Value> result;
        try {
            result = cmd.body(Invocation{state, app, reader});
        } catch (...) {
            result =
                common::fail(common::current_exception_text(fmt::format("The {} command ended abnormally", command)));
        }
        reply(std::move(result));
        return true;
    }

    // The task reads its arguments itself, after the dispatcher has returned.
    Body body = cmd.body;
    run_blocking_job(app, command,
                     [state, &app, body, name = std::string(command), args = std::move(args)]() -> Result<Value> {
        CommandArgs reader(name, args);
        return body(Invocation{state, app, reader});
    }, std::move(reply));
    return true;
}

}  // namespace launcher
