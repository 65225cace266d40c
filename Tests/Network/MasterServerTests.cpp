// The master-server client: registration, updates, queries and redirects against master servers
// on 127.0.0.1, and every packet the client answers, each with its log line and engine message.
#include "Tests/Network/LossyRelay.h"
#include "Tests/Network/NetworkTestSupport.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TemporaryHome.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <fstream>
#include <limits>

namespace
{
// Drives the master-server client over UDP on the loopback, in one thread, against test servers
// that record what reaches them. The fixture creates the client, gives it a hand-moved clock, a
// message sink and a fixed interface list, and points it at the first server. A test then issues a
// call, pumps relay, servers, host and client in turn until a condition holds, and checks recorded
// rows, engine messages and log lines. The later tests need no network peers: they feed encoded
// tables, packets or settings text straight to the decoding functions. The object model has to be
// started before an object is produced, which this environment does once, ahead of the first test.
class ObjectModelEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartObjectModel(); }
};
// The constant exists for the call's side effect during static initialization, before the tests
// run. GoogleTest takes ownership of the environment, so it must not be deleted here.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ObjectModelEnvironment);

// An engine message's name with its number, paired so that whole sequences compare with ==. For
// OnMasterServerEvent the tests use 0 to 2 for a refused registration, 3 for a registration that
// got its identifier and 4 for a host list that was answered.
typedef std::pair<std::string, int> Message;

// The text has to be a plain IPv4 literal; inet_pton stores it in network byte order.
InterfaceAddress Interface(const char* name, const char* dotted, bool up = true)
{
    InterfaceAddress entry;
    entry.name = name;
    entry.up = up;
    entry.hasIPv4 = true;
    inet_pton(AF_INET, dotted, &entry.binaryAddress);
    return entry;
}

