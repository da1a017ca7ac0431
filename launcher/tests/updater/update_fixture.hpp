#pragma once
// Install folders for the update tests: a snapshot of a folder's files, an old tree with its archive of
// the new one, and a stand-in for the running program.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "updater/running_program.hpp"

namespace updater_tests {

// Every file below `folder` by its relative path ("docs/a.md") with its bytes; folders appear with the
// value "<folder>" when they are empty. The install lock file is left out: it stays for good.
using Tree = std::map<std::string, std::string>;
Tree snapshot(const std::string& folder);
// Writes each entry below `folder`.
void write_tree(const std::string& folder, const Tree& tree);
// "a, b, c": the keys where two trees differ.
std::string differences(const Tree& a, const Tree& b);

// A running program whose executable is a given file; starts and the exit request are recorded.
class FakeProgram final : public updater::RunningProgram {
public:
    explicit FakeProgram(std::string exe) : exe_(std::move(exe)) {}
    common::Result<std::string> executable_path() const override { return exe_; }
    common::Result<> start(const std::string& executable) override;
    void request_exit(int status) override { exits.push_back(status); }

    std::vector<std::string> started;
    std::vector<int> exits;
    bool start_fails = false;

private:
    std::string exe_;
};

// Writes a ZIP archive of the members (name → bytes, any bytes), in the tree's order unless `order`
// names them.
void make_update_zip(const std::string& path, const Tree& members, const std::vector<std::string>& order = {});

}  // namespace updater_tests
