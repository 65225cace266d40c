// Test helpers for the network kit: a clock the test moves, an in-process master server on
// 127.0.0.1, a network-manager stand-in running a server, and a bounded pump.
#pragma once

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/Network/MasterServerInterface.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Lets one test thread play every side of a master-server exchange over loopback. The cell and row
// builders lay out table data by position, and TestMasterServer stores rows in that layout and
// encodes them into its replies. Packets are handled only while a Pump runs: the server's answers
// requests from its tables, and TestNetworkHost's passes what its peer receives to the client.
// PumpUntil repeats such pumping until a condition holds. Both peers must be started before their
// ports are read, and TestClock's time changes only when a test writes it.
struct TestClock
{
    double now = 1000.0;
    NetPeer::Clock Function()
    {
        // The function reads this very object, so the clock must outlive each peer that holds it.
        // A copied TestClock has its own time, which this function does not see.
        return [this] { return now; };
    }
};

inline SystemAddress Loopback(uint16_t port)
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

inline DatabaseCell TextCell(const std::string& text)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseText;
    cell.bytes = text;
    return cell;
}

inline DatabaseCell NumberCell(double value)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseNumeric;
    cell.number = value;
    return cell;
}

inline DatabaseCell BinaryCell(const std::string& bytes)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseBinary;
    cell.bytes = bytes;
    return cell;
}

// The IP cell of a row: each address in its own 16-byte slot.
inline std::string IPSlots(const std::vector<std::string>& addresses)
{
    std::string bytes;
    for (const std::string& address : addresses)
    {
        std::string slot = address.substr(0, 15);
        slot.resize(16, '\0');
        bytes += slot;
    }
    return bytes;
}

// The columns of the master server's host tables: four of its own, the eight a host sends, and a
// key text.
inline std::vector<DatabaseColumn> HostTableColumns()
{
    // The order is a contract with HostRow, which fills cells by position: 4 + 8 + 1 = 13 columns.
    return {{"Row id", kDatabaseNumeric},     {"Last update", kDatabaseNumeric},
            {"System address", kDatabaseText}, {"Owner", kDatabaseNumeric},
            {"NAT", kDatabaseNumeric},        {"Game name", kDatabaseText},
            {"Connected players", kDatabaseNumeric}, {"Player limit", kDatabaseNumeric},
            {"Password protected", kDatabaseNumeric}, {"IP address", kDatabaseBinary},
            {"Port", kDatabaseNumeric},       {"Comment", kDatabaseText},
            {"Host key", kDatabaseText}};
}

// One reply row from the eight host cells.
inline DatabaseRow HostRow(uint32_t id, const std::vector<DatabaseCell>& eight)
{
    DatabaseRow row;
    row.rowId = id;
    // The caller must pass exactly eight cells, in the order HostCells gives them, or the key text
    // lands under another column.
    row.cells = {NumberCell(id), NumberCell(0), TextCell("127.0.0.1"), NumberCell(1)};
    row.cells.insert(row.cells.end(), eight.begin(), eight.end());
    row.cells.push_back(TextCell("host-" + std::to_string(id)));
    return row;
}

inline std::vector<DatabaseCell> HostCells(const std::string& name, int players, int limit,
                                           const std::vector<std::string>& ips, int port,
                                           const std::string& comment = "")
{
    // NAT and the password flag are fixed at 0 here; a test that needs them set must change cells
    // 0 and 4 of the result.
    return {NumberCell(0), TextCell(name), NumberCell(players), NumberCell(limit), NumberCell(0),
            BinaryCell(IPSlots(ips)), NumberCell(port), TextCell(comment)};
}

// A master server in the test's own thread: it answers whatever Pump() finds.
class TestMasterServer
{
public:
    explicit TestMasterServer(NetPeer::Clock clock) : m_Peer(std::move(clock)) {}

    bool Start()
    {
        m_Peer.SetMaximumIncomingConnections(8);
        return m_Peer.Startup(8, 0, 0, "127.0.0.1");
    }
    void Stop() { m_Peer.Shutdown(0); }
    uint16_t Port() const { return m_Peer.GetBoundAddress().port; }
    SystemAddress Address() const { return Loopback(Port()); }
    NetPeer& Peer() { return m_Peer; }

    void Pump()
    {
        // Returning before Receive leaves waiting packets unread in the peer.
        if (m_Silent)
            return;
        // At most 64 packets are taken in one call, so a steady stream cannot hold the test here;
        // the rest wait for the next Pump.
        for (int i = 0; i < 64; ++i)
        {
            std::unique_ptr<NetPacket> packet = m_Peer.Receive();
            if (!packet)
                break;
            Handle(*packet);
        }
    }

    // Stops answering anything, pings included, as a server that hangs.
    void GoSilent() { m_Silent = true; }

    void Send(const std::vector<uint8_t>& bytes, const SystemAddress& to)
    {
        BitStream stream(bytes.data(), bytes.size());
        m_Peer.Send(stream, to);
    }

    void AddHost(const std::string& table, const std::vector<DatabaseCell>& eight)
    {
        // The counter is shared with rows that clients insert, so an id is not reused, even across
        // tables.
        const uint32_t id = m_NextId++;
        m_Tables[table].push_back(HostRow(id, eight));
    }

