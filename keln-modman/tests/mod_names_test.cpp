/*
 * Pins down which strings count as mod file names and when two names are the same. Each refusal
 * must give the same error kind and a message that starts with the name exactly as passed in,
 * since the tool shows that text to the user.
 */
#include "lib/mod_names.hpp"

#include <gtest/gtest.h>

namespace {

using modman::ModErrorKind;
using modman::validate_mod_name;

TEST(ModNames, AcceptedNames) {
    for (const char* name : {"a.dll", "Mod Pack.v2.ASI", "console.dll", "COM10.dll", "COMX.asi", "LPT\u00B9x.dll",
                             "COM\u00B4.dll", "x.DlL", "\u00E4.dll", "CONIN.dll", "a b .asi"}) {
        EXPECT_TRUE(validate_mod_name(name)) << name;
    }
}

TEST(ModNames, RefusedNames) {
    for (const char* name : {"sub\\a.dll",
                             "sub/a.dll",
                             "C:a.dll",
                             "a:b.dll",
                             "a.txt",
                             ".dll",
                             ".asi",
                             "a.dll.txt",
                             "a.dll ",
                             "a.dll.",
                             "",
                             ".",
                             "..",
                             "dll",
                             "con.dll",
                             "Nul.x.asi",
                             "CON .dll",
                             "aux.dll",
                             "prn.asi",
                             "conin$.dll",
                             "CONOUT$.asi",
                             "com0.dll",
                             "COM9.asi",
                             "lpt1.dll",
                             "LPT\u00B2.asi",
                             "com\u00B9.dll",
                             "Lpt\u00B3 .dll"}) {
        auto r = validate_mod_name(name);
        // ASSERT ends the test here, as there is no error to read below when a name was accepted.
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().kind, ModErrorKind::InvalidInput) << name;
        EXPECT_EQ(r.error().message,
                  std::string(name) + " is not a mod file name (a .dll or .asi file, without folders)");
    }
    // A NUL would end the name where the system reads it.
    const std::string with_nul = std::string("x.txt") + '\0' + ".dll";
    // The name ends in .dll, so a check of the extension alone would let it through.
    EXPECT_FALSE(validate_mod_name(with_nul));
}

TEST(ModNames, MatchingIgnoresAsciiCaseOnly) {
    EXPECT_TRUE(modman::names_match("A.DLL", "a.dll"));
    EXPECT_FALSE(modman::names_match("\u00E4.dll", "\u00C4.dll"));
    EXPECT_TRUE(modman::is_asi_name("z.ASI"));
    EXPECT_FALSE(modman::is_asi_name("z.dll"));
    // The extension needs at least one character before its dot.
    EXPECT_FALSE(modman::has_mod_extension(".dll"));
    EXPECT_FALSE(modman::has_mod_extension("a.dll.part"));
}

}  // namespace
