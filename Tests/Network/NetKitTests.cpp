// The network kit: bounded stream reads, the address encoding, the connection handshake and its
// bounded attempts, and the table reply's checks against counts that pass their packet.
#include "Tests/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace
{
TEST(NetKitStream, ReadsStopAtTheEnd)
{
    BitStream out;
    out.WriteU8(7);
    out.WriteU16(0x1234);
    out.WriteU32(0xA1B2C3D4);
    out.WriteDouble(2.5);
    out.WriteString("abc");
    const uint8_t expected[] = {7, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4};
    ASSERT_GE(out.GetNumberOfBytesUsed(), sizeof(expected));
    EXPECT_EQ(0, std::memcmp(out.GetData(), expected, sizeof(expected)));

    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    double number = 0;
    std::string text;
    EXPECT_TRUE(in.ReadU8(u8) && in.ReadU16(u16) && in.ReadU32(u32) && in.ReadDouble(number) && in.ReadString(text));
    EXPECT_EQ(u8, 7);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xA1B2C3D4u);
    EXPECT_EQ(number, 2.5);
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(in.ReadU8(u8));

    // A text whose length passes the end reads nothing and leaves the position alone.
    const uint8_t lying[] = {0x00, 0x09, 'h', 'i'};
    BitStream short_(lying, sizeof(lying));
    EXPECT_FALSE(short_.ReadString(text));
    EXPECT_EQ(short_.GetReadOffset(), 0u);
    EXPECT_EQ(text, "abc");
}

TEST(NetKitStream, SystemAddressesTravelWithInvertedBits)
{
    SystemAddress address;
    ASSERT_TRUE(address.SetBinaryAddress("192.168.1.20"));
    address.port = 23466;
    BitStream out;
    out.WriteAddress(address);
    const uint8_t expected[] = {uint8_t(~192), uint8_t(~168), uint8_t(~1), uint8_t(~20), 0x5B, 0xAA};
    ASSERT_EQ(out.GetNumberOfBytesUsed(), sizeof(expected));
    EXPECT_EQ(0, std::memcmp(out.GetData(), expected, sizeof(expected)));
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    SystemAddress read;
    ASSERT_TRUE(in.ReadAddress(read));
    EXPECT_EQ(read, address);
    EXPECT_EQ(read.ToString(), "192.168.1.20:23466");
    BitStream cut(expected, 5);
    EXPECT_FALSE(cut.ReadAddress(read));
    EXPECT_FALSE(address.SetBinaryAddress("::1"));
}

TEST(NetKitTable, CountsPastThePacketAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"65535 columns in 4 bytes", {0xFF, 0xFF, 0, 0}},
        {"a billion rows", {0, 1, 0, 1, 'a', 0, 0x40, 0, 0, 0}},
        {"a cell kind that does not exist", {0, 1, 0, 1, 'a', 9, 0, 0, 0, 0}},
        {"a text longer than the packet", {0, 1, 0, 1, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xF0, 'x'}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
    {
        BitStream in(c.bytes.data(), c.bytes.size());
        DatabaseTable table;
        EXPECT_FALSE(DecodeTable(in, table)) << c.what;
    }
    // And a table goes through whole.
    DatabaseTable table;
    table.columns = {{"n", kDatabaseNumeric}, {"t", kDatabaseText}, {"b", kDatabaseBinary}};
    table.rows = {DatabaseRow{5, {NumberCell(1.5), TextCell("x"), BinaryCell(std::string("\0\1", 2))}},
                  DatabaseRow{6, {DatabaseCell(), TextCell(""), BinaryCell("")}}};
    table.rows[1].cells[0].isEmpty = true;
    BitStream out;
    EncodeTable(table, out);
    BitStream in(out.GetData(), out.GetNumberOfBytesUsed());
    DatabaseTable read;
    ASSERT_TRUE(DecodeTable(in, read));
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].cells[0].number, 1.5);
    EXPECT_EQ(read.rows[0].cells[2].bytes, std::string("\0\1", 2));
    EXPECT_TRUE(read.rows[1].cells[0].isEmpty);
    EXPECT_EQ(read.rows[1].rowId, 6u);
}

