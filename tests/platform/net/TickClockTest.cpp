/*
 * Checks the network tick clock and a few socket helpers. The clock must follow the monotonic
 * clock in milliseconds. A ManualTickClock overrides it while it lives, nests, and restores the
 * clock before it. The helpers tested are IPX refusal, system random bytes, dotted address parsing
 * and an empty host lookup.
 */
#include "platform/net/TickClock.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/net/Winsock.h"

namespace tick_clock_test {

namespace {

TEST(TickClock, FollowsTheMonotonicClockInMilliseconds) {
    const auto before = static_cast<std::uint32_t>(platform::MonotonicNanoseconds() / 1'000'000);
    const std::uint32_t now = platform::net::GetTickCount();
    const auto after = static_cast<std::uint32_t>(platform::MonotonicNanoseconds() / 1'000'000);
    // Unsigned subtraction: if before is 0xFFFFFFFF and now is 1, now - before is 2, which still
    // compares correctly.
    EXPECT_LE(now - before, after - before);  // modulo 2^32, so it holds across a wrap
}

TEST(TickClock, ManualClockIsInstalledWrapsAndRestoresTheOneBefore) {
    {
        platform::net::ManualTickClock outer(100);
        {
            platform::net::ManualTickClock inner(0xFFFFFFF0u);
            // 0xFFFFFFF0 + 0x20 is 0x100000010, which wraps to 0x10 in 32 bits.
            inner.Advance(0x20);
            EXPECT_EQ(platform::net::GetTickCount(), 0x10u);
        }
        EXPECT_EQ(platform::net::GetTickCount(), 100u);
        outer.Set(5);
        EXPECT_EQ(platform::net::GetTickCount(), 5u);
    }
    const std::uint32_t real = platform::net::GetTickCount();
    const auto monotonic = static_cast<std::uint32_t>(platform::MonotonicNanoseconds() / 1'000'000);
    // With both manual clocks gone the real clock is back, within a second of the monotonic
    // reading.
    EXPECT_LE(monotonic - real, 1000u);
}

TEST(Winsock, IpxIsNotAvailableAndSystemRandomIsRead) {
    EXPECT_EQ(platform::net::OpenDatagramSocket(platform::net::kFamilyIpx), platform::net::kInvalidSocket);
    EXPECT_EQ(platform::net::WSAGetLastError(), platform::net::kErrorFamilyNotSupported);
    std::uint8_t a[32] = {};
    std::uint8_t b[32] = {};
    ASSERT_TRUE(platform::net::ReadSystemRandom(a, sizeof a));
    ASSERT_TRUE(platform::net::ReadSystemRandom(b, sizeof b));
    // Two 32-byte reads match only by a negligible chance, so equality means the bytes were not
    // random.
    EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
}

TEST(Winsock, DottedAddressesParseInHostOrder) {
    std::uint32_t address = 0;
    ASSERT_TRUE(platform::net::ParseDottedAddress("127.0.0.1", &address));
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_FALSE(platform::net::ParseDottedAddress("127.0.0", &address));
    EXPECT_FALSE(platform::net::ParseDottedAddress("256.1.1.1", &address));
    EXPECT_FALSE(platform::net::LookUpHost("", &address));
}

}  // namespace

}  // namespace tick_clock_test
