#include <gtest/gtest.h>

#include "platform/sha256.hpp"

namespace {

TEST(Sha256, KnownDigestsInLowerCaseHex) {
    EXPECT_EQ(platform::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(platform::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, PiecesGiveTheDigestOfTheWholeAndTheHashStartsAfresh) {
    platform::Sha256 h;
    h.update("a");
    h.update("");
    h.update("bc");
    EXPECT_EQ(h.hex_digest(), platform::sha256_hex("abc"));
    EXPECT_EQ(h.hex_digest(), platform::sha256_hex(""));
}

}  // namespace