// Owns the client and everything it talks to. Nothing runs in the background: packets and timers
// move only while a test pumps, and the clock moves only when a test changes it.
class MasterServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Client = static_cast<MasterServerInterface*>(
            Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Client, nullptr);
        m_Client->SetClock(m_Clock.Function());
        // The sink and the lister below capture the fixture, so the client must be destroyed
        // before the fixture's members are. TearDown sees to that.
        m_Client->SetMessageSink([this](const MessageIdentifier& message, int value) {
            m_Messages.push_back(Message(message.messageName, value));
        });
        // Reads m_Interfaces at each call, so a test can replace the list after SetUp and before
        // it registers a host.
        m_Client->SetInterfaceLister([this](std::vector<InterfaceAddress>& out) {
            out = m_Interfaces;
            return true;
        });
        m_Client->SetDefaultHost("");
        // The server has to be up before its port is read for the client's address.
        ASSERT_TRUE(m_Server.Start());
        m_Client->SetMasterServerAddress("127.0.0.1", m_Server.Port());
    }
    void TearDown() override
    {
        DestroySingleObject(m_Client);
    }

    // Gives the client a running game server. Tests that only query leave this out, so that the
    // query peer is the one connection the master server sees. A failed ASSERT leaves just this
    // helper, not the test that called it.
    void UseHost()
    {
        ASSERT_TRUE(m_Host.StartServer());
        m_Client->SetNetworkHost(&m_Host);
    }

    // One round of the whole network. The relay goes first, so that datagrams it lets through can
    // be read by the servers in the same round, and the client goes last, after the servers have
    // had their chance to answer. The clock is left alone.
    void PumpOnce()
    {
        if (m_Relay)
            m_Relay->Pump();
        m_Server.Pump();
        // The second server takes part only once a test has started it.
        if (m_Second.Peer().IsActive())
            m_Second.Pump();
        m_Host.Pump(*m_Client);
        m_Client->NetworkUpdate();
    }

    // Pumps with the clock standing still, so this waits for deliveries and not for time-outs or
    // update intervals. A condition that is never true turns it into a fixed number of rounds,
    // which the tests use to show that nothing arrives.
    bool Until(const std::function<bool()>& done, int rounds = 2000)
    {
        return PumpUntil([this] { PumpOnce(); }, done, rounds);
    }

    // Moves the clock in quarter seconds, pumping between, so that keep-alives stay current.
    void Advance(double seconds)
    {
        // A quarter is exact in binary, so the steps add up without rounding: Advance(2.5) makes
        // 10 steps and 50 rounds. A time that is no multiple of 0.25 is rounded up to the next
        // one.
        for (double moved = 0.0; moved < seconds; moved += 0.25)
        {
            m_Clock.now += 0.25;
            for (int i = 0; i < 5; ++i)
            {
                PumpOnce();
                // Real time for the loopback to deliver; the test clock does not notice it.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }

    // Name and value must both match. Messages pile up during a test, so m_Messages has to be
    // cleared before waiting for an event that has already occurred once.
    bool HasMessage(const std::string& name, int value) const
    {
        return std::find(m_Messages.begin(), m_Messages.end(), Message(name, value)) != m_Messages.end();
    }

    // A packet as the master server would send it to the client.
    NetPacket FromMaster(const std::vector<uint8_t>& bytes) const
    {
        NetPacket packet;
        // Taken from the client at the time of the call: after an accepted redirect the packet
        // appears to come from the new server.
        packet.systemAddress = m_Client->GetMasterServerAddress();
        packet.data = bytes;
        return packet;
    }

    // Must stay the first member. Members are initialized in the order of declaration, and the
    // servers and the host below take this clock's function in their initializers.
    TestClock m_Clock;
    TestMasterServer m_Server{m_Clock.Function()};
    TestMasterServer m_Second{m_Clock.Function()};
    TestNetworkHost m_Host{m_Clock.Function()};
    MasterServerInterface* m_Client = nullptr;
    LossyRelay* m_Relay = nullptr; // pumped with the rest when a test puts one between
    std::vector<Message> m_Messages;
    std::vector<InterfaceAddress> m_Interfaces{Interface("lo", "127.0.0.1"), Interface("eth0", "10.1.2.3")};
};

TEST_F(MasterServerTest, RegistrationSendsOneRowAndStoresTheIdentifier)
{
    UseHost();
    LogCapture log;
    m_Client->RegisterHost("truck", "Hill climb", "come in");
    // An identifier of -1 stands for "not registered", so this waits for the server's answer and
    // not just for the row to go out.
    ASSERT_TRUE(Until([this] { return m_Client->GetHostIdentifier() != -1; }));
    ASSERT_EQ(m_Server.m_Updates.size(), 1u);
    const DatabaseUpdateRequest& sent = m_Server.m_Updates[0];
    EXPECT_EQ(sent.table, "truck");
    EXPECT_EQ(sent.mode, kRowAddNew);
    EXPECT_FALSE(sent.hasRowId);
    ASSERT_EQ(sent.cells.size(), 8u);
    // The order matters as much as the names, because the other tests reach cells by position: 1
    // is the game name, 2 the players, 3 the limit, 5 the addresses, 6 the port and 7 the comment.
    const char* names[8] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected",
                            "IP address", "Port", "Comment"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sent.cells[size_t(i)].columnName, names[i]);
    EXPECT_EQ(sent.cells[1].cell.bytes, "Hill climb");
    EXPECT_EQ(sent.cells[5].cell.bytes, IPSlots({"10.1.2.3"})); // loopback left out
    EXPECT_EQ(sent.cells[6].cell.number, m_Host.m_Port);
    EXPECT_EQ(sent.cells[7].cell.bytes, "come in");
    // The first row the test server stores gets 258; the next one gets 259, which the test of the
    // lost connection relies on.
    EXPECT_EQ(m_Client->GetHostIdentifier(), 258);
    EXPECT_TRUE(HasMessage("OnMasterServerEvent", 3));
    EXPECT_EQ(log.CountMatching(kLogTypeLog, "Attempting to connect to master server at 127.0.0.1:"), 1u);
    EXPECT_EQ(log.CountMatching(kLogTypeLog, "Received identifier 258 from master server"), 1u);
    EXPECT_EQ(log.CountMatching(kLogTypeLog, "Sent host registration"), 0u); // only above level 1

    // A second registration within two seconds sends nothing.
    m_Clock.now += 1.0;
    m_Client->RegisterHost("truck", "Hill climb", "come in");
    // Fifty rounds with a condition that never holds, so that a row sent by mistake would have
    // time to arrive before the count is checked.
    Until([] { return false; }, 50);
    EXPECT_EQ(m_Server.m_Updates.size(), 1u);
    EXPECT_EQ(m_Server.m_Tables["truck"].size(), 1u);
}

TEST_F(MasterServerTest, PlayerCountsCountTheHostUnlessDedicated)
{
    struct Case
    {
        bool dedicated;
        // The host has 3 connections and a limit of 8. A dedicated server reports them as they
        // are; otherwise the host is a player too and both grow by one, to 4 and 9.
        double players, limit;
    } cases[] = {{true, 3, 8}, {false, 4, 9}};
    UseHost();
    for (const Case& c : cases)
    {
        m_Client->SetDedicatedServer(c.dedicated);
        // Emptied so that the wait below ends with this case's row and not with the one before.
        m_Server.m_Updates.clear();
        // Moves past the two seconds in which a repeated registration is ignored; without it the
        // second case would send nothing.
        m_Clock.now += 5.0;
        m_Client->RegisterHost("truck", "Game " + std::to_string(c.dedicated), "");
        ASSERT_TRUE(Until([this] { return !m_Server.m_Updates.empty(); }));
        EXPECT_EQ(m_Server.m_Updates[0].cells[2].cell.number, c.players) << c.dedicated;
        EXPECT_EQ(m_Server.m_Updates[0].cells[3].cell.number, c.limit) << c.dedicated;
    }
}

TEST_F(MasterServerTest, RegistrationRefusesWhatCannotBeRegistered)
{
    struct Case
    {
        const char* type;
        const char* name;
        bool server;
        const char* error;
        // The number sent along with OnMasterServerEvent, a different one for each reason.
        int event;
    } cases[] = {
        {"", "Name", true, "Empty game type given during host registration, aborting", 0},
        {"truck", "", true, "Empty game name given during host registration, aborting", 1},
        {"truck", "Name", false, "It's not possible to register a host until it is running.", 2},
    };
    for (const Case& c : cases)
    {
        // The last case takes the host away altogether, which the client has to treat like a
        // server that is not running.
        m_Client->SetNetworkHost(c.server ? &m_Host : nullptr);
        // The first case starts the host and the second finds it running, so it is started just
        // once.
        if (c.server && !m_Host.m_Peer.IsActive())
        {
            ASSERT_TRUE(m_Host.StartServer());
        }
        m_Messages.clear();
        LogCapture log;
        m_Client->RegisterHost(c.type, c.name, "");
        EXPECT_TRUE(log.ExactlyOneError(c.error));
        EXPECT_EQ(m_Messages, std::vector<Message>({Message("OnMasterServerEvent", c.event)}));
    }
    // The refusals must come before any network traffic: after 30 more rounds the master server
    // has not seen even a connection.
    Until([] { return false; }, 30);
    EXPECT_TRUE(m_Server.m_Clients.empty());
}

TEST_F(MasterServerTest, RegistrationLineOnlyAboveLevelOne)
{
    UseHost();
    // The first test expects no such line at the host's default level; at level 2 it appears.
    m_Host.m_DebugLevel = 2;
    m_Host.m_Nat = true;
    LogCapture log;
    m_Client->RegisterHost("truck", "Hill", "note");
    ASSERT_TRUE(Until([this] { return !m_Server.m_Updates.empty(); }));
    // The 4 and 9 are the host's 3 connections and limit of 8, each with the host itself added, as
    // in the row that is sent.
    EXPECT_EQ(log.CountMatching(kLogTypeLog, "Sent host registration to master server, registering a NAT assisted "
                                             "game as\n \"Hill\", 4, 9, not password protected, \"note\""),
              1u);
}

TEST_F(MasterServerTest, OnlyLoopbackGivesNoAddressAndStillSendsTheRow)
{
    UseHost();
    // Two entries that fail for different reasons: the first is the loopback, the second has a
    // usable address but its interface is down.
    m_Interfaces = {Interface("lo", "127.0.0.1"), Interface("down0", "10.0.0.9", false)};
    LogCapture log;
    m_Client->RegisterHost("truck", "Hill", "");
    ASSERT_TRUE(Until([this] { return !m_Server.m_Updates.empty(); }));
    EXPECT_EQ(log.CountMatching(kLogTypeError, "Could not retrieve internal IP address. Host registration failed."), 1u);
    EXPECT_TRUE(m_Server.m_Updates[0].cells[5].cell.bytes.empty());
}

TEST_F(MasterServerTest, UpdatesFollowTheUpdateRateOnlyForRealNames)
{
    UseHost();
    m_Client->SetUpdateRate(2.0f);
    m_Client->RegisterHost("truck", "Hill", "");
    ASSERT_TRUE(Until([this] { return m_Client->GetHostIdentifier() != -1; }));
    // A changed player count is what makes an update due. The row then shows 6, the five
    // connections and the host.
    m_Host.m_Connections = 5;
    Advance(2.5);
    // Sent once the clock passed the rate; its arrival is waited for.
    ASSERT_TRUE(Until([this] { return m_Server.m_Updates.size() >= 2; }));
    // The 2.5 seconds pass the two-second rate once, so there is exactly one update after the
    // registration.
    ASSERT_EQ(m_Server.m_Updates.size(), 2u);
    // An update names the row to change, where a registration has no row identifier and adds a new
    // one.
    EXPECT_TRUE(m_Server.m_Updates[1].hasRowId);
    EXPECT_EQ(m_Server.m_Updates[1].rowId, 258u);
    EXPECT_EQ(m_Server.m_Updates[1].cells[2].cell.number, 6);
    // Nothing changed: nothing is sent.
    Advance(2.5);
    EXPECT_EQ(m_Server.m_Updates.size(), 2u);

    // A one-character name is registered but never updated by itself.
    m_Client->NetworkOnApplicationQuit();
    m_Client->SetMasterServerAddress("127.0.0.1", m_Server.Port());
    m_Client->SetUpdateRate(2.0f);
    m_Clock.now += 5.0;
    m_Client->RegisterHost("truck", "H", "");
    ASSERT_TRUE(Until([this] { return m_Server.m_Updates.size() == 3; }));
    // The third row the server got is this registration: no update of the unchanged host came
    // before it.
    EXPECT_EQ(m_Server.m_Updates[2].cells[1].cell.bytes, "H");
    // The same kind of change, over more than one interval, brought an update for "Hill" above;
    // for a name of one character it must not.
    m_Host.m_Connections = 7;
    Advance(3.0);
    EXPECT_EQ(m_Server.m_Updates.size(), 3u);
}

TEST_F(MasterServerTest, QueryStoresTheHostsAndRedirectsToASecondServer)
{
    m_Server.AddHost("truck", HostCells("First", 1, 4, {"10.0.0.1", "10.0.0.2"}, 7000, "a"));
    m_Server.AddHost("truck", HostCells("Second", 2, 4, {"10.0.0.3"}, 7001));
    m_Server.AddHost("truck", HostCells("Third", 0, 2, {"10.0.0.4"}, 7002, "c"));
    LogCapture log;
    m_Client->QueryHostList("truck");
    ASSERT_TRUE(Until([this] { return HasMessage("OnMasterServerEvent", 4); }));
    const std::vector<HostData>& hosts = m_Client->GetHostList();
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].gameName, "First");
    EXPECT_EQ(hosts[0].gameType, "truck");
    EXPECT_EQ(hosts[0].IP, std::vector<std::string>({"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(hosts[0].port, 7000);
    EXPECT_EQ(hosts[0].playerLimit, 4);
    EXPECT_EQ(hosts[0].comment, "a");
    // The guid shows the row identifier, here that of the first row added.
    EXPECT_EQ(hosts[0].guid, "host-258");
    EXPECT_EQ(hosts[1].connectedPlayers, 2);
    EXPECT_EQ(hosts[2].gameName, "Third");
    // An empty text matches any error, so this says that none was logged.
    EXPECT_EQ(log.CountMatching(kLogTypeError, ""), 0u);

    // The configured server redirects the queries to a second one, which answers instead.
    ASSERT_TRUE(m_Second.Start());
    m_Second.AddHost("truck", HostCells("Elsewhere", 1, 2, {"10.9.9.9"}, 7100));
    // The test has no game server, so the first client known to the master server is the client's
    // query peer.
    const SystemAddress client = m_Server.m_Clients.at(0);
    BitStream redirect;
    // The packet is the identifier 201 followed by two addresses. The first is the server to go
    // to, as the check of the client's address below shows.
    redirect.WriteU8(201);
    redirect.WriteAddress(m_Second.Address());
    redirect.WriteAddress(Loopback(50000));
    // The event of the first query is still in the list and would end the wait below at once.
    m_Messages.clear();
    m_Server.Send(std::vector<uint8_t>(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed()),
                  client);
    // The test makes no second query call: the client itself asks the new server for the same game
    // type, which is why that server counts one query.
    ASSERT_TRUE(Until([this] { return HasMessage("OnMasterServerEvent", 4); }));
    EXPECT_EQ(m_Client->GetMasterServerAddress(), m_Second.Address());
    ASSERT_EQ(m_Client->GetHostList().size(), 1u);
    EXPECT_EQ(m_Client->GetHostList()[0].gameName, "Elsewhere");
    EXPECT_EQ(m_Second.m_Queries, 1);

    // The second server is not the configured one: its redirect is refused.
    LogCapture refused;
    BitStream again;
    again.WriteU8(201);
    again.WriteAddress(m_Server.Address());
    again.WriteAddress(Loopback(50000));
    // Handed in directly. FromMaster now uses the second server's address, so the packet is
    // refused for what it asks and not for an unknown sender.
    m_Client->ProcessPacket(FromMaster(std::vector<uint8_t>(again.GetData(), again.GetData() + again.GetNumberOfBytesUsed())));
    EXPECT_TRUE(refused.ExactlyOneError("Refused a master server redirect from 127.0.0.1:"));
    EXPECT_EQ(m_Client->GetMasterServerAddress(), m_Second.Address());
}

// The client and the host's peer reach the master server through a relay that drops 30 %,
// repeats 5 % and holds back 10 % of the datagrams: the registration, each host update and a
// host list many datagrams long arrive complete and once.
TEST_F(MasterServerTest, RegistrationUpdatesAndHostListsSurviveALossyNetwork)
{
    LossyRelay relay(m_Server.Port(), 120);
    m_Relay = &relay;
    // From here on both the registration and the query pass through the relay, while the server
    // still listens on its own port.
    m_Client->SetMasterServerAddress("127.0.0.1", relay.Port());
    // The clock moves with every round, so that lost frames and handshakes are sent again.
    auto lossyUntil = [this](const std::function<bool()>& done) {
        return PumpUntil(
            [this] {
                // With 0.05 seconds a round, 20000 rounds cover up to 1000 seconds on the clock.
                // The fixture's Until would keep the clock still, and no resend would ever fall
                // due.
                m_Clock.now += 0.05;
                PumpOnce();
            },
            done, 20000);
    };
    // A hundred rounds are five seconds on the clock, enough for late repeats to show up before
    // exact counts are checked.
    auto settle = [this] {
        for (int i = 0; i < 100; ++i)
        {
            m_Clock.now += 0.05;
            PumpOnce();
        }
    };

    UseHost();
    m_Client->SetUpdateRate(1.0f);
    m_Client->RegisterHost("truck", "Hill", "over the top");
    ASSERT_TRUE(lossyUntil([this] { return m_Client->GetHostIdentifier() != -1; }));
    EXPECT_EQ(m_Client->GetHostIdentifier(), 258);
    // The host starts with 3 connections, so 2, 3 and 4 each differ from the count sent before and
    // each calls for an update.
    for (int players : {2, 3, 4})
    {
        m_Host.m_Connections = players;
        const size_t before = m_Server.m_Updates.size();
        // Each update is awaited before the next change; otherwise two changes could end up in a
        // single row.
        ASSERT_TRUE(lossyUntil([&] { return m_Server.m_Updates.size() > before; })) << players;
    }
    settle();
    // One registration and three updates: a datagram the relay repeated must not become a second
    // row.
    ASSERT_EQ(m_Server.m_Updates.size(), 4u);
    EXPECT_FALSE(m_Server.m_Updates[0].hasRowId);
    EXPECT_EQ(m_Server.m_Updates[0].cells[7].cell.bytes, "over the top");
    for (size_t i = 1; i < 4; ++i)
    {
        EXPECT_TRUE(m_Server.m_Updates[i].hasRowId);
        EXPECT_EQ(m_Server.m_Updates[i].rowId, 258u);
        // Update i was sent with i + 1 connections, and the host adds one: the first update, with
        // 2 connections, shows 3.
        EXPECT_EQ(m_Server.m_Updates[i].cells[2].cell.number, double(i + 2)) << "the host counts itself";
    }
    EXPECT_EQ(std::count(m_Messages.begin(), m_Messages.end(), Message("OnMasterServerEvent", 3)), 1);

    // Forty hosts with long comments: a reply of many datagrams.
    for (int i = 0; i < 40; ++i)
        m_Server.AddHost("lorry", HostCells("Host " + std::to_string(i), i % 5, 8, {"10.0.0." + std::to_string(i + 1)},
                                            7000 + i, std::string(200, char('a' + i % 26))));
    m_Client->QueryHostList("lorry");
    ASSERT_TRUE(lossyUntil([this] { return HasMessage("OnMasterServerEvent", 4); }));
    settle();
    const std::vector<HostData>& hosts = m_Client->GetHostList();
    ASSERT_EQ(hosts.size(), 40u);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(hosts[size_t(i)].gameName, "Host " + std::to_string(i));
        EXPECT_EQ(hosts[size_t(i)].IP, std::vector<std::string>({"10.0.0." + std::to_string(i + 1)}));
        EXPECT_EQ(hosts[size_t(i)].port, 7000 + i);
        EXPECT_EQ(hosts[size_t(i)].comment, std::string(200, char('a' + i % 26)));
    }
    EXPECT_EQ(m_Server.m_Queries, 1);
    EXPECT_EQ(std::count(m_Messages.begin(), m_Messages.end(), Message("OnMasterServerEvent", 4)), 1);
    // Without these three checks the test could pass over a network that happened to lose, repeat
    // and reorder nothing.
    EXPECT_GT(relay.GetCounts().dropped, 0);
    EXPECT_GT(relay.GetCounts().duplicated, 0);
    EXPECT_GT(relay.GetCounts().reordered, 0);
    // The relay is local to this test, and the fixture does not own it.
    m_Relay = nullptr;
}

TEST_F(MasterServerTest, TruncatedReplyAndSilentServerEachLogOneError)
{
    m_Server.AddHost("truck", HostCells("First", 1, 4, {"10.0.0.1"}, 7000));
    m_Server.m_TruncateNextReply = true;
    {
        LogCapture log;
        m_Client->QueryHostList("truck");
        // The event comes even though the reply cannot be decoded; the list is then empty and the
        // error is the sign of what went wrong.
        ASSERT_TRUE(Until([this] { return HasMessage("OnMasterServerEvent", 4); }));
        EXPECT_TRUE(log.ExactlyOneError("Received malformed data in the host list from the master server\n"));
        EXPECT_TRUE(m_Client->GetHostList().empty());
    }
    // A server that stops answering is lost after the kit's time-out.
    m_Server.GoSilent();
    m_Messages.clear();
    LogCapture log;
    // Eleven seconds are longer than the time-out of the connection but shorter than the idle time
    // after which the client closes the query peer itself, so the loss is what gets reported.
    Advance(11.0);
    EXPECT_TRUE(log.ExactlyOneError("Connection with master server lost"));
    EXPECT_EQ(m_Messages, std::vector<Message>({Message("OnDisconnectedFromMasterServer", 20)}));
}

TEST_F(MasterServerTest, UnknownGameTypeAndIdleQueryPeer)
{
    LogCapture log;
    m_Client->QueryHostList("nothing");
    ASSERT_TRUE(Until([&log] { return log.CountMatching(kLogTypeError, "Unkown game type") == 1; }));
    EXPECT_TRUE(m_Client->GetQueryPeer().IsActive());
    // The two steps enclose the idle limit: the query peer is still open after 19.5 seconds and
    // closed after 20.5.
    Advance(19.5);
    EXPECT_TRUE(m_Client->GetQueryPeer().IsActive());
    Advance(1.0);
    EXPECT_FALSE(m_Client->GetQueryPeer().IsActive());
}

TEST_F(MasterServerTest, AQueryWhoseConnectionFailedDoesNotBlockTheNext)
{
    ASSERT_TRUE(m_Second.Start());
    // The port exists but nobody answers, so the attempts run out instead of being turned down.
    m_Second.GoSilent();
    m_Client->SetMasterServerAddress("127.0.0.1", m_Second.Port());
    LogCapture log;
    m_Client->QueryHostList("truck");
    // Long enough for the client to use up its connection attempts and give up.
    Advance(6.5);
    EXPECT_EQ(m_Messages, std::vector<Message>({Message("OnFailedToConnectToMasterServer", 15)}));
    EXPECT_EQ(log.CountMatching(kLogTypeError, "Failed to connect to master server at 127.0.0.1:"), 1u);
    // The next query is not ignored as if the failed one were still pending.
    m_Server.AddHost("truck", HostCells("First", 1, 4, {"10.0.0.1"}, 7000));
    m_Client->SetMasterServerAddress("127.0.0.1", m_Server.Port());
    m_Client->QueryHostList("truck");
    ASSERT_TRUE(Until([this] { return HasMessage("OnMasterServerEvent", 4); }));
    EXPECT_EQ(m_Server.m_Queries, 1);
}

TEST_F(MasterServerTest, LostConnectionOfAServerResendsItsRow)
{
    UseHost();
    m_Client->RegisterHost("truck", "Hill", "");
    ASSERT_TRUE(Until([this] { return m_Client->GetHostIdentifier() != -1; }));
    ASSERT_EQ(m_Server.m_Updates.size(), 1u);
    // The master server forgets the host; the host's peer finds the connection lost.
    m_Server.Peer().CloseConnection(m_Server.m_Clients.at(0), false);
    m_Messages.clear();
    LogCapture log;
    Advance(11.0);
    // Both conditions are needed, because the new row reaches the server before its identifier
    // gets back to the client.
    ASSERT_TRUE(Until([this] { return m_Server.m_Updates.size() == 2 && m_Client->GetHostIdentifier() == 259; }));
    // The host connects again and registers anew; scripts hear only of the new identifier.
    EXPECT_EQ(log.CountMatching(kLogTypeLog, "Lost connection to master server, reconnecting and resending host info"), 1u);
    EXPECT_EQ(m_Server.m_Updates[1].cells[1].cell.bytes, "Hill");
    EXPECT_EQ(m_Messages, std::vector<Message>({Message("OnMasterServerEvent", 3)}));
}

TEST_F(MasterServerTest, NoMasterServerHostSendsNothing)
{
    UseHost();
    m_Client->NetworkOnApplicationQuit(); // address back to "not set", the settings' empty host
    LogCapture log;
    m_Client->QueryHostList("truck");
    m_Client->RegisterHost("truck", "Hill", "");
    const std::string text = "Cannot resolve master server address, you must be connected to the internet before "
                             "using it or set the address to something accessible to you.";
    EXPECT_EQ(log.CountMatching(kLogTypeError, text), 2u);
    // One error for each call and nothing else, so not even a connection attempt was logged.
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_FALSE(m_Client->GetQueryPeer().IsActive());
    Until([] { return false; }, 30);
    EXPECT_TRUE(m_Server.m_Clients.empty());
    EXPECT_TRUE(m_Messages.empty());
}

TEST_F(MasterServerTest, ResetRestoresTheStartingState)
{
    UseHost();
    m_Client->SetUpdateRate(3.0f);
    m_Client->SetDedicatedServer(true);
    m_Client->RegisterHost("truck", "Hill", "");
    ASSERT_TRUE(Until([this] { return m_Client->GetHostIdentifier() != -1; }));
    m_Client->NetworkOnApplicationQuit();
    // These are the values a newly made manager has as well, which the last test in this file
    // checks.
    EXPECT_EQ(m_Client->GetMasterServerAddress().port, 23466);
    EXPECT_EQ(m_Client->GetMasterServerAddress().binaryAddress, 0u);
    EXPECT_EQ(m_Client->GetUpdateRate(), 10.0f);
    EXPECT_EQ(m_Client->GetHostIdentifier(), -1);
    EXPECT_FALSE(m_Client->IsRegistered());
    EXPECT_FALSE(m_Client->GetDedicatedServer());
    EXPECT_FALSE(m_Client->GetQueryPeer().IsActive());
}

// Every packet the client answers, straight into ProcessPacket.
TEST_F(MasterServerTest, PacketTable)
{
    struct Case
    {
        // The first byte is the identifier. After 200 comes the row identifier, high byte first:
        // 0, 0, 1, 2 is 1 * 256 + 2 = 258. After 202 comes a four-byte length and then the text: 5
        // fits "hello", 9 is refused as only two bytes follow, and 0xFFFFFFFF has to be refused
        // without the length check overflowing.
        std::vector<uint8_t> bytes;
        // The reason why 20 is listed twice: without a running server the loss is an error with a
        // message to scripts, with one it is a plain log line and the client connects again.
        bool server;
        int severity; // -1: nothing logged
        const char* text;
        // Null means that scripts must hear nothing at all.
        const char* message;
        int value;
    } cases[] = {
        {{15}, false, kLogTypeError, "Failed to connect to master server at 127.0.0.1:", "OnFailedToConnectToMasterServer", 15},
        {{16}, false, kLogTypeError, "Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.", "OnFailedToConnectToMasterServer", 16},
        {{19}, false, kLogTypeLog, "Disconnected from master server", "OnDisconnectedFromMasterServer", 19},
        {{20}, false, kLogTypeError, "Connection with master server lost", "OnDisconnectedFromMasterServer", 20},
        {{22}, false, kLogTypeError, "Temporarily banned from the master server", "OnFailedToConnectToMasterServer", 22},
        {{79}, false, kLogTypeError, "Unkown game type", nullptr, 0},
        {{80}, false, kLogTypeError, "Incorrect master server password", nullptr, 0},
        {{200, 0, 0, 1, 2}, false, kLogTypeLog, "Received identifier 258 from master server", "OnMasterServerEvent", 3},
        {{202, 0, 0, 0, 5, 'h', 'e', 'l', 'l', 'o'}, false, kLogTypeLog, "Message from master server: hello", nullptr, 0},
        {{202, 0, 0, 0, 9, 'h', 'i'}, false, kLogTypeError, "Message from master server claims 9 bytes but its packet holds 2", nullptr, 0},
        {{202, 0xFF, 0xFF, 0xFF, 0xFF}, false, kLogTypeError, "Message from master server claims 4294967295 bytes", nullptr, 0},
        {{199, 1}, false, kLogTypeError, "Unknown message from master server (127.0.0.1:", nullptr, 0},
        {{20}, true, kLogTypeLog, "Lost connection to master server, reconnecting and resending host info", nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A network manager at log level 1; running a server only where the case says so.
        TestNetworkHost host(m_Clock.Function());
        if (c.server)
        {
            ASSERT_TRUE(host.StartServer());
        }
        m_Client->SetNetworkHost(&host);
        m_Messages.clear();
        LogCapture log;
        // True means the packet came from the master server and was dealt with, which includes
        // errors and the unknown identifier 199.
        EXPECT_TRUE(m_Client->ProcessPacket(FromMaster(c.bytes)));
        EXPECT_EQ(log.CountMatching(c.severity, c.text), 1u);
        if (c.message)
            EXPECT_EQ(m_Messages, std::vector<Message>({Message(c.message, c.value)}));
        else
            EXPECT_TRUE(m_Messages.empty());
        // The host lives for one round of the loop, so the client has to let go of it first.
        m_Client->SetNetworkHost(nullptr);
    }
    // Nothing counts from another sender.
    NetPacket stranger = FromMaster({200, 0, 0, 0, 7});
    // The cast lets 65535 wrap to 0, which is still another port. The address stays the same, so
    // the port alone makes the sender a stranger.
    stranger.systemAddress.port = uint16_t(stranger.systemAddress.port + 1);
    LogCapture log;
    EXPECT_FALSE(m_Client->ProcessPacket(stranger));
    EXPECT_TRUE(log.NothingLogged());
}

TEST_F(MasterServerTest, RedirectsToUnusableAddressesAreRefused)
{
    const SystemAddress good = Loopback(41000);
    // Each target is unusable in one way: the first has a good address without a port, the other
    // three a good port with an address no single server can have.
    SystemAddress portZero = Loopback(0), any, broadcast = Loopback(41000), multicast = Loopback(41000);
    any.port = 41000;
    broadcast.SetBinaryAddress("255.255.255.255");
    multicast.SetBinaryAddress("239.1.2.3");
    for (const SystemAddress& target : {portZero, any, broadcast, multicast})
    {
        BitStream redirect;
        redirect.WriteU8(201);
        redirect.WriteAddress(target);
        // The second address is a usable one, so the refusal can only be due to the first.
        redirect.WriteAddress(good);
        LogCapture log;
        m_Client->ProcessPacket(
            FromMaster(std::vector<uint8_t>(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed())));
        EXPECT_TRUE(log.ExactlyOneError("Refused a master server redirect to")) << target.ToString();
        EXPECT_EQ(m_Client->GetMasterServerAddress(), m_Server.Address());
    }
}

// Host rows are outside input.
TEST(MasterServerHostList, RowsAreCheckedCellByCell)
{
    // An address cell is made of slots of 16 bytes, each a text ended by a zero byte. This one
    // fills its slot and has no end.
    std::string noNul(16, '1');
    std::string notDotted = IPSlots({"not-an-address"});
    std::string longName(300, 'n');
    DatabaseTable table;
    table.columns = HostTableColumns();
    // Texts that are too long do not spoil the row: the name of 300 and the comment of 400
    // characters are both cut to 256.
    table.rows.push_back(HostRow(1, HostCells(longName, 1, 2, {"10.0.0.1"}, 7000, std::string(400, 'c'))));
    std::vector<DatabaseCell> bad = HostCells("Bad slots", 1, 2, {}, 7001);
    bad[5] = BinaryCell(noNul + notDotted + IPSlots({"10.0.0.5"}));
    table.rows.push_back(HostRow(2, bad));
    std::vector<DatabaseCell> twenty = HostCells("Twenty", 1, 2, {}, 7002);
    // 8 characters and 12 zero bytes make 20, which is no multiple of 16. The whole address cell
    // is then ignored with an error, but the host stays in the list.
    twenty[5] = BinaryCell(std::string("10.0.0.1") + std::string(12, '\0'));
    table.rows.push_back(HostRow(3, twenty));
    std::vector<DatabaseCell> nameless = HostCells("", 1, 2, {"10.0.0.1"}, 7003);
    // A row without a name is malformed and dropped, unlike the rows with bad addresses.
    nameless[1].isEmpty = true;
    table.rows.push_back(HostRow(4, nameless));
    std::vector<DatabaseCell> ended = HostCells("Ends", 1, 2, {"10.0.0.1"}, 7004);
    ended[5] = BinaryCell(IPSlots({"10.0.0.1"}) + std::string(16, '\0') + IPSlots({"10.0.0.2"}));
    table.rows.push_back(HostRow(5, ended));

    BitStream stream;
    EncodeTable(table, stream);
    LogCapture log;
    std::vector<HostData> hosts;
    // True because the table itself could be read; malformed rows are left out and logged without
    // making the call fail.
    ASSERT_TRUE(MasterServerInterface::DecodeHostList(stream, "truck", 0, hosts));
    // Five rows less the nameless one, so hosts[3] is the fifth row, "Ends".
    ASSERT_EQ(hosts.size(), 4u);
    EXPECT_EQ(hosts[0].gameName, std::string(256, 'n'));
    EXPECT_EQ(hosts[0].comment, std::string(256, 'c'));
    EXPECT_EQ(hosts[1].IP, std::vector<std::string>({"10.0.0.5"}));
    EXPECT_TRUE(hosts[2].IP.empty());
    EXPECT_EQ(hosts[3].IP, std::vector<std::string>({"10.0.0.1"}));
    EXPECT_EQ(log.CountMatching(kLogTypeError, "Malformed data inside IP information packet. Size was 20.000000"), 1u);
    EXPECT_EQ(log.CountMatching(kLogTypeError, "Received malformed data in the host list from the master server\n"), 1u);
    EXPECT_EQ(log.Count(), 2u);

    // A table of other columns than the master server's: each row is malformed.
    DatabaseTable other;
    other.columns = {{"Name", kDatabaseText}};
    other.rows = {DatabaseRow{1, {TextCell("x")}}, DatabaseRow{2, {TextCell("y")}}};
    BitStream otherStream;
    EncodeTable(other, otherStream);
    LogCapture otherLog;
    hosts.clear();
    ASSERT_TRUE(MasterServerInterface::DecodeHostList(otherStream, "truck", 0, hosts));
    EXPECT_TRUE(hosts.empty());
    EXPECT_EQ(otherLog.CountMatching(kLogTypeError, "Received malformed data in the host list"), 2u);
}

// Numbers no int holds (a sender's NaN, infinities, values beyond the int range) make the row
// malformed instead of being converted: that conversion is undefined.
TEST(MasterServerHostList, NumbersNoIntHoldsMakeTheRowMalformed)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        size_t cell; // among the eight a host sends
        double value;
    } cases[] = {{0, nan}, {2, infinity}, {3, -infinity}, {6, 4294967296.0}, {6, -3e9}, {2, nan}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cell);
        DatabaseTable table;
        table.columns = HostTableColumns();
        std::vector<DatabaseCell> cells = HostCells("Odd", 1, 2, {"10.0.0.1"}, 7000);
        cells[c.cell].number = c.value;
        table.rows.push_back(HostRow(1, cells));
        // A sound row behind the odd one, to show that decoding goes on after a malformed row.
        table.rows.push_back(HostRow(2, HostCells("Fine", 3, 4, {"10.0.0.2"}, 7001)));
        BitStream stream;
        EncodeTable(table, stream);
        LogCapture log;
        std::vector<HostData> hosts;
        ASSERT_TRUE(MasterServerInterface::DecodeHostList(stream, "truck", 0, hosts));
        ASSERT_EQ(hosts.size(), 1u);
        EXPECT_EQ(hosts[0].gameName, "Fine");
        EXPECT_EQ(hosts[0].port, 7001);
        EXPECT_EQ(log.CountMatching(kLogTypeError, "Received malformed data in the host list"), 1u);
    }
    // The largest and smallest ints still read.
    DatabaseTable table;
    table.columns = HostTableColumns();
    std::vector<DatabaseCell> cells = HostCells("Edge", 1, 2, {"10.0.0.1"}, 7000);
    // A double holds 2147483647 and -2147483648 exactly, so the range check has to include both
    // ends.
    cells[2].number = 2147483647.0;
    cells[3].number = -2147483648.0;
    table.rows.push_back(HostRow(1, cells));
    BitStream stream;
    EncodeTable(table, stream);
    std::vector<HostData> hosts;
    ASSERT_TRUE(MasterServerInterface::DecodeHostList(stream, "truck", 0, hosts));
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].connectedPlayers, 2147483647);
    EXPECT_EQ(hosts[0].playerLimit, -2147483648);
}

