/*
 * Checks environment variables, and the folder lookups that depend on them, against the real
 * environment of the test process. All tests in the program share it, so changes are made under a
 * ScopedVariable, which saves the old value and puts it back when its scope ends. Direct set_env
 * and unset_env calls inside a test are undone by the same restore.
 */
#include "platform/env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/desktop_open.hpp"
#include "platform/path.hpp"

namespace {

// Sets (or with nullopt removes) a variable for the test's duration, restoring it afterwards.
class ScopedVariable {
public:
    // old_ is read through name_, so name_ must stay declared first. The body changes the variable
    // only after the old value is saved.
    ScopedVariable(std::string name, std::optional<std::string> value)
        : name_(std::move(name)), old_(platform::get_env(name_)) {
        set(value);
    }
    ~ScopedVariable() { set(old_); }
    // A copy would restore the variable a second time, possibly over a later change.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        // With nullopt the variable is removed, so one that did not exist before the test is gone
        // again afterwards.
        if (value) platform::set_env(name_, *value);
        else platform::unset_env(name_);
    }
    std::string name_;
    std::optional<std::string> old_;
};

bool listed(const std::string& name, const std::string& value) {
    auto all = platform::list_env();
    return std::find(all.begin(), all.end(), std::pair(name, value)) != all.end();
}

TEST(Environment, SetGetListAndUnsetKeepValuesExactly) {
    const std::string name = "SORVANE_PLATFORM_ENV_TEST";
    ScopedVariable scoped(name, std::nullopt);
    EXPECT_EQ(platform::get_env(name), std::nullopt);
    // Among the values are text outside ASCII, a character of four UTF-8 bytes, and an equals sign
    // that must not be taken for the end of the name.
    for (const std::string value : {"plain", "ünïcødé ✓ \xF0\x9F\x8E\xAE", "a=b;c", ""}) {
        platform::set_env(name, value);
        // An empty value is a value, not a missing variable.
        EXPECT_EQ(platform::get_env(name), std::optional<std::string>(value)) << value;
        EXPECT_TRUE(listed(name, value)) << value;
    }
    platform::unset_env(name);
    EXPECT_EQ(platform::get_env(name), std::nullopt);
    EXPECT_FALSE(listed(name, ""));
}

TEST(Environment, TheWindowsFolderVariablesCountOnlyWhenNotEmpty) {
    ScopedVariable local("LOCALAPPDATA", "C:\\Users\\p\\AppData\\Local");
    ScopedVariable roaming("APPDATA", "");
    EXPECT_EQ(platform::windows_local_app_data(), std::optional<std::string>("C:\\Users\\p\\AppData\\Local"));
    EXPECT_EQ(platform::windows_roaming_app_data(), std::nullopt);
    // The destructor of roaming still restores the value from before the test.
    platform::unset_env("APPDATA");
    EXPECT_EQ(platform::windows_roaming_app_data(), std::nullopt);
}

#ifdef _WIN32

TEST(Environment, WindowsNamesMatchWithoutRegardToCase) {
    ScopedVariable scoped("Sorvane_Case_Test", "value");
    EXPECT_EQ(platform::get_env("SORVANE_CASE_TEST"), std::optional<std::string>("value"));
    EXPECT_EQ(platform::get_env("sorvane_case_test"), std::optional<std::string>("value"));
    // Overwritten under one spelling and removed under another, with both changes seen through the
    // original name.
    platform::set_env("SORVANE_CASE_TEST", "other");
    EXPECT_EQ(platform::get_env("Sorvane_Case_Test"), std::optional<std::string>("other"));
    platform::unset_env("sorvane_CASE_test");
    EXPECT_EQ(platform::get_env("Sorvane_Case_Test"), std::nullopt);
}

TEST(Environment, TheSystemFoldersAreAbsoluteWindowsPaths) {
    auto exe = platform::current_exe();
    ASSERT_TRUE(exe) << exe.error().text();
    EXPECT_TRUE(exe->ends_with("platform_tests.exe")) << *exe;
    auto here = platform::current_dir();
    ASSERT_TRUE(here) << here.error().text();
    auto roaming = platform::roaming_app_data();
    ASSERT_TRUE(roaming) << roaming.error().text();
    auto local = platform::local_app_data();
    ASSERT_TRUE(local) << local.error().text();
    const std::string temp = platform::system_temp_folder();
    for (const std::string& path : {*exe, *here, *roaming, *local, temp}) {
        EXPECT_TRUE(platform::is_absolute(path)) << path;
        // The prefix of extended-length paths must not reach callers.
        EXPECT_FALSE(path.starts_with("\\\\?\\")) << path;
    }
    for (const std::string& folder : {*roaming, *local, temp}) {
        EXPECT_FALSE(folder.ends_with("\\") || folder.ends_with("/")) << folder;
    }
    EXPECT_NE(*roaming, *local);
}

TEST(DesktopOpener, IsExplorerInTheWindowsFolder) {
    {
        // The inner scope puts WINDIR back before the cases below set their own.
        ScopedVariable windir("WINDIR", std::nullopt);
        auto opener = platform::find_desktop_opener();
        ASSERT_FALSE(opener);
        EXPECT_EQ(opener.error().text(), "The Windows folder could not be located");
    }
    // With or without a trailing backslash, one separator must stand before explorer.exe.
    for (const char* folder : {"D:\\Win", "D:\\Win\\"}) {
        ScopedVariable windir("WINDIR", folder);
        auto opener = platform::find_desktop_opener();
        ASSERT_TRUE(opener) << folder;
        EXPECT_EQ(opener->program, "D:\\Win\\explorer.exe");
    }
}

#endif

}  // namespace
