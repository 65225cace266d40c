// MasterServerInterface: the global manager that registers a running network game with a master
// server, keeps its row there up to date, and asks the master server for the games of a type.
// Results reach scripts as "OnFailedToConnectToMasterServer", "OnDisconnectedFromMasterServer"
// and "OnMasterServerEvent" (each with an integer), sent to every active game object.
#pragma once

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/BaseClasses/GlobalGameManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class MessageIdentifier;

// What the client needs of the network manager (the manager beside it, whose server peer
// carries the host registration).
class MasterServerNetworkHost
{
public:
    virtual ~MasterServerNetworkHost() = default;
    virtual int GetDebugLevel() const = 0;
    virtual bool IsServer() const = 0;
    virtual int GetConnectionCount() const = 0;
    virtual int GetMaxConnections() const = 0;
    virtual bool HasIncomingPassword() const = 0;
    virtual int GetServerPort() const = 0; // 0 while no server runs
    virtual bool UsesNAT() const = 0;
    virtual NetPeer* GetPeer() = 0;
    virtual void SetFacilitatorAddress(const SystemAddress& address) = 0;
    virtual void SetOldMasterServerAddress(const SystemAddress& address) = 0;
};

// One game of a host-list reply.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

// One network interface as the address walk sees it.
struct InterfaceAddress
{
    std::string name;
    bool up = false;
    bool hasIPv4 = false;
    uint32_t binaryAddress = 0; // network byte order
};

// The "masterServer" section of the settings file "services.json": the default master-server
// host (empty: none, so nothing is ever sent).
struct MasterServerSettings
{
    std::string host;
};
MasterServerSettings ParseMasterServerSettings(const std::string& text, const std::string& path);
MasterServerSettings ReadMasterServerSettings(const std::string& path);

class MasterServerInterface : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager, 155, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kDefaultPort = 23466, kMaxIPs = 10, kIPSlotSize = 16, kMaxTextCell = 256 };
    typedef std::function<double()> Clock;
    typedef std::function<void(const MessageIdentifier&, int)> MessageSink;
    typedef std::function<bool(std::vector<InterfaceAddress>&)> InterfaceLister;

    MasterServerInterface(MemoryLabel label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void QueryHostList(const std::string& gameType);
    void SendHostUpdate();
    // Up to kMaxIPs NUL-terminated dotted IPv4 texts of this device, loopback left out.
    int GetIPs(char ips[kMaxIPs][kIPSlotSize]);

    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;
    // A packet the network manager's peer received from the master server, or one of the query
    // peer's. Packets from any other sender are dropped; false then.
    bool ProcessPacket(const NetPacket& packet);

    // The master server to use; an empty host goes back to the settings' default host.
    void SetMasterServerAddress(const std::string& host, int port);
    SystemAddress GetMasterServerAddress() const { return m_MasterAddress; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    int GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    float GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(float seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    NetPeer& GetQueryPeer() { return *m_QueryPeer; }
    const std::vector<NamedDatabaseCell>& GetRowCells() const { return m_RowCells; }

    // Hooks: the network manager beside it (none in this player), the clock (wall seconds),
    // where engine messages go, how interfaces are listed, and the settings' default host.
    void SetNetworkHost(MasterServerNetworkHost* host) { m_Host = host; }
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    void SetMessageSink(MessageSink sink) { m_Sink = std::move(sink); }
    void SetInterfaceLister(InterfaceLister lister) { m_ListInterfaces = std::move(lister); }
    void SetDefaultHost(const std::string& host) { m_DefaultHost = host; m_DefaultHostKnown = true; }

    // Decodes a host-list reply (after its identifier byte) into hosts of the game type; false
    // when the table itself could not be read. Logs what it refuses.
    static bool DecodeHostList(BitStream& stream, const std::string& gameType, int logLevel,
                               std::vector<HostData>& hosts);

private:
    double Now() const;
    int LogLevel() const;
    void Info(const std::string& text) const;
    void Error(const std::string& text) const;
    void Send(const MessageIdentifier& message, int value);
    bool ResolveMasterServer();
    bool HostPeerConnected();
    void ConnectForRegistration();
    bool RebuildRow();
    void SendRow();
    void SendQuery();
    void HandleRedirect(const NetPacket& packet);
    void ForgetSentRow();

    std::unique_ptr<NetPeer> m_QueryPeer;
    LightweightDatabaseClient m_QueryClient;
    LightweightDatabaseClient m_RegistrationClient;
    std::string m_GameType, m_GameName, m_Comment;
    std::vector<HostData> m_HostList;
    SystemAddress m_MasterAddress;     // where packets go and come from now
    SystemAddress m_ConfiguredAddress; // the one set or resolved from the settings; redirects come only from it
    bool m_RegistrationPending = false, m_QueryPending = false, m_UpdatePending = false;
    int m_HostIdentifier = -1;
    double m_LastUpdateTime = 0.0, m_LastQueryTime = 0.0;
    bool m_Registered = false;
    float m_UpdateRate = 10.0f;
    bool m_DedicatedServer = false;
    std::vector<NamedDatabaseCell> m_RowCells;

    MasterServerNetworkHost* m_Host = nullptr;
    Clock m_Clock;
    MessageSink m_Sink;
    InterfaceLister m_ListInterfaces;
    std::string m_DefaultHost;
    bool m_DefaultHostKnown = false;
};

template<class TransferFunction>
void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