TEST(MasterServerSettings, TheHostComesFromTheServicesFile)
{
    EXPECT_EQ(ParseMasterServerSettings(R"({"masterServer": {"host": "lobby.example"}})", "s").host, "lobby.example");
    // A missing section is normal and gives an empty host; the log is captured from the next line
    // on, where a value of the wrong type must bring an error.
    EXPECT_EQ(ParseMasterServerSettings(R"({"web": {}})", "s").host, "");
    LogCapture log;
    EXPECT_EQ(ParseMasterServerSettings(R"({"masterServer": {"host": 5}})", "s").host, "");
    EXPECT_TRUE(log.ExactlyOneError("\"masterServer\".host must be a text"));
    // A file that does not exist gives an empty host as well. It is read after the log check, so
    // this test does not say whether that is logged.
    EXPECT_EQ(ReadMasterServerSettings("/nonexistent/services.json").host, "");
}
} // namespace

namespace
{
// The manager as the player makes it for slot 15: no hooks, the settings file of the player's
// home. With no master-server host there, no operation sends anything.
TEST(MasterServerInPlayer, TheClassListMakesTheRealManagerAndItSendsNothingWithoutAHost)
{
    // Has to exist before the manager is produced, as the manager takes its settings from the home
    // directory.
    TemporaryHome home;
    {
        // The inner block closes the stream, so the file is complete on disk before it is read.
        std::ofstream settings(home.Path() + "/services.json");
        settings << R"({"web": {"connectTimeout": 5}})";
    }
    Object* produced = Object::Produce(155, 0, kMemBaseObject, kCreateObjectDefault);
    // A checked cast: it gives null if the class list made some other type for this number.
    MasterServerInterface* manager = dynamic_cast<MasterServerInterface*>(produced);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetMasterServerAddress().port, 23466);
    EXPECT_EQ(manager->GetUpdateRate(), 10.0f);
    EXPECT_EQ(manager->GetHostIdentifier(), -1);
    LogCapture log;
    manager->NetworkUpdate();
    EXPECT_TRUE(log.NothingLogged());
    manager->QueryHostList("truck");
    EXPECT_TRUE(log.ExactlyOneError("Cannot resolve master server address"));
    EXPECT_FALSE(manager->GetQueryPeer().IsActive());
    // The refused query must leave nothing pending: another update neither tries again nor logs a
    // second line.
    manager->NetworkUpdate();
    EXPECT_EQ(log.Count(), 1u);
    DestroySingleObject(produced);
}
} // namespace
