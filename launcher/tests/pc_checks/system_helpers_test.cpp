// Which reg.exe, tasklist.exe and PowerShell the PC checks start, and reading a registry value through the
// system's own reg.exe (under Wine, the prefix's).

#include <gtest/gtest.h>

#include <string>

#include "pc_checks/system_queries.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "platform/path.hpp"
#include "platform/system_programs.hpp"
#include "testing/temp_dir.hpp"

namespace {

using namespace pc_checks;

#ifdef _WIN32

// PATH with `folder` ahead of what it was, for the life of the object.
class PathAhead {
public:
    explicit PathAhead(const std::string& folder) : old_(platform::get_env("PATH")) {
        platform::set_env("PATH", folder + ";" + old_.value_or(""));
    }
    ~PathAhead() {
        if (old_) platform::set_env("PATH", *old_);
        else platform::unset_env("PATH");
    }
    PathAhead(const PathAhead&) = delete;
    PathAhead& operator=(const PathAhead&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(SystemHelpers, TakenFromTheSystemFolderNotFromPath) {
    testing_support::TempDir dir;
    const std::string planted = dir.mkdir("planted");
    for (const char* name : {"reg.exe", "tasklist.exe", "powershell.exe"})
        dir.write(std::string("planted/") + name, "MZ");
    PathAhead ahead(planted);

    auto folder = platform::system_programs_folder();
    ASSERT_TRUE(folder && *folder);
    const struct {
        const char* name;
        std::string program;
    } cases[] = {
        {"reg.exe", platform::join(**folder, "reg.exe")},
        {"tasklist.exe", platform::join(**folder, "tasklist.exe")},
        {"powershell.exe", platform::join(**folder, "WindowsPowerShell", "v1.0", "powershell.exe")},
    };
    for (const auto& c : cases) {
        auto program = helper_program(c.name);
        ASSERT_TRUE(program) << c.name;
        EXPECT_EQ(*program, c.program);
        EXPECT_TRUE(platform::is_file(*program)) << *program;
    }
    // The planted reg.exe (no program at all) would give no answer; the system's own lists the values.
    EXPECT_TRUE(query_registry_value("HKCU\\Environment", "sorvane-no-such-value").helper_ran);
}

// reg.exe prints through the console's code page: a value name holding a character of that page, or one
// the page lacks, is still found by the name it was written under.
TEST(SystemHelpers, RegistryValueNamesBeyondAscii) {
    const std::string key = "HKCU\\Software\\sorvane-tests\\names-" + platform::random_alnum(12);
    const std::string names[] = {
        "C:\\Games\\Jos\u00e9\\sorvane.exe",             // in the OEM page (0x82 in 437)
        "C:\\Games\\\u0416\u0443\u043a\\sorvane.exe",    // Cyrillic, not in 437
        "C:\\Games\\plain\\sorvane.exe",
    };
    for (const auto& name : names) {
        auto added = run_helper({{"reg.exe", "add", key, "/v", name, "/t", "REG_SZ", "/d", "GpuPreference=2;", "/f"},
                                 "",
                                 helper_limits().change});
        ASSERT_TRUE(added && added->finished && added->exit_code == 0) << name;
    }
    for (const auto& name : names) {
        auto read = query_registry_value(key, name);
        EXPECT_TRUE(read.helper_ran) << name;
        EXPECT_EQ(read.data, std::optional<std::string>("GpuPreference=2;")) << name;
    }
    (void)run_helper({{"reg.exe", "delete", key, "/f"}, "", helper_limits().change});
}

#else

TEST(SystemHelpers, FoundOnPathHere) {
    for (const char* name : {"reg.exe", "tasklist.exe", "powershell.exe"})
        EXPECT_EQ(helper_program(name), std::string(name));
}

#endif

}  // namespace
