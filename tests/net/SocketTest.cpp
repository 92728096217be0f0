/*
 * Checks the network library's address type and its UDP socket wrapper end to end. The address
 * tests parse text forms into a transport, a port and four address words, print them back, and
 * pack them into a 20-byte form; a failed parse must leave the earlier value untouched. The socket
 * tests open real loopback sockets, send a bit-packed stream through one and read it from another,
 * and check the byte counters and the platform's socket-user count. A small polling helper turns
 * the non-blocking receive into a bounded wait, and a last test reads several waiting datagrams in
 * one batched receive.
 */
#include "net/Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/NetLog.h"
#include "net/PacketStream.h"
#include "net/SocketAddress.h"
#include "platform/net/Winsock.h"

namespace socket_test {

namespace {

using HNet::SocketAddress;

TEST(SocketAddress, TextsParseAndPrintExactly) {
    // One parse expectation: the input text, the transport and port it should give, all four
    // address words, and the text toString must print back.
    struct Case {
        const char* text;
        std::uint16_t transport;
        std::uint16_t port;
        std::array<std::uint32_t, 4> words;
        const char* printed;
    };
    // IP forms fill only the first word. IPX forms put the eight-digit field in the first word and
    // spread the twelve-digit field over the second and third words, as the 01020304:0a0B0c0D0e0F
    // case shows (0x0A0B0C0D, then 0x0E0F). Hex digits are accepted in either case and printed
    // upper-case, and a missing port reads as 0.
    const Case cases[] = {
        {"localhost:28000", HNet::IPProtocol, 28000, {0x7F000001u, 0, 0, 0}, "IP:127.0.0.1:28000"},
        {"ip:any", HNet::IPProtocol, 0, {0, 0, 0, 0}, "IP:Any:0"},
        {"broadcast:5", HNet::IPProtocol, 5, {0xFFFFFFFFu, 0, 0, 0}, "IP:Broadcast:5"},
        {"IP:10.1.2.3:99", HNet::IPProtocol, 99, {0x0A010203u, 0, 0, 0}, "IP:10.1.2.3:99"},
        {"192.168.0.20", HNet::IPProtocol, 0, {0xC0A80014u, 0, 0, 0}, "IP:192.168.0.20:0"},
        {"ipx:broadcast",
         HNet::IPXProtocol,
         0,
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
         "IPX:FFFFFFFF:FFFFFFFFFFFF:0"},
        {"IPX:broadcast:31",
         HNet::IPXProtocol,
         31,
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
         "IPX:FFFFFFFF:FFFFFFFFFFFF:31"},
        {"ipx:01020304:0a0B0c0D0e0F:77",
         HNet::IPXProtocol,
         77,
         {0x01020304u, 0x0A0B0C0Du, 0x0E0Fu, 0},
         "IPX:01020304:0A0B0C0D0E0F:77"},
        {"ipx:01020304:0A0B0C0D0E0F",
         HNet::IPXProtocol,
         0,
         {0x01020304u, 0x0A0B0C0Du, 0x0E0Fu, 0},
         "IPX:01020304:0A0B0C0D0E0F:0"},
    };
    for (const Case& c : cases) {
        SocketAddress address;
        // An ASSERT stops the whole test, because the field checks below mean nothing after a
        // failed parse.
        ASSERT_TRUE(address.set(c.text)) << c.text;
        EXPECT_EQ(address.transport, c.transport) << c.text;
        EXPECT_EQ(address.port, c.port) << c.text;
        // std::array compares element by element, so all four words must match, including the zero
        // words of the IP forms.
        EXPECT_EQ(address.netNum, c.words) << c.text;
        EXPECT_EQ(address.toString(), c.printed) << c.text;
    }
}

TEST(SocketAddress, BadTextsFailAndLeaveTheAddressAsItWas) {
    const std::string longHost(256, 'a');
    // The cases are a 256-character host, a non-numeric port, a port above 65535, a short IPX
    // field, a non-numeric port after an IPX keyword, and a null pointer.
    const char* bad[] = {longHost.c_str(), "1.2.3.4:abc", "1.2.3.4:70000", "ipx:0102", "ipx:broadcast:x", nullptr};
    for (const char* text : bad) {
        // Each round starts from a fresh, known value, so the equality check below shows that the
        // failed set wrote nothing.
        SocketAddress address(HNet::IPProtocol, HNet::Localhost, 4);
        EXPECT_FALSE(address.set(text)) << (text != nullptr ? text : "null");
        EXPECT_EQ(address, SocketAddress(HNet::IPProtocol, HNet::Localhost, 4));
    }
}

TEST(SocketAddress, NamedAddressesAndTheirByteForm) {
    EXPECT_EQ(SocketAddress(HNet::IPProtocol, HNet::Any, 1).toString(), "IP:Any:1");
    // Any and AnyAddress both print as Any.
    EXPECT_EQ(SocketAddress(HNet::IPProtocol, HNet::AnyAddress, 1).toString(), "IP:Any:1");
    EXPECT_EQ(SocketAddress(HNet::IPProtocol, HNet::Broadcast, 2).toString(), "IP:Broadcast:2");
    // With the IPX transport, Localhost sets the fourth word to all ones.
    EXPECT_EQ(SocketAddress(HNet::IPXProtocol, HNet::Localhost, 3).netNum[3], 0xFFFFFFFFu);
    const auto bytes = SocketAddress(HNet::IPProtocol, HNet::Localhost, 0x1234).toBytes();
    // Elements not listed are zero. The expected form holds the port 0x1234 with its low byte
    // first at bytes 2 and 3, and the first address word 0x7F000001 with its low byte first at
    // bytes 4 to 7.
    const std::array<std::uint8_t, 20> expected = {0, 0, 0x34, 0x12, 0x01, 0, 0, 0x7F};
    EXPECT_EQ(bytes, expected);
}

// Waits briefly for a datagram on a non-blocking socket.
HNet::NetError ReceiveWithin(HNet::PacketStream& stream, HNet::Socket& socket, SocketAddress* from) {
    // The two-second limit makes a lost datagram fail the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const HNet::NetError result = stream.receiveDatagram(socket, from);
        // Any result other than WouldBlock, success or error, is returned at once. After the
        // deadline WouldBlock itself is returned.
        if (result != HNet::WouldBlock || std::chrono::steady_clock::now() > deadline) {
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(Socket, TwoLoopbackSocketsExchangeADatagram) {
    // Each valid socket counts as one platform socket user. Taking the count first lets the test
    // check that the sockets' destructors give the users back.
    const int usersBefore = platform::net::WSAUserCount();
    {
        HNet::Socket a(SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 32768, 32768, true, true);
        HNet::Socket b(SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 32768, 32768, true, true);
        ASSERT_TRUE(a.isValid());
        ASSERT_TRUE(b.isValid());
        // Port 0 lets the system pick a free port, so the bound address must show the port it
        // chose.
        EXPECT_NE(a.getBoundAddress().port, 0);
        EXPECT_EQ(platform::net::WSAUserCount(), usersBefore + 2);

        HNet::PacketStream out;
        out.putString("ping");
        out.putInt(0x1234, 13);  // not a whole number of bytes: the last byte goes too
        ASSERT_EQ(out.sendDatagram(a, b.getBoundAddress()), HNet::NoError);
        // The send counter matches the stream's byte position, so whole bytes are counted.
        EXPECT_EQ(a.getBytesSent(), out.getBytePosition());

        HNet::PacketStream in;
        SocketAddress from;
        ASSERT_EQ(ReceiveWithin(in, b, &from), HNet::NoError);
        EXPECT_EQ(from, a.getBoundAddress());
        // The receiver may read exactly the bytes that arrived, padding bits of the last byte
        // included, and may not write at all.
        EXPECT_EQ(in.getMaxReadBitPosition(), out.getBytePosition() * 8);
        EXPECT_EQ(in.getMaxWriteBitPosition(), 0u);
        char text[256];
        ASSERT_TRUE(in.getString(text));
        EXPECT_STREQ(text, "ping");
        EXPECT_EQ(in.getInt(13), 0x1234u);
        EXPECT_EQ(b.getBytesReceived(), out.getBytePosition());

        // Nothing else waits.
        std::uint8_t buffer[16];
        std::uint32_t size = 0;
        // The one datagram was read above, so a direct receive on the non-blocking socket reports
        // WouldBlock.
        EXPECT_EQ(b.recvfrom(&from, buffer, sizeof buffer, &size), HNet::WouldBlock);
    }
    // Leaving the scope closes both sockets, and the user count is back at its starting value.
    EXPECT_EQ(platform::net::WSAUserCount(), usersBefore);
}

TEST(Socket, WrongTransportsAndInvalidSocketsFail) {
    // Collects every log line, so the test can read the socket's message about the bad transport.
    struct Lines : HNet::LogConsumer {
        std::vector<std::string> lines;
        void consumeLine(const char* line) override { lines.emplace_back(line); }
    } consumer;
    std::vector<std::string>& lines = consumer.lines;
    // The channel and the consumer are active only around the one constructor call. The consumer
    // is removed before this local object goes out of scope.
    HNet::setLogChannelEnabled("LogNetBase", true);
    HNet::addLogConsumer(&consumer);
    HNet::Socket ipx(SocketAddress(HNet::IPXProtocol, HNet::Any, 0), 32768, 32768, true, true);
    HNet::removeLogConsumer(&consumer);
    HNet::setLogChannelEnabled("LogNetBase", false);
    EXPECT_FALSE(ipx.isValid());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "LogNetBase: Attempted to create a socket bound to an invalid transport.");
    const std::uint8_t byte = 1;
    // Sending and receiving on the socket that failed to open both report UnknownError.
    EXPECT_EQ(ipx.sendto(SocketAddress(HNet::IPXProtocol, HNet::Broadcast, 5), &byte, 1), HNet::UnknownError);
    std::uint32_t size = 0;
    std::uint8_t buffer[4];
    EXPECT_EQ(ipx.recvfrom(nullptr, buffer, 4, &size), HNet::UnknownError);

    HNet::Socket ip(SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 32768, 32768, true, true);
    ASSERT_TRUE(ip.isValid());
    // A valid IP socket still refuses an IPX destination, and nothing is counted as sent.
    EXPECT_EQ(ip.sendto(SocketAddress(HNet::IPXProtocol, HNet::Broadcast, 5), &byte, 1), HNet::UnknownError);
    EXPECT_EQ(ip.getBytesSent(), 0u);

    // A port that is already taken cannot be bound again.
    HNet::Socket second(ip.getBoundAddress(), 32768, 32768, true, true);
    EXPECT_FALSE(second.isValid());
}

TEST(SocketBatches, WaitingDatagramsComeInOneBatchWithTheirSendersAndAShortBatchMeansEmpty) {
    const SocketAddress loopback(HNet::IPProtocol, HNet::Localhost, 0);
    HNet::Socket receiver(loopback, 32768, 32768, false, true);
    HNet::Socket sender(loopback, 32768, 32768, false, true);
    // Four receive areas of 8 bytes each. The third datagram below is 10 bytes long, so its slot
    // cuts it to 8.
    std::uint8_t blocks[4][8] = {};
    HNet::Socket::Datagram slots[4];
    for (int i = 0; i < 4; ++i) {
        slots[i].buffer = blocks[i];
        slots[i].capacity = 8;
    }
    std::uint32_t received = 99;
    // received starts at 99, so the check shows that an empty socket sets it to 0 and does not
    // leave it alone.
    EXPECT_EQ(receiver.recvMany(slots, 4, &received), HNet::WouldBlock);
    EXPECT_EQ(received, 0u);
    const std::uint8_t payloads[3][10] = {{1}, {2, 2}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}};
    const std::uint32_t sizes[3] = {1, 2, 10};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sender.sendto(receiver.getBoundAddress(), payloads[i], sizes[i]), HNet::NoError);
    }
    // One call collects all three waiting datagrams and leaves the fourth slot unused. A batch
    // shorter than the slot count is what tells the caller the socket is now empty.
    ASSERT_EQ(receiver.recvMany(slots, 4, &received), HNet::NoError);
    ASSERT_EQ(received, 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(slots[i].from == sender.getBoundAddress()) << i;
        EXPECT_EQ(slots[i].size, std::min<std::uint32_t>(sizes[i], 8)) << "a longer datagram is cut";
        EXPECT_EQ(blocks[i][0], payloads[i][0]);
    }
    // The batch above drained the socket, so nothing is left.
    EXPECT_EQ(receiver.recvMany(slots, 4, &received), HNet::WouldBlock);
}

}  // namespace

}  // namespace socket_test
