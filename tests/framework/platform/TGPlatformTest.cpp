/*
 * Checks TGPlatform's two seeded Lehmer random streams, its reading of the clock, its base
 * directory taken from the working directory, the path builders that lower only the name and
 * refuse climbing names, the region-folder rules and the per-frame bookkeeping. Most tests build a
 * fresh TGPlatform so that both streams start at their seed, while the clock test goes through the
 * shared Instance(). The fixture switches the working directory before refreshing the base
 * directory, so its path expectations are built from the real base string with its capitals.
 */
#include "framework/platform/TGPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "framework/memory/TGMemory.h"
#include "platform/Clock.h"
#include "tests/support/TempDir.h"

namespace tg_platform_test {

namespace {

namespace fs = std::filesystem;

TEST(TGPlatform, ConstructionSeedsBothStreamsAndStartsTheFrameCount) {
    const TGPlatform platform;
    // Both streams start from the same seed, so they give the same sequence until one is advanced
    // or reseeded.
    EXPECT_EQ(platform.GetRandomState(0), 1622650073u);
    EXPECT_EQ(platform.GetRandomState(1), 1622650073u);
    EXPECT_EQ(platform.GetFrameCounter(), 0u);
    EXPECT_EQ(platform.GetFlags(), 0x01);
    EXPECT_STREQ(platform.GetRegionFolder(), "USA");
    EXPECT_EQ(platform.GetMainWindow(), nullptr);
    EXPECT_EQ(&TGPlatform::Instance(), &TGPlatform::Instance());
}

TEST(TGPlatform, RandomStepsTheLehmerStreamWithA32BitWrap) {
    // Random returns the stepped state modulo the range: 984930960 % 100 = 60, 930685936 % 1000 =
    // 936, and stream 1's first step gives 984930960 % 10 = 0.
    TGPlatform platform;
    // (1622650073 * 16807 mod 2^32) = 3132414607, mod 2147483647 = 984930960.
    EXPECT_EQ(platform.Random(100, 0), 60u);
    EXPECT_EQ(platform.GetRandomState(0), 984930960u);
    // (984930960 * 16807 mod 2^32) mod 2147483647 = 930685936.
    EXPECT_EQ(platform.Random(1000, 0), 936u);
    EXPECT_EQ(platform.GetRandomState(0), 930685936u);
    // Stream 1 is separate and still at its seed.
    EXPECT_EQ(platform.GetRandomState(1), 1622650073u);
    // Stream 1 takes the same first step stream 0 took, because it starts from the same seed.
    EXPECT_EQ(platform.Random(10, 1), 0u);
    EXPECT_EQ(platform.GetRandomState(1), 984930960u);
}

TEST(TGPlatform, RandomRefusesEmptyRangesAndUnknownStreamsWithoutAdvancing) {
    struct Case {
        std::uint32_t range;
        int stream;
    };
    // A range of 0, and any stream other than 0 or 1, yields 0 and leaves both states at the seed;
    // each case gets a fresh platform so a stray step cannot carry over.
    const Case cases[] = {{0, 0}, {0, 1}, {10, 2}, {10, -1}, {1000, 7}};
    for (const Case& c : cases) {
        TGPlatform platform;
        EXPECT_EQ(platform.Random(c.range, c.stream), 0u) << c.range << " " << c.stream;
        EXPECT_EQ(platform.GetRandomState(0), 1622650073u);
        EXPECT_EQ(platform.GetRandomState(1), 1622650073u);
    }
}

TEST(TGPlatform, SetSeedReducesModuloThePrimeAndAvoidsZero) {
    struct Case {
        std::uint32_t seed;
        int stream;
        std::uint32_t state;
    };
    // Seeds are taken modulo 2147483647 and a result of 0 becomes 1: 2147483647 and 0 give 1,
    // 4294967295 - 2 * 2147483647 = 1, 2147483648 - 2147483647 = 1, while 5 and 2147483646 are
    // already in range.
    const Case cases[] = {
        {2147483647u, 1, 1}, {0, 0, 1},           {5, 0, 5},
        {4294967295u, 1, 1}, {2147483648u, 0, 1}, {2147483646u, 0, 2147483646u},
    };
    for (const Case& c : cases) {
        TGPlatform platform;
        platform.SetSeed(c.seed, c.stream);
        EXPECT_EQ(platform.GetRandomState(c.stream), c.state) << c.seed;
        // 1 - stream names the other stream, which reseeding must not touch.
        EXPECT_EQ(platform.GetRandomState(1 - c.stream), 1622650073u) << c.seed;
    }
    TGPlatform platform;
    // Stream 2 has no state, so the seed is dropped and neither stream changes.
    platform.SetSeed(99, 2);
    EXPECT_EQ(platform.GetRandomState(0), 1622650073u);
    EXPECT_EQ(platform.GetRandomState(1), 1622650073u);
}

TEST(TGPlatform, AStepThatWrapsOntoZeroContinuesFromOne) {
    // 868985321 * 16807 = 2147483647 modulo 2^32, which is 0 modulo 2^31 - 1; a stream there
    // would otherwise return 0 for ever.
    TGPlatform platform;
    platform.SetSeed(868985321u, 0);
    platform.Random(1000, 0);
    EXPECT_EQ(platform.GetRandomState(0), 1u);
    // From state 1 the next step is 16807, which is below the range of 100000 and so comes back
    // whole.
    EXPECT_EQ(platform.Random(100000, 0), 16807u);
}

TEST(TGPlatform, RandomUnitScalesTheNextStateBy2ToTheMinus31) {
    TGPlatform platform;
    // RandomUnit steps the stream as Random does and divides the new state by 2^31, here 984930960
    // / 2147483648, about 0.4586.
    EXPECT_NEAR(platform.RandomUnit(0), 984930960.0 / 2147483648.0, 1e-7);
    // An unknown stream gives 0.0 without stepping anything; the next check shows stream 0 moved
    // only once.
    EXPECT_EQ(platform.RandomUnit(2), 0.0f);
    EXPECT_EQ(platform.GetRandomState(0), 984930960u);

    // 459472315 steps to 2147483646, whose nearest float is 2^31: the result must stay below 1.
    platform.SetSeed(459472315u, 1);
    const float top = platform.RandomUnit(1);
    EXPECT_EQ(platform.GetRandomState(1), 2147483646u);
    // 0.9999999f rounds to 1 - 2^-23, so these two bounds leave only one float, 1 - 2^-24, the
    // largest below 1.
    EXPECT_LT(top, 1.0f);
    EXPECT_GT(top, 0.9999999f);
}

TEST(TGPlatform, GetTimeSplitsTheCounterIntoSecondsAndMicroseconds) {
    struct Case {
        std::int64_t frequency;
        std::int64_t count;
        TGTimeValue expected;
    };
    // Each expected value lists microseconds first, then seconds. Seconds are count / frequency
    // and microseconds the remainder scaled to a million: 7 counts at 3 per second give 2 s and
    // 333333 µs. The 2^62 case leaves a remainder of 2^61, whose product with 10^6 would overflow
    // a 64-bit integer.
    const Case cases[] = {
        {1'000'000, 2'500'001, {500'001, 2}},
        {3, 7, {333'333, 2}},
        {1'000'000'000, 999'999'999, {999'999, 0}},
        {std::int64_t{1} << 62, (std::int64_t{1} << 62) + (std::int64_t{1} << 61), {500'000, 1}},
        {0, 12'345, {0, 0}},  // no performance counter
        {1'000, -5, {0, 0}},
    };
    for (const Case& c : cases) {
        // GetTime on the shared instance is expected to read this clock's frequency and count
        // while the clock is in scope.
        platform::SteppableClock clock(c.frequency, c.count);
        EXPECT_EQ(TGPlatform::Instance().GetTime(), c.expected) << c.frequency << " " << c.count;
    }
}

TEST(TGPlatform, BaseDirectoryIsTheWorkingDirectoryWithItsCaseAndASlash) {
    const halvorn::test::TempDir temp;
    fs::create_directories(temp.Path() / "Games" / "X");
    // canonical resolves links in the temporary path so the expectation matches the resolved
    // working directory; the capitals in Games/X must come through unchanged.
    const std::string expected = fs::canonical(temp.Path() / "Games" / "X").string() + "/";
    const halvorn::test::ScopedWorkingDir cwd(temp.Path() / "Games" / "X");
    // The base directory is read at construction, so the platform is built only after the
    // directory change.
    const TGPlatform platform;
    EXPECT_EQ(std::string(platform.GetBaseDirectory()), expected);
}

TEST(TGPlatform, RefreshBaseDirectoryFollowsTheWorkingDirectory) {
    const halvorn::test::TempDir temp;
    TGPlatform platform;
    {
        const halvorn::test::ScopedWorkingDir cwd(temp.Path());
        // A platform built earlier keeps its old base until RefreshBaseDirectory reads the working
        // directory again.
        platform.RefreshBaseDirectory();
        EXPECT_EQ(std::string(platform.GetBaseDirectory()), fs::canonical(temp.Path()).string() + "/");
    }
    {
        // The root already ends in '/', which is not doubled.
        const halvorn::test::ScopedWorkingDir cwd("/");
        platform.RefreshBaseDirectory();
        EXPECT_STREQ(platform.GetBaseDirectory(), "/");
    }
}

TEST(TGPlatform, AWorkingDirectoryBeyondThePathLimitFallsBackToTheRelativeBase) {
    const halvorn::test::TempDir temp;
    fs::path deep = temp.Path();
    // 40-character components are added until the path is longer than kMaxPath, so the working
    // directory exceeds the limit and the base falls back to "./".
    while (deep.string().size() <= TGPlatform::kMaxPath) {
        deep /= std::string(40, 'd');
    }
    fs::create_directories(deep);
    const halvorn::test::ScopedWorkingDir cwd(deep);
    const TGPlatform platform;
    EXPECT_STREQ(platform.GetBaseDirectory(), "./");
}

// Paths below a base directory with upper-case letters, which must survive.
class TGPlatformPaths : public ::testing::Test {
protected:
    TGPlatformPaths() {
        fs::create_directories(temp_.Path() / "Install Dir");
        // The folder must exist before the switch, which is why cwd_ is emplaced here rather than
        // built as a member.
        cwd_.emplace(temp_.Path() / "Install Dir");
        // platform_ was constructed before the switch, so its base is read again.
        platform_.RefreshBaseDirectory();
        base_ = platform_.GetBaseDirectory();
    }

    halvorn::test::TempDir temp_;
    // Declared after temp_, so it is destroyed first and restores the old working directory before
    // the folder is removed.
    std::optional<halvorn::test::ScopedWorkingDir> cwd_;
    TGPlatform platform_;
    std::string base_;
};

TEST_F(TGPlatformPaths, BuildPathNormalisesOnlyTheName) {
    ASSERT_NE(base_.find("Install Dir/"), std::string::npos);
    char out[TGPlatform::kMaxPath + 1];
    // Only the name is lowered and has '\' turned into '/'; the base keeps "Install Dir" as it is.
    ASSERT_TRUE(platform_.BuildPath(out, "Data\\Globals.XML"));
    EXPECT_EQ(std::string(out), base_ + "data/globals.xml");
    // An empty name yields the base alone, trailing slash included.
    ASSERT_TRUE(platform_.BuildPath(out, ""));
    EXPECT_EQ(std::string(out), base_);
    ASSERT_TRUE(platform_.BuildPath(out, "a..b/..c"));  // dots inside an element are harmless
    EXPECT_EQ(std::string(out), base_ + "a..b/..c");
}

TEST_F(TGPlatformPaths, BuildPathRefusesNullNamesClimbingNamesAndShortBuffers) {
    const std::string name = "data/x.xml";
    // Exactly base + name + the terminator fits; the '#' fill shows how much was written.
    std::string exact(base_.size() + name.size() + 1, '#');
    EXPECT_TRUE(platform_.BuildPath(std::span<char>(exact.data(), exact.size()), name.c_str()));
    EXPECT_EQ(std::string(exact.c_str()), base_ + name);

    // All are refused: null, and any ".." element with either separator, even "a/.." which would
    // stay inside the base.
    const char* const refused[] = {nullptr, "..", "../secret", "data/../../etc/passwd", "data\\..\\..\\x", "a/.."};
    for (const char* bad : refused) {
        std::string out(TGPlatform::kMaxPath + 1, '#');
        EXPECT_FALSE(platform_.BuildPath(std::span<char>(out.data(), out.size()), bad)) << (bad ? bad : "null");
        // A refusal writes nothing, not even a terminator.
        EXPECT_EQ(out, std::string(TGPlatform::kMaxPath + 1, '#'));
    }
    // Room for the text but not its terminator is refused without a partial write.
    std::string oneShort(base_.size() + name.size(), '#');
    EXPECT_FALSE(platform_.BuildPath(std::span<char>(oneShort.data(), oneShort.size()), name.c_str()));
    EXPECT_EQ(oneShort, std::string(base_.size() + name.size(), '#'));
}

TEST_F(TGPlatformPaths, BuildRegionPathPutsTheNameInTheRegionFolder) {
    const std::string name = "Voice\\Hello.WAV";
    // base + region + name + 2: the '/' after the region and the terminator.
    const std::size_t needed = base_.size() + 3 + name.size() + 2;
    std::string exact(needed, '#');
    // The region folder "USA" is lowered along with the name, while the base keeps its case.
    ASSERT_TRUE(platform_.BuildRegionPath(std::span<char>(exact.data(), exact.size()), name.c_str()));
    EXPECT_EQ(std::string(exact.c_str()), base_ + "usa/voice/hello.wav");

    std::string oneShort(needed - 1, '#');
    EXPECT_FALSE(platform_.BuildRegionPath(std::span<char>(oneShort.data(), oneShort.size()), name.c_str()));
    EXPECT_EQ(oneShort, std::string(needed - 1, '#'));
    char out[TGPlatform::kMaxPath + 1];
    // Null and climbing names are refused here as well.
    EXPECT_FALSE(platform_.BuildRegionPath(out, nullptr));
    EXPECT_FALSE(platform_.BuildRegionPath(out, "..\\..\\x"));
}

TEST_F(TGPlatformPaths, LocalizePathMovesAPathIntoTheRegionFolderOnce) {
    struct Case {
        std::string path;
        bool localized;
        std::string expected;
    };
    // Only a first element equal to the region folder, in any case and before '/' or '\', stops a
    // second move; "usadata" and a bare "USA" are still moved. Paths not starting with the exact
    // base and paths with ".." are refused, and all text after the base is lowered.
    const Case cases[] = {
        {base_ + "Data/Strings.TXT", true, base_ + "usa/data/strings.txt"},
        {base_ + "usadata/x", true, base_ + "usa/usadata/x"},
        {base_ + "USA", true, base_ + "usa/usa"},
        {base_ + "USA/data/x", false, ""},
        {base_ + "usa/data/x", false, ""},
        {base_ + "usa\\data\\x", false, ""},
        {"/elsewhere/data/x", false, ""},
        {base_ + "data/../../x", false, ""},
    };
    for (const Case& c : cases) {
        char out[TGPlatform::kMaxPath + 1] = "untouched";
        EXPECT_EQ(platform_.LocalizePath(c.path.c_str(), out), c.localized) << c.path;
        // Refused cases must leave "untouched" in the buffer.
        EXPECT_EQ(std::string(out), c.localized ? c.expected : "untouched") << c.path;
    }
    char out[TGPlatform::kMaxPath + 1] = "untouched";
    // A null path is refused and the buffer left as it was.
    EXPECT_FALSE(platform_.LocalizePath(nullptr, out));
    EXPECT_STREQ(out, "untouched");
}

TEST_F(TGPlatformPaths, LocalizePathKeepsWithinThePathLimitAndTheBuffer) {
    // The result adds "USA/" (4 characters): a rest that brings it to exactly 260 fits.
    const std::size_t restLength = TGPlatform::kMaxPath - base_.size() - 4;
    const std::string longest = base_ + std::string(restLength, 'a');
    char out[TGPlatform::kMaxPath + 1];
    ASSERT_TRUE(platform_.LocalizePath(longest.c_str(), out));
    EXPECT_EQ(std::string(out).size(), TGPlatform::kMaxPath);

    const std::string tooLong = longest + "a";
    EXPECT_FALSE(platform_.LocalizePath(tooLong.c_str(), out));

    std::string small(base_.size() + 4 + 5, '#');  // room for the text, not its terminator
    const std::string path = base_ + "abcde";
    EXPECT_FALSE(platform_.LocalizePath(path.c_str(), std::span<char>(small.data(), small.size())));
    // The buffer is left entirely as it was.
    EXPECT_EQ(small, std::string(base_.size() + 9, '#'));
}

TEST(TGPlatform, NormalizePathTurnsSeparatorsAndLowersAsciiOnly) {
    char windows[] = "D:\\Games\\X";
    // Drive letters are lowered like any other ASCII letter.
    TGPlatform::NormalizePath(windows);
    EXPECT_STREQ(windows, "d:/games/x");
    char utf8[] = "Data/\xC3\x84pfel\\Z.XML";  // "Äpfel": bytes of other scripts stay as they are
    TGPlatform::NormalizePath(utf8);
    EXPECT_STREQ(utf8, "data/\xC3\x84pfel/z.xml");
    // The test passes only if a null pointer is tolerated and this call returns.
    TGPlatform::NormalizePath(nullptr);
}

TEST(TGPlatform, TheRegionFolderIsAPlainNameOf1To31BytesWithoutADriveForm) {
    TGPlatform platform;
    const struct {
        std::string name;
        bool taken;
    } cases[] = {{"GER", true},
                 {std::string(31, 'a'), true},
                 {std::string(32, 'a'), false},
                 {"", false},
                 {".", false},
                 {"..", false},
                 {"a/b", false},
                 {"a\\b", false},
                 {"c:", false},
                 {"tab\t", false},
                 {"del\x7f", false},
                 {"caf\xc3\xa9", true}};
    // Accepted: 1 to 31 bytes, including bytes above 0x7F. Refused: empty, 32 bytes, "." and "..",
    // either separator, a drive form such as "c:", and control bytes such as tab and 0x7F.
    for (const auto& c : cases) {
        // before is read again each round, so after a refusal the folder must still be the last
        // accepted name.
        const std::string before = platform.GetRegionFolder();
        EXPECT_EQ(platform.SetRegionFolder(c.name.c_str()), c.taken) << c.name;
        EXPECT_EQ(platform.GetRegionFolder(), c.taken ? c.name : before) << c.name;
    }
    EXPECT_FALSE(platform.SetRegionFolder(nullptr));
}

TEST(TGPlatform, HasFocusIsFalseWithoutAMainWindow) {
    TGPlatform platform;
    EXPECT_FALSE(platform.HasFocus());
    // Setting a null window explicitly counts the same as never setting one.
    platform.SetMainWindow(nullptr);
    EXPECT_FALSE(platform.HasFocus());
}

TEST(TGPlatform, NextFrameResetsTheFrameFiguresAndCountsTheFrame) {
    TGPlatform platform;
    // held keeps 1000 bytes in use across NextFrame so bytesInUse has a value to keep, and the
    // loop gives the counts and times something to clear.
    void* const held = ::operator new(1000);
    for (int i = 0; i < 1000; ++i) {
        ::operator delete(::operator new(24));
    }
    const TGAllocationStats before = TGGetAllocationStats();
    platform.NextFrame();
    // held is released only after this reading, so both readings see the same bytes in use.
    const TGAllocationStats after = TGGetAllocationStats();
    ::operator delete(held);

    // Counts and timings are per frame and return to zero; bytes in use and their peak carry
    // across frames.
    EXPECT_EQ(after.allocationCount, 0u);
    EXPECT_EQ(after.releaseCount, 0u);
    EXPECT_EQ(after.allocationTime, (TGTimeValue{0, 0}));
    EXPECT_EQ(after.releaseTime, (TGTimeValue{0, 0}));
    EXPECT_EQ(after.bytesInUse, before.bytesInUse);
    EXPECT_EQ(after.peakBytesInUse, before.peakBytesInUse);
    // Each NextFrame adds one to the frame counter.
    EXPECT_EQ(platform.GetFrameCounter(), 1u);
    platform.NextFrame();
    EXPECT_EQ(platform.GetFrameCounter(), 2u);
}

}  // namespace

}  // namespace tg_platform_test
