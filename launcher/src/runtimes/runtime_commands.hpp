#pragma once
// The page's three package commands: runtime_status, install_runtimes and import_runtime, with the
// install guards they share and the HTTP client of package downloads.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json.hpp"
#include "common/locks.hpp"
#include "platform/http.hpp"
#include "runtimes/catalog.hpp"
#include "runtimes/install.hpp"

namespace runtimes {

// Where packages come from: the catalog, and for tests only a network setting that reaches a loopback
// server. The launcher itself always uses `builtin_sources()`.
struct RuntimeSources {
    std::shared_ptr<const Catalog> catalog;
    std::optional<platform::http::TestNetwork> test_network;
};

RuntimeSources builtin_sources();

// The package client: connect timeout 15 s, request timeout 900 s, HTTPS only, "KELN Launcher/0.1".
common::Result<platform::http::Client> make_package_client(const RuntimeSources& sources);

// What the installing commands test before they touch a file.
struct InstallGuards {
    common::DataLessLock& install_lock;  // only tried
    std::function<bool()> run_active;    // may end the job abnormally (a broken run slot)
};

// The folder of `keln_exe` when it passes the "kelnExe" path check and has one.
common::Result<std::string> runtime_folder_of(const std::string& keln_exe);

// Never fails: a `kelnExe` that does not pass gives every package as Missing.
common::json::Value runtime_status(const RuntimeSources& sources, const std::string& keln_exe);

// Installs the package `id` (also one that is Installed), or every Missing package, then replies the
// fresh status list.
common::Result<common::json::Value> install_runtimes(const RuntimeSources& sources, const InstallGuards& guards,
                                                     const ProgressSink& progress, const std::string& keln_exe,
                                                     const std::optional<std::string>& id);

// Places picked files of the package `id` once every one of them is proven, then replies the fresh status
// list.
common::Result<common::json::Value> import_runtime(const RuntimeSources& sources, const InstallGuards& guards,
                                                   const ProgressSink& progress, const std::string& keln_exe,
                                                   const std::string& id, const std::vector<std::string>& files);

// The work of the two installing commands, after the guards.
common::Result<> install_runtime_packages(const ProgressSink& progress, const RuntimeSources& sources,
                                          const std::string& runtime_folder, const std::optional<std::string>& id);
common::Result<> import_runtime_files(const ProgressSink& progress, const Catalog& catalog,
                                      const std::string& runtime_folder, const std::string& id,
                                      const std::vector<std::string>& files);

}  // namespace runtimes