// A UDP socket on 127.0.0.1 that counts what arrives and never answers.
class DeafServer
{
public:
    DeafServer()
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        socklen_t length = sizeof(local);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&local), &length);
        m_Port = ntohs(local.sin_port);
    }
    ~DeafServer() { close(m_Socket); }
    int Drain()
    {
        uint8_t buffer[64];
        int count = 0;
        while (recv(m_Socket, buffer, sizeof(buffer), 0) > 0)
            ++count;
        return count;
    }
    uint16_t m_Port = 0;

private:
    int m_Socket = -1;
};

TEST(NetKitPeer, TwelveAttemptsHalfASecondApartThenFailure)
{
    TestClock clock;
    DeafServer deaf;
    NetPeer peer(clock.Function());
    ASSERT_TRUE(peer.Startup(1, 30, 0, "127.0.0.1"));
    ASSERT_TRUE(peer.Connect("127.0.0.1", deaf.m_Port, "", 12, 500));
    EXPECT_FALSE(peer.Connect("127.0.0.2", deaf.m_Port, "", 12, 500)); // the one slot is taken
    int requests = 0;
    std::unique_ptr<NetPacket> failed;
    for (int step = 0; step < 40 && !failed; ++step)
    {
        failed = peer.Receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        requests += deaf.Drain();
        if (!failed)
            clock.now += 0.25;
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->data, std::vector<uint8_t>({kNetConnectionAttemptFailed}));
    // The last attempt may still be on its way over the loopback.
    PumpUntil([&] { requests += deaf.Drain(); }, [&] { return requests >= 12; });
    EXPECT_EQ(requests, 12);
    EXPECT_EQ(peer.NumberOfConnections(), 0);
}

TEST(NetKitPeer, HandshakeBanAndApplicationPacketsOnlyFromConnectedPeers)
{
    TestClock clock;
    NetPeer server(clock.Function()), client(clock.Function()), stranger(clock.Function());
    server.SetMaximumIncomingConnections(2);
    ASSERT_TRUE(server.Startup(2, 0, 0, "127.0.0.1"));
    ASSERT_TRUE(client.Startup(1, 0, 0, "127.0.0.1"));
    ASSERT_TRUE(stranger.Startup(1, 0, 0, "127.0.0.1"));
    const SystemAddress serverAddress = Loopback(server.GetBoundAddress().port);
    ASSERT_TRUE(client.Connect("127.0.0.1", serverAddress.port, "", 12, 500));
    std::vector<uint8_t> clientGot, serverGot;
    auto pump = [&] {
        while (auto packet = server.Receive())
            serverGot.push_back(packet->data[0]);
        while (auto packet = client.Receive())
            clientGot.push_back(packet->data[0]);
    };
    ASSERT_TRUE(PumpUntil(pump, [&] { return !clientGot.empty(); }, 500));
    EXPECT_EQ(clientGot, std::vector<uint8_t>({kNetConnectionAccepted}));
    EXPECT_TRUE(client.IsConnected(serverAddress));

    // A stranger's application packet is not handed out.
    BitStream data;
    data.WriteU8(200);
    data.WriteU32(1);
    EXPECT_FALSE(stranger.Send(data, serverAddress)); // not connected: the kit refuses to send
    ASSERT_TRUE(client.Send(data, serverAddress));
    ASSERT_TRUE(PumpUntil(pump, [&] { return serverGot.size() == 2; }, 500));
    EXPECT_EQ(serverGot, std::vector<uint8_t>({kNetNewIncomingConnection, 200}));

    // A banned address is told so.
    server.AddToBanList(Loopback(0).binaryAddress);
    std::vector<uint8_t> strangerGot;
    ASSERT_TRUE(stranger.Connect("127.0.0.1", serverAddress.port, "", 12, 500));
    ASSERT_TRUE(PumpUntil(
        [&] {
            pump();
            while (auto packet = stranger.Receive())
                strangerGot.push_back(packet->data[0]);
        },
        [&] { return !strangerGot.empty(); }, 500));
    EXPECT_EQ(strangerGot, std::vector<uint8_t>({kNetConnectionBanned}));

    // Closing with notice tells the other side.
    client.CloseConnection(serverAddress, true);
    ASSERT_TRUE(PumpUntil(pump, [&] { return serverGot.size() == 3; }, 500));
    EXPECT_EQ(serverGot.back(), kNetDisconnectionNotification);
}
} // namespace
