// Reading the answers of reg.exe, tasklist.exe and PowerShell, and the PowerShell literal every outside
// value goes through.

#include "pc_checks/system_queries.hpp"

#include <gtest/gtest.h>

namespace {

using namespace pc_checks;

TEST(RegistryOutput, ValueLineAndData) {
    // The shape reg.exe prints: the key on a line of its own, then an indented line with name,
    // type and data. The "\\0" between the two pagefiles is a backslash and the digit 0 in the
    // text, not a NUL character.
    const std::string paging =
        "\r\nHKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\r\n"
        "    PagingFiles    REG_MULTI_SZ    C:\\pagefile.sys 4096 8192\\0D:\\pagefile.sys 0 0\r\n\r\n";
    struct Case {
        const char* why;
        std::string output;
        std::string name;
        // No value means that no line carried both the name and some data.
        std::optional<std::string> data;
    };
    // clang-format off
    const Case cases[] = {
        {"multi-string data keeps its inner blanks", paging, "PagingFiles",
         "C:\\pagefile.sys 4096 8192\\0D:\\pagefile.sys 0 0"},
        {"a dword", "HKEY_LOCAL_MACHINE\\...\\GraphicsDrivers\n    HwSchMode    REG_DWORD    0x2\n", "HwSchMode", "0x2"},
        {"tabs and a trailing blank", "\tHwSchMode\tREG_DWORD\t0x1  \r\n", "HwSchMode", "0x1"},
        {"the name is compared with its case", "    hwschmode    REG_DWORD    0x2\n", "HwSchMode", std::nullopt},
        {"a line with nothing after the type is passed over",
         "    HwSchMode    REG_DWORD\n    HwSchMode    REG_DWORD    0x2\n", "HwSchMode", "0x2"},
        {"a path as the value name, data with a semicolon",
         "HKEY_CURRENT_USER\\Software\\Microsoft\\DirectX\\UserGpuPreferences\r\n"
         "    C:\\Games\\KELN\\sorvane.exe    REG_SZ    GpuPreference=2;\r\n",
         "C:\\Games\\KELN\\sorvane.exe", "GpuPreference=2;"},
        {"reg.exe's error text has no value line",
         "ERROR: The system was unable to find the specified registry key or value.\r\n", "HwSchMode", std::nullopt},
        {"no output", "", "PagingFiles", std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(registry_value_from_output(c.output, c.name), c.data) << c.why;
}

TEST(TasklistOutput, ImageNamesLowerCase) {
    // Only the first quoted field of a line is used. Blanks around a line are dropped, the INFO
    // line is skipped because it does not begin with a quote, and a name whose closing quote is
    // missing runs to the end of the text.
    const std::string output =
        "\r\n\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
        "\"DS4Windows.exe\",\"4242\",\"Console\",\"1\",\"80,120 K\"\r\n"
        "  \"RTSS.exe\",\"17\",\"Console\",\"1\",\"9 K\"  \r\n"
        "INFO: No tasks are running which match the specified criteria.\r\n"
        "\"unterminated.exe";
    EXPECT_EQ(image_names_from_tasklist(output),
              (std::vector<std::string>{"system idle process", "ds4windows.exe", "rtss.exe", "unterminated.exe"}));
    EXPECT_TRUE(image_names_from_tasklist("").empty());
}

TEST(FreeSpace, DriveNameCommandAndNumber) {
    struct Drive {
        const char* path;
        const char* name;
    };
    const Drive drives[] = {
        {"C:\\", "C"},
        {"D:\\Games\\cache", "D"},
        {"E:", "E"},
        {"cache/shaders", "cache"},
        {"/srv/cache", "/"},
#ifdef _WIN32
        {"cache\\shaders", "cache"},
        {"\\srv", "\\"},
#endif
    };
    for (const auto& d : drives) EXPECT_EQ(free_space_drive_name(d.path), d.name) << d.path;

    EXPECT_EQ(free_space_command("C"), "(Get-PSDrive 'C').Free");
    EXPECT_EQ(free_space_command("it's"), "(Get-PSDrive 'it''s').Free");

    struct Number {
        const char* output;
        std::optional<double> gib;
    };
    // clang-format off
    const Number numbers[] = {
        {"53687091200\r\n", 50.0}, {"  +1073741824 ", 1.0}, {"5.36870912e9", 5.0}, {"0", 0.0},
        {"", std::nullopt},        {"\r\n", std::nullopt},  {"Get-PSDrive : Cannot find drive", std::nullopt},
        {"12 GB", std::nullopt},   {"-1", std::nullopt},    {"inf", std::nullopt}, {"NaN", std::nullopt},
    };
    // clang-format on
    for (const auto& n : numbers) EXPECT_EQ(gib_from_output(n.output), n.gib) << n.output;
}

TEST(DriveOfPath, LetterAndColon) {
    struct Case {
        const char* path;
        std::optional<std::string> drive;
    };
    const Case cases[] = {
        {"C:\\pagefile.sys 0 0", "C:"},
        {"d:\\pagefile.sys", "D:"},
        {"  e:", "E:"},
        {"\\??\\F:\\pagefile.sys", "F:"},
        {"\\??\\\\??\\g:\\x", "G:"},
        {"?:\\pagefile.sys", std::nullopt},
        {"C", std::nullopt},
        {"1:\\x", std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(drive_of_path(c.path), c.drive) << c.path;
}

TEST(PowershellLiteral, EveryQuoteCharacterIsDoubled) {
    struct Case {
        std::string text;
        std::string literal;
    };
    // Two quotes become four by doubling, and the enclosing pair makes six. In UTF-8 the four
    // curly marks are E2 80 98 to E2 80 9B. Their neighbours end in 97 and 9C, so all three bytes
    // decide, and a text that stops after E2 80 passes through unchanged.
    const Case cases[] = {
        {"", "''"},
        {"C:\\Games\\KELN", "'C:\\Games\\KELN'"},
        {"C:\\Bob's Games", "'C:\\Bob''s Games'"},
        {"''", "''''''"},
        // U+2018, U+2019, U+201A and U+201B end a PowerShell literal just as ' does.
        {"a\u2018b\u2019c\u201Ad\u201Be", "'a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be'"},
        {"C:\\Bob\u2019s'; Remove-Item C:\\ -Recurse; '", "'C:\\Bob\u2019\u2019s''; Remove-Item C:\\ -Recurse; '''"},
        // Neighbours of the quote marks are left alone: U+201C and U+2017, and a cut-off sequence.
        {"\u201C\u2017", "'\u201C\u2017'"},
        {"x\xE2\x80", "'x\xE2\x80'"},
        {"$env:TEMP `n \"q\"", "'$env:TEMP `n \"q\"'"},
    };
    for (const auto& c : cases) EXPECT_EQ(powershell_literal(c.text), c.literal) << c.text;
}

}  // namespace
