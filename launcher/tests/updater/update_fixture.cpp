/*
 * Turns folders into maps from relative path to content and back, so that an update test can lay
 * out an installation, run the update and compare the whole result. write_tree and make_update_zip
 * prepare the input, snapshot reads a folder back, and differences names what changed between two
 * trees. Their ASSERTs return only from the helper itself: the test is marked as failed, but its
 * caller runs on.
 */
#include "update_fixture.hpp"

#include <gtest/gtest.h>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "testing/zip_fixture.hpp"

namespace updater_tests {

namespace {
void walk(const std::string& root, const std::string& relative, Tree& out) {
    std::string here = relative.empty() ? root : platform::join(root, relative);
    auto entries = platform::list_folder(here);
    ASSERT_TRUE(entries.has_value()) << here;
    // Only an empty folder gets an entry of its own, with a trailing slash; other folders show
    // through their files.
    if (entries->empty() && !relative.empty()) out[relative + "/"] = "<folder>";
    for (const auto& e : *entries) {
        std::string rel = relative.empty() ? e.name : relative + "/" + e.name;
        // Skips the lock file at the root only, since the relative path is compared; one deeper
        // down would be listed.
        if (rel == ".sorvane-install.lock") continue;
        if (e.type == platform::FileType::folder) {
            walk(root, rel, out);
        } else {
            auto bytes = platform::read_file(platform::join(root, rel));
            out[rel] = bytes ? *bytes : "<unreadable>";
        }
    }
}
}  // namespace

Tree snapshot(const std::string& folder) {
    Tree t;
    walk(folder, "", t);
    return t;
}

void write_tree(const std::string& folder, const Tree& tree) {
    for (const auto& [rel, bytes] : tree) {
        std::string path = platform::join(folder, rel);
        ASSERT_TRUE(platform::create_folders(*platform::parent(path)));
        (void)platform::remove_file(path);
        auto f = platform::File::create_new(path);
        ASSERT_TRUE(f.has_value()) << path;
        ASSERT_TRUE(f->write_all(bytes));
        ASSERT_TRUE(f->close());
    }
}

// Empty when the trees are equal. The second loop adds only keys missing from `a`, so a changed
// file is named once: {x:1, y:2} against {x:1, y:3, z:4} gives "y, z".
std::string differences(const Tree& a, const Tree& b) {
    std::string out;
    auto add = [&](const std::string& k) { out += (out.empty() ? "" : ", ") + k; };
    for (const auto& [k, v] : a)
        if (!b.contains(k) || b.at(k) != v) add(k);
    for (const auto& [k, v] : b)
        if (!a.contains(k)) add(k);
    return out;
}

common::Result<> FakeProgram::start(const std::string& executable) {
    // A failed start is not recorded, so `started` lists successful starts only.
    if (start_fails) return common::fail("cannot start");
    started.push_back(executable);
    return {};
}

// An empty `order` takes the members as the tree lists them. A given one may repeat or omit names,
// but at() throws for a name that is not in `members`.
void make_update_zip(const std::string& path, const Tree& members, const std::vector<std::string>& order) {
    std::vector<std::string> names = order;
    if (names.empty())
        for (const auto& [name, data] : members) names.push_back(name);
    nlohmann::json listing = nlohmann::json::array();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Numbered by position, so repeated names and names with slashes still get separate files.
        std::string data_file = path + ".member" + std::to_string(i);
        (void)platform::remove_file(data_file);
        auto f = platform::File::create_new(data_file);
        ASSERT_TRUE(f.has_value()) << data_file;
        ASSERT_TRUE(f->write_all(members.at(names[i])));
        ASSERT_TRUE(f->close());
        listing.push_back({{"name", names[i]}, {"data_file", data_file}, {"method", "stored"}});
    }
    testing_support::make_zip(path, listing);
    // The data files must stay until make_zip has read them.
    for (std::size_t i = 0; i < names.size(); ++i) (void)platform::remove_file(path + ".member" + std::to_string(i));
}

}  // namespace updater_tests
