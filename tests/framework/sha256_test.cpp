/*
 * Tests Sha256Hex and GflSHA256 against fixed digests. It also checks that feeding a message
 * through Update in any split gives the same digest. GflSHA256 is used in the order Update, then
 * Final, then HexDigest, and Reset lets one object be reused. UseShaInstructions is a global
 * switch, so one test runs with it both off and on. The last test compares against the sha256sum
 * tool and skips itself if the tool fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "framework/sha256.h"
#include "tests/common/temp_dir.h"

namespace {

// Copies each char16_t into one char; the hex digits are ASCII, so nothing is lost.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

std::string Hex(const std::string& msg) { return Narrow(Sha256Hex(msg.data(), msg.size())); }

TEST(Sha256, PublishedVectors) {
    EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The 448-bit message; its fourth word keeps a leading zero.
    EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // One million bytes run through many blocks, testing that state carries across them.
    EXPECT_EQ(Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// With and without the processor's SHA instructions (where it has them),
// the published digests, and equal digests of random messages of lengths
// around one and several blocks, fed whole and in pieces.
TEST(Sha256, ShaInstructionsAndPortableRoundsAgree) {
    std::mt19937 rng(7);
    std::vector<std::string> messages;
    // A 55-byte message plus one padding byte plus eight length bytes fills exactly 64, so 56
    // forces a second block. Lengths 63, 64 and 65 sit around a block edge, and 65537 spans many
    // blocks.
    for (std::size_t n : {0, 1, 55, 56, 63, 64, 65, 127, 128, 129, 1000, 4096, 65537}) {
        std::string m(n, '\0');
        for (char& c : m) c = static_cast<char>(rng());
        messages.push_back(std::move(m));
    }
    // Indexed by the bool switch: slot 0 holds the portable rounds' digests, slot 1 the
    // instruction path's.
    std::vector<std::string> digests[2];
    for (const bool on : {false, true}) {
        GflSHA256::UseShaInstructions(on);
        EXPECT_EQ(Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad") << on;
        EXPECT_EQ(Hex(std::string(1000000, 'a')),
                  "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0") << on;
        for (const std::string& m : messages) {
            GflSHA256 sha;
            // For example, 1000 bytes split into 333 and 667, and 0 bytes gives two empty pieces.
            const std::size_t cut = m.size() / 3;
            sha.Update(m.data(), static_cast<std::uint32_t>(cut));
            sha.Update(m.data() + cut, static_cast<std::uint32_t>(m.size() - cut));
            sha.Final();
            EXPECT_EQ(Narrow(sha.HexDigest()), Hex(m)) << m.size();
            digests[on].push_back(Hex(m));
        }
    }
    // Leaves the switch on, so later tests do not run with it off.
    GflSHA256::UseShaInstructions(true);
    EXPECT_EQ(digests[0], digests[1]);
}

TEST(Sha256, LengthsAroundTheLastBlock) {
    const struct {
        std::size_t n;
        const char* hex;
    } cases[] = {
        {55, "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {56, "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {63, "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {64, "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {65, "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(std::string(c.n, 'a')), c.hex) << c.n;
}

TEST(Sha256, AnySplitGivesTheSameDigest) {
    std::string msg;
    // 200 bytes makes three full blocks plus 8 bytes; the values wrap when converted to char.
    for (int i = 0; i < 200; ++i) msg.push_back(static_cast<char>(i * 37 + 11));
    const std::string whole = Hex(msg);
    GflSHA256 sha;
    // Runs cut from 0 to 200 inclusive, so either piece may be empty; Reset clears the previous
    // run's state first.
    for (std::size_t cut = 0; cut <= msg.size(); ++cut) {
        sha.Reset();
        sha.Update(msg.data(), static_cast<std::uint32_t>(cut));
        sha.Update(msg.data() + cut, static_cast<std::uint32_t>(msg.size() - cut));
        sha.Final();
        EXPECT_EQ(Narrow(sha.HexDigest()), whole) << cut;
    }
    // Byte by byte, and in pieces that end on block boundaries.
    sha.Reset();
    for (char c : msg) sha.Update(&c, 1);
    sha.Final();
    EXPECT_EQ(Narrow(sha.HexDigest()), whole);
    sha.Reset();
    sha.Update(msg.data(), 64);
    // A zero-length update at a block boundary must leave the state unchanged.
    sha.Update(msg.data() + 64, 0);
    sha.Update(msg.data() + 64, 64);
    // The pieces add up to 64 + 64 + 72 = 200 bytes, the whole message.
    sha.Update(msg.data() + 128, 72);
    sha.Final();
    EXPECT_EQ(Narrow(sha.HexDigest()), whole);
}

class Sha256File : public TempDirTest {};

TEST_F(Sha256File, MatchesTheSystemTool) {
    std::mt19937 rng(12345);
    std::string data(300007, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    WriteFile("random.bin", data);
    // The relative file name resolves against the current directory, and stderr is discarded.
    std::FILE* p = ::popen("sha256sum random.bin 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    char out[128] = {};
    // sha256sum prints the 64-character hex digest before the file name, so only those characters
    // are read.
    const std::size_t n = std::fread(out, 1, 64, p);
    const int status = ::pclose(p);
    if (n != 64 || status != 0) GTEST_SKIP() << "sha256sum is not available";
    EXPECT_EQ(Hex(data), std::string(out, 64));
}

}  // namespace
