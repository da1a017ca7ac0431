/*
 * Checks how one key token is turned into its canonical name, and which words mean that nothing is
 * bound. normalize_key_name trims the token, then takes it as a known name or alias, a numbered
 * key or a hex code, or returns an error that quotes it. is_unbound_value is a separate test for
 * words such as none, which are not key names.
 */
#include "bindings/key_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using bindings::normalize_key_name;

// A token as a user might type it, with the single spelling it must be turned into.
struct Accepted {
    const char* token;
    const char* name;
};

// Aliases and letter case collapse to one name. Numbers are parsed, not compared as text, so F05
// and F+5 both give F5, while a lone F is the letter. Hex codes get a small x, capital digits and
// at least two places: 0x0A2 becomes 0xA2, and 0x0000000A becomes 0x0A. They stay codes, so 0x41
// is not turned into A. Trimming also covers the no-break space in front of esc.
TEST(KeyNames, AcceptedFormsGiveTheirCanonicalName) {
    // clang-format off
    const Accepted cases[] = {
        {"a", "A"},           {"F", "F"},           {"7", "7"},
        {"f1", "F1"},         {"F12", "F12"},       {"F+5", "F5"},
        {"F05", "F5"},        {"num0", "Num0"},     {"numpad0", "Num0"},
        {"NUMPAD7", "Num7"},  {"0x+41", "0x41"},    {"0x0A2", "0xA2"},
        {"0xa2", "0xA2"},     {"0X01", "0x01"},     {"0xfe", "0xFE"},
        {"0x0000000A", "0x0A"}, {"XBUTTON1", "Mouse4"}, {"xbutton2", "Mouse5"},
        {"CONTROL", "Ctrl"},  {"RETURN", "Enter"},  {"  PGDN  ", "PageDown"},
        {"\u00a0esc\t", "Esc"}, {"escape", "Esc"},  {"lmb", "Mouse1"},
        {"RMB", "Mouse2"},    {"mmb", "Mouse3"},    {"mb4", "Mouse4"},
        {"mb5", "Mouse5"},    {"caps", "CapsLock"}, {"bksp", "Backspace"},
        {"del", "Delete"},    {"ins", "Insert"},    {"pgup", "PageUp"},
        {"wheelup", "WheelUp"}, {"WheelDown", "WheelDown"}, {"ralt", "RAlt"},
        {"LAlt", "LAlt"},     {"alt", "Alt"},       {"rctrl", "RCtrl"},
        {"lctrl", "LCtrl"},   {"rshift", "RShift"}, {"lshift", "LShift"},
        {"shift", "Shift"},   {"tab", "Tab"},       {"space", "Space"},
        {"home", "Home"},     {"end", "End"},       {"up", "Up"},
        {"down", "Down"},     {"left", "Left"},     {"right", "Right"},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto r = normalize_key_name(c.token);
        ASSERT_TRUE(r) << c.token << ": " << r.error().text();
        EXPECT_EQ(*r, c.name) << c.token;
        // Canonical names are stable under normalisation.
        auto again = normalize_key_name(*r);
        // Saving bindings that were read from a file normalises their names again, so a name that
        // changed on the second pass would alter the file.
        ASSERT_TRUE(again) << *r;
        EXPECT_EQ(*again, *r);
    }
}

struct Refused {
    const char* token;
    const char* text;
};

// Outer blanks are removed before quoting, but letter case is kept, as in 0X+. A hex value must
// first fit in one byte: in 0x1FFG the third digit already makes 511, above 255, so G is never
// reached. 0xff does fit, and is then refused by the range check that ends at 0xFE.
TEST(KeyNames, RefusalsQuoteTheTokenAsWritten) {
    const Refused cases[] = {
        {"num10", "Unsupported key binding: num10"},
        {"numpad", "Unsupported key binding: numpad"},
        {"F13", "Unsupported key binding: F13"},
        {"F0", "Unsupported key binding: F0"},
        {"f-1", "Unsupported key binding: f-1"},
        {"F+", "Unsupported key binding: F+"},
        {".", "Unsupported key binding: ."},
        {"  Foo ", "Unsupported key binding: Foo"},
        {"\xef\xbb\xbfW", "Unsupported key binding: \xef\xbb\xbfW"},
        {"0x", "Invalid hex virtual key code: 0x: cannot parse integer from empty string"},
        {"0X+", "Invalid hex virtual key code: 0X+: invalid digit found in string"},
        {"0x-", "Invalid hex virtual key code: 0x-: invalid digit found in string"},
        {"0x-1", "Invalid hex virtual key code: 0x-1: invalid digit found in string"},
        {"0x1G", "Invalid hex virtual key code: 0x1G: invalid digit found in string"},
        {"0x++1", "Invalid hex virtual key code: 0x++1: invalid digit found in string"},
        {"0x100", "Invalid hex virtual key code: 0x100: number too large to fit in target type"},
        // The overflow is met before the bad digit further right.
        {"0x1FFG", "Invalid hex virtual key code: 0x1FFG: number too large to fit in target type"},
        {"0x00", "Virtual key code must be between 0x01 and 0xFE: 0x00"},
        {"0xff", "Virtual key code must be between 0x01 and 0xFE: 0xff"},
        {"0x000", "Virtual key code must be between 0x01 and 0xFE: 0x000"},
    };
    for (const auto& c : cases) {
        auto r = normalize_key_name(c.token);
        ASSERT_FALSE(r) << c.token << " gave " << *r;
        EXPECT_EQ(r.error().text(), c.text) << c.token;
    }
}

TEST(KeyNames, HexErrorCarriesTheReaderCauseAsItsRoot) {
    auto r = normalize_key_name("0x");
    ASSERT_FALSE(r);
    // The error keeps its two layers apart: the outer message with the token, and the cause from
    // the number parser. text() joins them with a colon and a space.
    EXPECT_EQ(r.error().outermost(), "Invalid hex virtual key code: 0x");
    EXPECT_EQ(r.error().root(), "cannot parse integer from empty string");
}

TEST(KeyNames, UnboundWords) {
    // Blanks around the word and its letter case do not matter, and an empty value counts as
    // unbound.
    for (const char* word : {"", "  ", "none", " NONE ", "Off", "unbound", "\tnone\r"})
        EXPECT_TRUE(bindings::is_unbound_value(word)) << '"' << word << '"';
    // A zero or the word no is not taken as unbound, and a byte order mark is not a blank, so the
    // last word fails to match none.
    for (const char* word : {"0", "no", "nothing", "W", "\xef\xbb\xbfnone"})
        EXPECT_FALSE(bindings::is_unbound_value(word)) << '"' << word << '"';
}

}  // namespace
