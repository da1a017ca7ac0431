// sorvane-mods: manages the mods folder of the Sorvane runtime from a console.

#include <string>
#include <vector>

#include "lib/off_switch.hpp"
#include "mods_tool.hpp"
#include "platform/program_entry.hpp"

int program_main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    auto default_folder = mods_tool::default_mods_folder();
    bool env_off = modman::mods_env_off();
    return mods_tool::run_mods_tool(args, default_folder, env_off);
}
