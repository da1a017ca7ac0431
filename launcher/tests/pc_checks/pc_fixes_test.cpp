// The PowerShell commands of the fixes, written out in full: the quoting is what keeps a path from
// becoming part of the script.

#include "pc_checks/pc_fixes.hpp"

#include <gtest/gtest.h>

namespace {

using namespace pc_checks;

const std::string refused_is_failure =
    " } catch { exit 1 }; if ($null -eq $p -or $null -eq $p.ExitCode) { exit 1 }; exit $p.ExitCode";

// The elevated PowerShell named by its full path, in a literal of its own.
const std::string system_powershell = "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
const std::string start_system_powershell =
    "try { $p = Start-Process -FilePath 'C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe' -Verb "
    "RunAs -WindowStyle Hidden -Wait -PassThru -ErrorAction Stop -ArgumentList";

TEST(FixCommands, ElevatedScriptsQuotedTwice) {
    EXPECT_EQ(
        elevated_powershell_command(system_powershell, hags_script),
        start_system_powershell +
            " '-NoProfile','-NonInteractive','-Command','Set-ItemProperty -Path "
            "''HKLM:\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers'' -Name HwSchMode -Type DWord -Value 2'" +
            refused_is_failure);

    EXPECT_EQ(pagefile_script("D:"),
              "Set-ItemProperty -Path 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management' "
              "-Name PagingFiles -Type MultiString -Value 'D:\\pagefile.sys 0 0'");
    EXPECT_EQ(elevated_powershell_command(system_powershell, pagefile_script("C:")),
              start_system_powershell +
                  " '-NoProfile','-NonInteractive','-Command','Set-ItemProperty -Path "
                  "''HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management'' -Name PagingFiles "
                  "-Type MultiString -Value ''C:\\pagefile.sys 0 0'''" +
                  refused_is_failure);
    // A script holding a curly quote cannot end the outer literal either, nor a quote in the program's path.
    EXPECT_EQ(elevated_powershell_command("D:\\O'Neil\u2019s\\powershell.exe", "Write-Output \u2019x"),
              "try { $p = Start-Process -FilePath 'D:\\O''Neil\u2019\u2019s\\powershell.exe' -Verb RunAs -WindowStyle "
              "Hidden -Wait -PassThru -ErrorAction Stop -ArgumentList "
              "'-NoProfile','-NonInteractive','-Command','Write-Output \u2019\u2019x'" +
                  refused_is_failure);
}

TEST(FixCommands, NvidiaProfilePathsWithQuotes) {
    struct Case {
        std::string exe;
        std::string folder;
        std::string command;
    };
    const Case cases[] = {
        {"C:\\Games\\KELN\\sorvane.exe", "C:\\Games\\KELN",
         "try { $p = Start-Process -FilePath 'C:\\Games\\KELN\\sorvane.exe' -ArgumentList 'nvprofile' "
         "-WorkingDirectory 'C:\\Games\\KELN' -Verb RunAs -Wait -PassThru -ErrorAction Stop" +
             refused_is_failure},
        {"C:\\Bob's Games\\sorvane.exe", "C:\\Bob's Games",
         "try { $p = Start-Process -FilePath 'C:\\Bob''s Games\\sorvane.exe' -ArgumentList 'nvprofile' "
         "-WorkingDirectory 'C:\\Bob''s Games' -Verb RunAs -Wait -PassThru -ErrorAction Stop" +
             refused_is_failure},
        {"C:\\Bob\u2019s\\sorvane.exe", "C:\\Bob\u2019s",
         "try { $p = Start-Process -FilePath 'C:\\Bob\u2019\u2019s\\sorvane.exe' -ArgumentList 'nvprofile' "
         "-WorkingDirectory 'C:\\Bob\u2019\u2019s' -Verb RunAs -Wait -PassThru -ErrorAction Stop" +
             refused_is_failure},
        // Not UTF-8: replaced, never passed on as raw bytes.
        {"C:\\\xFF.exe", "C:\\",
         "try { $p = Start-Process -FilePath 'C:\\\uFFFD.exe' -ArgumentList 'nvprofile' -WorkingDirectory 'C:\\' "
         "-Verb RunAs -Wait -PassThru -ErrorAction Stop" +
             refused_is_failure},
    };
    for (const auto& c : cases) EXPECT_EQ(nvidia_profile_command(c.exe, c.folder), c.command) << c.exe;
}

TEST(FixCommands, PagefileDriveIsALetterAndAColonOrC) {
    struct Case {
        std::optional<std::string> system_drive;
        const char* drive;
    };
    // clang-format off
    const Case cases[] = {
        {"C:", "C:"}, {"D:", "D:"}, {"e:", "e:"},    {std::nullopt, "C:"}, {"", "C:"},
        {"D", "C:"},  {"DD:", "C:"}, {"1:", "C:"},   {"D:\\", "C:"},       {"D:' ; Remove-Item x; '", "C:"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(pagefile_drive(c.system_drive), c.drive) << c.system_drive.value_or("<unset>");
}

TEST(FixIds, OnlyTheFixesThisCommandAppliesAreKnown) {
    settings::Config config;
    for (std::string id : {"HAGS", "Hags", "preset", "gpu", "driver", "memory", "", "shaders "}) {
        auto r = apply_pc_fix(id, config, "/nowhere");
        ASSERT_FALSE(r) << id;
        EXPECT_EQ(r.error().text(), "Nothing to apply for " + id);
    }
}

TEST(FixIds, GpuPreferenceRefusesARuntimePathThatFailsItsCheck) {
    settings::Config config;
    for (std::string exe : {"", "relative\\sorvane.exe", "/nowhere/sorvane.exe"}) {
        config.paths.keln_exe = exe;
        auto r = apply_pc_fix("gpupref", config, "/nowhere");
        ASSERT_FALSE(r) << exe;
        EXPECT_TRUE(r.error().text() == "Choose an absolute path" ||
                    r.error().text() == "Select the SORVANE executable (sorvane.exe)")
            << r.error().text();
    }
}

}  // namespace
