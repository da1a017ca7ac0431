#include "saves/save_discovery.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"

namespace saves {

namespace {

struct Candidate {
    std::string folder;
    std::string label;
};

// The entry names of a folder; a folder that cannot be listed has none.
std::vector<std::string> entry_names(const std::string& folder) {
    std::vector<std::string> names;
    auto entries = platform::list_folder(folder);
    if (!entries) return names;
    for (const auto& e : *entries)
        if (e.type != platform::FileType::none) names.push_back(e.name);
    return names;
}

bool names_other_installation(const std::string& name) {
    const std::string lower = common::ascii_lower(common::utf8_lossy(name));
    for (std::string_view word : {"keln", "americas", "gta"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

std::vector<Candidate> candidates(const std::optional<std::string>& extra,
                                  const std::optional<std::string>& local_app_data) {
    std::vector<Candidate> out;
    if (local_app_data) {
        const std::string& root = *local_app_data;
        out.push_back({platform::join(root, "keln", "data"), "Ashmoor (AppData)"});
        for (const auto& x : entry_names(root)) {
            if (!names_other_installation(x)) continue;
            const std::string label = common::utf8_lossy(x);
            const std::string xdir = platform::join(root, x);
            for (const auto& y : entry_names(xdir)) {
                const std::string ydir = platform::join(xdir, y);
                out.push_back({platform::join(ydir, "data"), label});
                for (const auto& z : entry_names(ydir)) out.push_back({platform::join(ydir, z, "data"), label});
            }
        }
    }
    if (extra) {
        out.push_back({*extra, "Chosen folder"});
        out.push_back({platform::join(*extra, "data"), "Chosen folder"});
    }
    return out;
}

// Counts saves/A/B/F entries named SARC...; the newest of their last-write times.
SaveSource count_saves(const std::string& saves_dir) {
    SaveSource counted;
    for (const auto& a : entry_names(saves_dir)) {
        const std::string adir = platform::join(saves_dir, a);
        for (const auto& b : entry_names(adir)) {
            const std::string bdir = platform::join(adir, b);
            for (const auto& f : entry_names(bdir)) {
                if (!common::utf8_lossy(f).starts_with("SARC")) continue;
                ++counted.slots;
                auto info = platform::lstat(platform::join(bdir, f));
                if (info && info->modified_unix >= 0)
                    counted.newest = std::max(counted.newest, static_cast<std::uint64_t>(info->modified_unix));
            }
        }
    }
    return counted;
}

}  // namespace

std::vector<SaveSource> find_saves(const std::string& data_dir, const std::optional<std::string>& extra,
                                   const std::optional<std::string>& local_app_data) {
    const std::string current = platform::canonical(data_dir).value_or(data_dir);
    std::vector<SaveSource> kept;
    std::vector<std::optional<std::string>> kept_canonical;
    for (const auto& candidate : candidates(extra, local_app_data)) {
        const std::string saves_dir = platform::join(candidate.folder, kGameFolder, kSavesFolder);
        if (!platform::is_folder(saves_dir)) continue;
        auto canonical = platform::canonical(candidate.folder);
        const std::string resolved = canonical ? *canonical : candidate.folder;
        if (resolved == current) continue;
        bool seen = false;
        for (const auto& other : kept_canonical) seen = seen || (other && *other == resolved);
        if (seen) continue;
        SaveSource source = count_saves(saves_dir);
        if (source.slots == 0) continue;
        source.data_dir = candidate.folder;
        source.label = candidate.label;
        kept.push_back(std::move(source));
        kept_canonical.push_back(canonical ? std::optional<std::string>(*canonical) : std::nullopt);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const SaveSource& a, const SaveSource& b) { return a.newest > b.newest; });
    return kept;
}

common::Result<common::json::Value> save_sources_to_json(const std::vector<SaveSource>& sources) {
    auto reply = common::json::Value::array();
    for (const auto& s : sources) {
        if (!common::is_valid_utf8(s.data_dir)) return common::fail("path contains invalid UTF-8 characters");
        common::json::Value entry = common::json::Value::object();
        entry["dataDir"] = s.data_dir;
        entry["label"] = s.label;
        entry["slots"] = s.slots;
        entry["newest"] = s.newest;
        reply.push_back(std::move(entry));
    }
    return reply;
}

}  // namespace saves
