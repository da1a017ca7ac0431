/*
 * Works out how each catalog package stands on disk and turns the result into JSON. Every listed
 * file is looked up in the package's folder and, if present, hashed and compared with the
 * catalog's digest; the two lists of names filled on the way then decide the state. Nothing is
 * written and no call fails: a file that cannot be opened or read counts as mismatched.
 */
#include "runtimes/status.hpp"

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "runtimes/staging.hpp"

namespace runtimes {

namespace {

RuntimeStatus status_shell(const RuntimePackage& p) {
    RuntimeStatus s;
    s.id = p.id;
    s.title = p.title;
    s.detail = p.description;
    s.folder = p.folder;
    return s;
}

// False covers a failed open, a failed read and a file over the digest cap as well as a differing
// digest, so the caller cannot tell them apart.
bool file_matches(const std::string& path, const RuntimeFile& file) {
    auto f = platform::File::open_read(path);
    if (!f) return false;
    auto digest = sha256_capped(*f);
    return digest && digest_matches(*digest, file.sha256);
}

}  // namespace

std::string_view state_name(RuntimeState state) {
    switch (state) {
        case RuntimeState::verified: return "Verified";
        case RuntimeState::installed: return "Installed";
        case RuntimeState::missing: return "Missing";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new state is not handled.
    return "Missing";
}

RuntimeStatus runtime_package_status(const std::string& runtime_folder, const RuntimePackage& package) {
    RuntimeStatus s = status_shell(package);
    const std::string folder = package_folder(runtime_folder, package);
    for (const auto& file : package.files) {
        const std::string path = platform::join(folder, file.name);
        auto info = platform::stat(path);
        // A folder or other non-file under the expected name counts as missing and is never
        // hashed.
        if (!info || info->type != platform::FileType::file) s.missing.push_back(file.name);
        else if (!file_matches(path, file)) s.mismatched.push_back(file.name);
    }
    // With one file absent and another changed, both lists are filled and the state is Missing. A
    // package that lists no files ends as Verified.
    s.status = !s.missing.empty()      ? RuntimeState::missing
               : !s.mismatched.empty() ? RuntimeState::installed
                                       : RuntimeState::verified;
    return s;
}

std::vector<RuntimeStatus> collect_runtime_status(const Catalog& catalog,
                                                  const std::optional<std::string>& runtime_folder) {
    std::vector<RuntimeStatus> out;
    for (const auto& p : catalog.packages) {
        if (runtime_folder) {
            out.push_back(runtime_package_status(*runtime_folder, p));
            continue;
        }
        // The state stays at its initial value, missing, so only the names need filling in.
        RuntimeStatus s = status_shell(p);
        for (const auto& f : p.files) s.missing.push_back(f.name);
        out.push_back(std::move(s));
    }
    return out;
}

common::json::Value status_list_json(const std::vector<RuntimeStatus>& list) {
    common::json::Value out = common::json::Value::array();
    for (const auto& s : list) {
        common::json::Value v = common::json::Value::object();
        v["id"] = s.id;
        v["title"] = s.title;
        v["detail"] = s.detail;
        v["folder"] = s.folder;
        v["status"] = std::string(state_name(s.status));
        v["missing"] = s.missing;
        v["mismatched"] = s.mismatched;
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace runtimes
