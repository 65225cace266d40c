// The network kit: bounded stream reads, the address encoding, the connection handshake and its
// bounded attempts, the table reply's checks against counts that pass their packet, and delivery
// over a network that loses, repeats and reorders datagrams.
#include "Tests/Network/LossyRelay.h"
#include "Tests/Network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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
// A message of a given length whose bytes tell its number and position apart.
std::vector<uint8_t> NumberedMessage(uint32_t number, size_t length)
{
    BitStream stream;
    stream.WriteU8(200);
    stream.WriteU32(number);
    for (size_t i = stream.GetNumberOfBytesUsed(); i < length; ++i)
        stream.WriteU8(uint8_t(number * 31 + i * 7));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

bool SendBytes(NetPeer& peer, const std::vector<uint8_t>& bytes, const SystemAddress& to)
{
    BitStream stream(bytes.data(), bytes.size());
    return peer.Send(stream, to);
}

// Through a relay that drops 30 %, repeats 5 % and holds back 10 % of the datagrams, the
// handshake completes and every message, small or many datagrams long, arrives whole, once and
// in the order sent, both ways.
TEST(NetKitPeer, OverALossyNetworkMessagesArriveWholeOnceAndInOrder)
{
    for (uint32_t seed : {120u, 7u, 2026u})
    {
        SCOPED_TRACE(seed);
        TestClock clock;
        NetPeer server(clock.Function()), client(clock.Function());
        server.SetMaximumIncomingConnections(1);
        ASSERT_TRUE(server.Startup(1, 0, 0, "127.0.0.1"));
        ASSERT_TRUE(client.Startup(1, 0, 0, "127.0.0.1"));
        LossyRelay relay(server.GetBoundAddress().port, seed);
        const SystemAddress serverAddress = Loopback(relay.Port());
        ASSERT_TRUE(client.Connect("127.0.0.1", relay.Port(), "", 12, 500));

        std::vector<NetPacket> serverGot, clientGot;
        auto pump = [&] {
            clock.now += 0.05;
            relay.Pump();
            while (auto packet = server.Receive())
                serverGot.push_back(*packet);
            while (auto packet = client.Receive())
                clientGot.push_back(*packet);
        };
        ASSERT_TRUE(PumpUntil(pump, [&] { return client.IsConnected(serverAddress); }));
        ASSERT_EQ(clientGot.size(), 1u);
        EXPECT_EQ(clientGot[0].data, std::vector<uint8_t>({kNetConnectionAccepted}));
        ASSERT_EQ(serverGot.size(), 1u);
        EXPECT_EQ(serverGot[0].data, std::vector<uint8_t>({kNetNewIncomingConnection}));
        const SystemAddress clientAddress = serverGot[0].systemAddress;
        serverGot.clear();
        clientGot.clear();

        // Sizes from one byte past the identifier to many datagrams, the window's worth included.
        std::vector<std::vector<uint8_t>> sent;
        for (uint32_t i = 0; i < 120; ++i)
            sent.push_back(NumberedMessage(i, i == 60 ? 400000 : 5 + (i * 97) % 3000));
        for (const std::vector<uint8_t>& message : sent)
            ASSERT_TRUE(SendBytes(client, message, serverAddress));
        const std::vector<uint8_t> reply = NumberedMessage(999, 50000);
        ASSERT_TRUE(SendBytes(server, reply, clientAddress));

        ASSERT_TRUE(PumpUntil(pump, [&] { return serverGot.size() >= sent.size() && !clientGot.empty(); }, 20000));
        // Time enough for every repeat and resend still on its way: nothing more comes.
        for (int i = 0; i < 100; ++i)
            pump();
        ASSERT_EQ(serverGot.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(serverGot[i].systemAddress, clientAddress);
            EXPECT_TRUE(serverGot[i].data == sent[i]) << "message " << i << " of " << sent[i].size() << " bytes";
        }
        ASSERT_EQ(clientGot.size(), 1u);
        EXPECT_TRUE(clientGot[0].data == reply);
        EXPECT_TRUE(client.IsConnected(serverAddress));

        const LossyRelay::Counts& counts = relay.GetCounts();
        EXPECT_GT(counts.dropped, 0);
        EXPECT_GT(counts.duplicated, 0);
        EXPECT_GT(counts.reordered, 0);
    }
}

// A bare UDP socket on 127.0.0.1 that speaks the kit's wire format by hand.
class RawPeer
{
public:
    RawPeer()
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Socket, reinterpret_cast<sockaddr*>(&local), sizeof(local));
    }
    ~RawPeer() { close(m_Socket); }
    void Send(uint16_t port, const BitStream& stream)
    {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        sendto(m_Socket, stream.GetData(), stream.GetNumberOfBytesUsed(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    std::vector<std::vector<uint8_t>> m_Got;
    void Read()
    {
        uint8_t buffer[2048];
        for (ssize_t got; (got = recv(m_Socket, buffer, sizeof(buffer), 0)) > 0;)
            m_Got.emplace_back(buffer, buffer + got);
    }

private:
    int m_Socket = -1;
};

BitStream Request(uint32_t token)
{
    BitStream stream;
    stream.WriteU8(kNetConnectionRequest);
    stream.WriteString("");
    stream.WriteU32(token);
    return stream;
}

BitStream Frame(uint32_t sequence, uint16_t index, uint16_t count, const std::vector<uint8_t>& payload)
{
    BitStream stream;
    stream.WriteU8(kNetReliableFrame);
    stream.WriteU32(sequence);
    stream.WriteU16(index);
    stream.WriteU16(count);
    stream.WriteBytes(payload.data(), payload.size());
    return stream;
}

std::vector<uint8_t> Reply(uint8_t id, uint32_t value)
{
    BitStream stream;
    stream.WriteU8(id);
    stream.WriteU32(value);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The handshake's repeats and the frames of a peer that breaks the rules: a repeated request is
// answered again, another attempt from a connected address is refused; frames out of place, of
// impossible counts, carrying the kit's own identifiers or repeated hand out nothing, and a frame
// beyond the window is neither kept nor acknowledged.
TEST(NetKitPeer, RepeatedRequestsAndFramesThatBreakTheRules)
{
    TestClock clock;
    NetPeer server(clock.Function());
    server.SetMaximumIncomingConnections(1);
    ASSERT_TRUE(server.Startup(1, 0, 0, "127.0.0.1"));
    const uint16_t port = server.GetBoundAddress().port;
    RawPeer raw;
    std::vector<NetPacket> serverGot;
    auto pump = [&] {
        while (auto packet = server.Receive())
            serverGot.push_back(*packet);
        raw.Read();
    };
    raw.Send(port, Request(77));
    ASSERT_TRUE(PumpUntil(pump, [&] { return raw.m_Got.size() == 1; }, 500));
    EXPECT_EQ(raw.m_Got[0], Reply(kNetConnectionAccepted, 77));
    raw.Send(port, Request(77)); // as when the acceptance is lost
    raw.Send(port, Request(78));
    ASSERT_TRUE(PumpUntil(pump, [&] { return raw.m_Got.size() == 3; }, 500));
    EXPECT_EQ(raw.m_Got[1], Reply(kNetConnectionAccepted, 77));
    EXPECT_EQ(raw.m_Got[2], Reply(kNetAlreadyConnected, 78));
    ASSERT_EQ(serverGot.size(), 1u);
    EXPECT_EQ(serverGot[0].data, std::vector<uint8_t>({kNetNewIncomingConnection}));
    serverGot.clear();
    raw.m_Got.clear();

    raw.Send(port, Frame(0, 1, 2, {200, 1}));            // starts in the middle of a message
    raw.Send(port, Frame(1, 0, 0, {200, 2}));            // no frames at all
    raw.Send(port, Frame(2, 0, 60000, {200, 3}));        // more frames than a message may have
    raw.Send(port, Frame(3, 0, 1, {kNetConnectionLost})); // the kit's own identifier
    raw.Send(port, Frame(5000, 0, 1, {200, 4}));         // far beyond the window
    raw.Send(port, Frame(5, 0, 1, {200, 6}));            // ahead of the next: kept until it comes
    raw.Send(port, Frame(4, 0, 1, {200, 5}));
    raw.Send(port, Frame(4, 0, 1, {200, 5}));            // a repeat
    ASSERT_TRUE(PumpUntil(pump, [&] { return raw.m_Got.size() == 7 && serverGot.size() == 2; }, 500));
    for (int i = 0; i < 20; ++i)
        pump();
    ASSERT_EQ(serverGot.size(), 2u);
    EXPECT_EQ(serverGot[0].data, std::vector<uint8_t>({200, 5}));
    EXPECT_EQ(serverGot[1].data, std::vector<uint8_t>({200, 6}));
    std::vector<std::vector<uint8_t>> acks = raw.m_Got;
    std::sort(acks.begin(), acks.end());
    std::vector<std::vector<uint8_t>> expected;
    for (uint32_t sequence : {0u, 1u, 2u, 3u, 4u, 4u, 5u})
        expected.push_back(Reply(kNetAcknowledgement, sequence));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(acks, expected);
}
} // namespace