    std::map<std::string, std::vector<DatabaseRow>> m_Tables;
    std::vector<DatabaseUpdateRequest> m_Updates;
    // Addresses are only added: a client that leaves stays here and is also put in m_Disconnected.
    std::vector<SystemAddress> m_Clients;
    std::vector<SystemAddress> m_Disconnected;
    int m_Queries = 0;
    // Works once: the next reply carrying a table clears it, while an unknown-table reply leaves
    // it set.
    bool m_TruncateNextReply = false;
    uint32_t m_NextId = 258;

private:
    void Handle(const NetPacket& packet)
    {
        BitStream stream(packet.data.data(), packet.data.size());
        uint8_t id = 0;
        // Reading the id moves the stream past it, so the decoders below start at the request's
        // body.
        stream.ReadU8(id);
        if (id == kNetNewIncomingConnection)
            m_Clients.push_back(packet.systemAddress);
        else if (id == kNetDisconnectionNotification || id == kNetConnectionLost)
            m_Disconnected.push_back(packet.systemAddress);
        else if (id == kNetDatabaseUpdateRow)
        {
            DatabaseUpdateRequest request;
            // A request that fails to decode is neither recorded nor answered.
            if (!DecodeUpdateRequest(stream, request))
                return;
            m_Updates.push_back(request);
            std::vector<DatabaseCell> eight;
            // The names are dropped and only the order is kept, so a host must send its cells in
            // column order.
            for (const NamedDatabaseCell& named : request.cells)
                eight.push_back(named.cell);
            std::vector<DatabaseRow>& rows = m_Tables[request.table];
            if (request.hasRowId)
            {
                // An update replaces the whole row under its old id and sends no reply. An id not
                // in the table changes nothing, though the request is still in m_Updates.
                for (DatabaseRow& row : rows)
                    if (row.rowId == request.rowId)
                        row = HostRow(row.rowId, eight);
                return;
            }
            // Without a row id the request inserts. The first insert into a fresh server gets 258
            // and the key text "host-258", and the reply carries 258, which a later update can
            // name.
            const uint32_t rowId = m_NextId++;
            rows.push_back(HostRow(rowId, eight));
            BitStream reply;
            reply.WriteU8(200);
            reply.WriteU32(rowId);
            m_Peer.Send(reply, packet.systemAddress);
        }
        else if (id == kNetDatabaseQueryTable)
        {
            DatabaseQueryRequest request;
            if (!DecodeQueryRequest(stream, request))
                return;
            ++m_Queries;
            BitStream reply;
            // A lookup with find does not create the table, so asking again still gets the
            // unknown-table reply. A table that exists without rows gets a normal reply with none.
            auto found = m_Tables.find(request.table);
            if (found == m_Tables.end())
            {
                reply.WriteU8(kNetDatabaseUnknownTable);
                m_Peer.Send(reply, packet.systemAddress);
                return;
            }
            DatabaseTable table;
            table.columns = HostTableColumns();
            table.rows = found->second;
            reply.WriteU8(kNetDatabaseQueryReply);
            EncodeTable(table, reply);
            if (m_TruncateNextReply)
            {
                m_TruncateNextReply = false;
                // The reply id at the front survives and the encoded table loses its last five
                // bytes, so the client meets the damage while decoding.
                BitStream cut(reply.GetData(), reply.GetNumberOfBytesUsed() - 5);
                m_Peer.Send(cut, packet.systemAddress);
                return;
            }
            m_Peer.Send(reply, packet.systemAddress);
        }
    }

    NetPeer m_Peer;
    bool m_Silent = false;
};

// The network manager beside the client, running a server on its own peer; it hands the client
// what its peer receives from the master server.
class TestNetworkHost : public MasterServerNetworkHost
{
public:
    explicit TestNetworkHost(NetPeer::Clock clock) : m_Peer(std::move(clock)) {}
    bool StartServer()
    {
        // On failure m_Port stays 0, and IsServer keeps answering false.
        if (!m_Peer.Startup(8, 0, 0, "127.0.0.1"))
            return false;
        m_Port = m_Peer.GetBoundAddress().port;
        return true;
    }
    void Pump(MasterServerInterface& client)
    {
        // The client can reach this peer through GetPeer, so its state is checked again before
        // each Receive.
        for (int i = 0; i < 64 && m_Peer.IsActive(); ++i)
        {
            std::unique_ptr<NetPacket> packet = m_Peer.Receive();
            if (!packet)
                break;
            client.ProcessPacket(*packet);
        }
    }

    int GetDebugLevel() const override { return m_DebugLevel; }
    bool IsServer() const override { return m_Port != 0; }
    int GetConnectionCount() const override { return m_Connections; }
    int GetMaxConnections() const override { return m_MaxConnections; }
    bool HasIncomingPassword() const override { return m_Password; }
    int GetServerPort() const override { return m_Port; }
    bool UsesNAT() const override { return m_Nat; }
    // The host keeps ownership; the pointer is good only while this object lives.
    NetPeer* GetPeer() override { return &m_Peer; }
    void SetFacilitatorAddress(const SystemAddress& address) override { m_Facilitator = address; }
    void SetOldMasterServerAddress(const SystemAddress& address) override { m_OldMaster = address; }

    NetPeer m_Peer;
    int m_DebugLevel = 1;
    int m_Port = 0;
    int m_Connections = 3;
    int m_MaxConnections = 8;
    bool m_Password = false;
    bool m_Nat = false;
    SystemAddress m_Facilitator, m_OldMaster;
};

// Runs the pieces until the condition holds, at most `rounds` times with a millisecond between:
// every wait of these tests is bounded.
inline bool PumpUntil(const std::function<void()>& pump, const std::function<bool()>& done, int rounds = 2000)
{
    // The pump runs before the first check, so a condition that already holds still costs one
    // pump. With rounds at 0 the result is false and neither function is called.
    for (int i = 0; i < rounds; ++i)
    {
        pump();
        if (done())
            return true;
        // This is real time and does not move a TestClock; a wait that depends on one needs a pump
        // that advances it. The default 2000 rounds sleep for at least two seconds before giving
        // up.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
