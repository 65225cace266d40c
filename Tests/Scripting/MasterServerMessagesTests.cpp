// The master-server client's engine messages reaching a script: a host registers with a test
// master server, updates its row, queries, is redirected to a second server, then meets a
// truncated reply, a message whose length passes its packet and a server that stops answering.
// The script logs each message it receives; the order is the client's.
#include "Tests/Network/NetworkTestSupport.h"
#include "Tests/Scripting/ScriptSceneFixture.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
class MasterServerMessages : public ScriptSceneFixture
{
protected:
    void SetUp() override
    {
        ScriptSceneFixture::SetUp();
        m_Probe = &NewGameObject("probe");
        AddScript(*m_Probe, "MasterServerProbe");
        Frame();
        Events();
        m_Client = static_cast<MasterServerInterface*>(
            Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Client->SetClock(m_Clock.Function());
        m_Client->SetDefaultHost("");
        m_Client->SetInterfaceLister([](std::vector<InterfaceAddress>& out) {
            InterfaceAddress wired;
            wired.name = "eth0";
            wired.up = wired.hasIPv4 = true;
            wired.binaryAddress = Loopback(0).binaryAddress + (5u << 24); // 127.0.0.6
            out.push_back(wired);
            return true;
        });
        ASSERT_TRUE(m_Server.Start());
        ASSERT_TRUE(m_Second.Start());
        ASSERT_TRUE(m_Host.StartServer());
        m_Client->SetNetworkHost(&m_Host);
        m_Client->SetMasterServerAddress("127.0.0.1", m_Server.Port());
    }
    void TearDown() override
    {
        DestroySingleObject(m_Client);
        ScriptSceneFixture::TearDown();
    }

    void PumpOnce()
    {
        m_Server.Pump();
        m_Second.Pump();
        m_Host.Pump(*m_Client);
        m_Client->NetworkUpdate();
    }
    bool Until(const std::function<bool()>& done)
    {
        return PumpUntil([this] { PumpOnce(); }, done, 2000);
    }
    void Advance(double seconds)
    {
        for (double moved = 0.0; moved < seconds; moved += 0.25)
        {
            m_Clock.now += 0.25;
            for (int i = 0; i < 5; ++i)
            {
                PumpOnce();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    // Events the script logged so far, gathered across calls.
    std::string Seen()
    {
        const std::string events = Events();
        if (!events.empty())
            m_Seen += (m_Seen.empty() ? "" : ",") + events;
        return m_Seen;
    }

    TestClock m_Clock;
    TestMasterServer m_Server{m_Clock.Function()};
    TestMasterServer m_Second{m_Clock.Function()};
    TestNetworkHost m_Host{m_Clock.Function()};
    MasterServerInterface* m_Client = nullptr;
    GameObject* m_Probe = nullptr;
    std::string m_Seen;
};
} // namespace

TEST_F(MasterServerMessages, AScriptHearsEachOutcomeInOrder)
{
    m_Client->SetUpdateRate(2.0f);
    m_Client->RegisterHost("truck", "Hill climb", "come in");
    ASSERT_TRUE(Until([this] { return Seen() == "event 3"; })) << Seen();
    EXPECT_EQ(m_Client->GetHostIdentifier(), 258);

    // An update once the update rate has passed.
    m_Host.m_Connections = 5;
    Advance(2.5);
    // Sent once the clock passed the rate; its arrival is waited for.
    ASSERT_TRUE(Until([this] { return m_Server.m_Updates.size() >= 2; }));
    ASSERT_EQ(m_Server.m_Updates.size(), 2u);
    EXPECT_EQ(m_Server.m_Updates[1].rowId, 258u);

    // A query answered with three hosts: this one and two more.
    m_Server.AddHost("truck", HostCells("Second", 1, 4, {"10.0.0.3"}, 7001));
    m_Server.AddHost("truck", HostCells("Third", 2, 4, {"10.0.0.4"}, 7002));
    m_Client->QueryHostList("truck");
    ASSERT_TRUE(Until([this] { return Seen() == "event 3,event 4"; })) << Seen();
    ASSERT_EQ(m_Client->GetHostList().size(), 3u);
    EXPECT_EQ(m_Client->GetHostList()[0].gameName, "Hill climb");

    // The configured server moves this server's host updates to the second server.
    BitStream redirect;
    redirect.WriteU8(201);
    redirect.WriteAddress(m_Second.Address());
    redirect.WriteAddress(Loopback(50000));
    m_Server.Send(std::vector<uint8_t>(redirect.GetData(), redirect.GetData() + redirect.GetNumberOfBytesUsed()),
                  m_Server.m_Clients.at(0));
    ASSERT_TRUE(Until([this] { return Seen() == "event 3,event 4,event 3"; })) << Seen();
    EXPECT_EQ(m_Second.m_Tables["truck"].size(), 1u);
    EXPECT_EQ(m_Host.m_Facilitator, Loopback(50000));
    const SystemAddress hostPeer = m_Second.m_Clients.at(0);

    // A truncated host list: one error, and the reply's own event.
    {
        LogCapture log;
        DatabaseTable table;
        table.columns = HostTableColumns();
        table.rows = m_Second.m_Tables["truck"];
        BitStream reply;
        reply.WriteU8(kNetDatabaseQueryReply);
        EncodeTable(table, reply);
        m_Second.Send(std::vector<uint8_t>(reply.GetData(), reply.GetData() + reply.GetNumberOfBytesUsed() - 7), hostPeer);
        ASSERT_TRUE(Until([this] { return Seen() == "event 3,event 4,event 3,event 4"; })) << Seen();
        EXPECT_EQ(log.CountMatching(kLogTypeError, ""), 1u);
        EXPECT_EQ(log.CountMatching(kLogTypeError, "Received malformed data in the host list from the master server"), 1u);
    }
    // A message whose length passes its packet: one error, nothing for scripts.
    {
        LogCapture log;
        m_Second.Send({202, 0, 0, 0, 40, 'h', 'i'}, hostPeer);
        ASSERT_TRUE(Until([&log] { return log.Count() > 0; }));
        EXPECT_TRUE(log.ExactlyOneError("Message from master server claims 40 bytes but its packet holds 2"));
    }
    // The second server stops answering: the host loses it, tries again twelve times, and fails.
    {
        LogCapture log;
        m_Second.GoSilent();
        Advance(18.0);
        EXPECT_EQ(Seen(), "event 3,event 4,event 3,event 4,failed 15");
        EXPECT_EQ(log.CountMatching(kLogTypeError, ""), 1u);
        EXPECT_EQ(log.CountMatching(kLogTypeError, "Failed to connect to master server at 127.0.0.1:"), 1u);
    }
}
