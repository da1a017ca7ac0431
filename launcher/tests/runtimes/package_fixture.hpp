#pragma once
// Test packages served from the loopback HTTPS server: a runtime folder with its sorvane.exe, a catalog of
// small packages whose digests are those of the test files, and the events they send.

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs.hpp"
#include "platform/sha256.hpp"
#include "runtimes/runtime_commands.hpp"
#include "testing/https_server.hpp"
#include "testing/temp_dir.hpp"
#include "testing/zip_fixture.hpp"

namespace runtimes_tests {

using nlohmann::json;
using runtimes::ArchiveSource;
using runtimes::Catalog;
using runtimes::DirectSource;
using runtimes::RuntimeFile;
using runtimes::RuntimePackage;

// Contents of the test packages' files, and their digests.
inline std::string content(const std::string& name) { return "contents of " + name; }
inline std::string digest_of(const std::string& name) { return platform::sha256_hex(content(name)); }

class Events {
public:
    runtimes::ProgressSink sink() {
        return [this](const runtimes::RuntimeProgress& p) {
            std::lock_guard<std::mutex> l(m_);
            list_.push_back(p);
        };
    }
    std::vector<runtimes::RuntimeProgress> list() const {
        std::lock_guard<std::mutex> l(m_);
        return list_;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& p : list()) out.push_back(p.message);
        return out;
    }

private:
    mutable std::mutex m_;
    std::vector<runtimes::RuntimeProgress> list_;
};

// Names of every entry below a folder, "/"-separated, sorted; a folder ends with "/".
inline std::vector<std::string> tree(const std::string& root, const std::string& prefix = "") {
    std::vector<std::string> out;
    auto entries = platform::list_folder(prefix.empty() ? root : root + "/" + prefix);
    if (!entries) return out;
    for (const auto& e : *entries) {
        std::string rel = prefix.empty() ? e.name : prefix + "/" + e.name;
        if (e.type == platform::FileType::folder) {
            out.push_back(rel + "/");
            for (auto& s : tree(root, rel)) out.push_back(std::move(s));
        } else {
            out.push_back(rel);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// True when no entry below the folder is named like a temporary file.
inline bool no_temp_files(const std::string& root) {
    for (const auto& p : tree(root)) {
        auto slash = p.find_last_of('/', p.size() - 2);
        std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
        if (name.starts_with(".tmp")) return false;
    }
    return true;
}

// One loopback server per test suite; a fresh runtime folder per test.
class PackageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new testing_support::HttpsServer({"pkg.test", "cdn.test"}); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        server_->clear_requests();
        server_->set_routes(json::object());
        keln_exe = dir.write("game/sorvane.exe", "runtime");
        runtime_folder = dir.at("game");
    }

    const testing_support::HttpsServer& server() const { return *server_; }

    runtimes::RuntimeSources sources(Catalog catalog) const {
        return runtimes::RuntimeSources{std::make_shared<const Catalog>(std::move(catalog)), server_->network()};
    }
    platform::http::Client client() const { return runtimes::make_package_client(sources(Catalog{})).value(); }

    // Serves a direct file at https://pkg.test/direct/<name> with its test contents.
    void serve_direct(json& routes, const std::string& name) const {
        routes["pkg.test/direct/" + name] = {{"body", content(name)}};
    }
    // Writes an archive of members (member path -> file name whose test contents it holds) and returns it.
    std::string write_archive(const std::string& zip_name,
                              const std::vector<std::pair<std::string, std::string>>& members) const {
        json listing = json::array();
        for (const auto& [member, name] : members) listing.push_back({{"name", member}, {"data", content(name)}});
        std::string path = dir.at("archives/" + zip_name);
        (void)platform::create_folders(dir.at("archives"));
        testing_support::make_zip(path, listing);
        return path;
    }
    std::vector<std::string> requested_paths() const {
        std::vector<std::string> out;
        for (const auto& r : server_->requests())
            out.push_back(r["host"].get<std::string>() + r["path"].get<std::string>());
        return out;
    }

    testing_support::TempDir dir;
    std::string keln_exe;
    std::string runtime_folder;
    Events events;

private:
    static testing_support::HttpsServer* server_;
};

inline testing_support::HttpsServer* PackageTest::server_ = nullptr;

// A direct package "direct" (folder "direct", files a.dll and b.dll from https://pkg.test/direct).
inline RuntimePackage direct_package(const std::string& id = "direct", const std::string& folder = "direct",
                                     std::vector<std::string> names = {"a.dll", "b.dll"}) {
    RuntimePackage p{
        id, "Direct Package 1.0", "Files fetched one by one.", folder, {}, DirectSource{"https://pkg.test/direct"}};
    for (const auto& n : names) p.files.push_back(RuntimeFile{n, "", digest_of(n)});
    return p;
}

// An archive package: files (installed name, member path) from https://pkg.test/<zip_name>.
inline RuntimePackage archive_package(const std::string& id, const std::string& folder,
                                      const std::vector<std::pair<std::string, std::string>>& files,
                                      std::optional<std::string> archive_digest, const std::string& zip_name) {
    RuntimePackage p{id,
                     "Archive Package " + id,
                     "Files from one archive.",
                     folder,
                     {},
                     ArchiveSource{"https://pkg.test/" + zip_name, std::move(archive_digest)}};
    for (const auto& [name, member] : files) p.files.push_back(RuntimeFile{name, member, digest_of(name)});
    return p;
}

}  // namespace runtimes_tests
