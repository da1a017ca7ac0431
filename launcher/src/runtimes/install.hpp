#pragma once
// Download and installation of one runtime package: what the package's source names is fetched into
// temporary files in the package folder, every file is staged and verified, and only then are the staged
// files moved over the installed ones. Progress goes out as `runtime-progress` events.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/json.hpp"
#include "platform/http.hpp"
#include "platform/temp_file.hpp"
#include "runtimes/catalog.hpp"
#include "runtimes/staging.hpp"

namespace runtimes {

// Announced and running length of each download; a body of exactly this size is accepted.
inline constexpr std::uint64_t kDownloadCap = 536'870'912;  // 512 MiB
inline constexpr std::size_t kReadBuffer = 131'072;         // 128 KiB, one per download
inline constexpr std::chrono::milliseconds kProgressInterval{100};

// The payload of `runtime-progress`.
struct RuntimeProgress {
    std::string id;
    std::string message;
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> total;
};

// {"id", "message", "bytes", "total"} in this order; `total` null when none.
common::json::Value progress_json(const RuntimeProgress& progress);

// Sends one progress event; whether it arrived is never checked.
using ProgressSink = std::function<void(const RuntimeProgress&)>;

// Fetches `url` into a new temporary file in `folder` and returns it open at its start. A failed request
// or a status from 400 to 599 fails in the context `context`; an announced length over the cap fails with
// "{label} exceeds the download size limit" before any file exists, a running length over it before the
// chunk that crossed it is written. Events: {label, 0} at the start, at most one per 100 ms while the body
// streams, {label, bytes received} at the end.
common::Result<platform::ScratchFile> download_to_temp(const ProgressSink& progress,
                                                       const platform::http::Client& client, const std::string& id,
                                                       const std::string& folder, const std::string& url,
                                                       const std::string& label, const std::string& context);

// Moves the staged files over their targets below `folder`, in list order. The first failure stops the
// commit ("Installing {target}" for a failed move); files moved before it stay, the rest are deleted.
common::Result<> commit_staged_files(const std::string& folder, std::vector<StagedFile> staged);

// Installs one package. A direct package fetches only the files named in `missing` or `mismatched`; an
// archive package fetches its archive and takes every file from it. Nothing installed changes before every
// file is staged and verified.
common::Result<> install_runtime_package(const ProgressSink& progress, const platform::http::Client& client,
                                         const std::string& runtime_folder, const RuntimePackage& package,
                                         const std::vector<std::string>& missing,
                                         const std::vector<std::string>& mismatched);

}  // namespace runtimes
