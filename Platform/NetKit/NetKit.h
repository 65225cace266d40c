// The network kit: system addresses, byte streams, the packet identifiers the kit itself uses,
// and UDP peers. Every read of a received stream is bounded by what the datagram holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// First byte of every packet. Values below kNetUserPacketStart belong to the kit.
enum NetPacketId : uint8_t
{
    kNetPing = 2,
    kNetPong = 3,
    // The kit's own delivery frames; never handed out.
    kNetReliableFrame = 4,
    kNetAcknowledgement = 5,
    kNetConnectionRequest = 9,
    kNetConnectionAccepted = 14,
    kNetConnectionAttemptFailed = 15,
    kNetAlreadyConnected = 16,
    kNetNewIncomingConnection = 17,
    kNetInvalidPassword = 18,
    kNetDisconnectionNotification = 19,
    kNetConnectionLost = 20,
    kNetConnectionBanned = 22,
    kNetDatabaseUpdateRow = 76,
    kNetDatabaseQueryTable = 77,
    kNetDatabaseQueryReply = 78,
    kNetDatabaseUnknownTable = 79,
    kNetDatabaseIncorrectPassword = 80,
    kNetUserPacketStart = 24,
};

// An IPv4 address (network byte order, as in in_addr) and a port (host order).
struct SystemAddress
{
    uint32_t binaryAddress = 0;
    uint16_t port = 0;

    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
    bool IsUnassigned() const { return binaryAddress == 0 && port == 0; }
    // "a.b.c.d" or "a.b.c.d:port".
    std::string ToString(bool withPort = true) const;
    // Parses a dotted IPv4 text (no port); false for anything else.
    bool SetBinaryAddress(const char* dotted);
};

// Resolves a host name or dotted text to an IPv4 address; false when it has none.
bool ResolveIPv4Host(const std::string& host, uint32_t& binaryAddress);

// A byte stream: writes append; reads advance and fail (leaving the value alone) when fewer bytes
// remain than asked for. Multi-byte numbers are in network byte order.
class BitStream
{
public:
    BitStream() = default;
    BitStream(const uint8_t* data, size_t size) : m_Data(data, data + size) {}

    void WriteU8(uint8_t value) { m_Data.push_back(value); }
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteDouble(double value);
    void WriteBytes(const void* data, size_t size);
    // A text of at most 65535 bytes behind its 16-bit length; longer texts are cut.
    void WriteString(const std::string& text);
    // Inverted IPv4 bits, then the port.
    void WriteAddress(const SystemAddress& address);

    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadDouble(double& value);
    bool ReadBytes(void* data, size_t size);
    bool ReadString(std::string& text);
    bool ReadAddress(SystemAddress& address);
    bool IgnoreBytes(size_t size);

    const uint8_t* GetData() const { return m_Data.data(); }
    size_t GetNumberOfBytesUsed() const { return m_Data.size(); }
    size_t GetNumberOfUnreadBytes() const { return m_Data.size() - m_ReadOffset; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    void ResetReadPointer() { m_ReadOffset = 0; }

private:
    std::vector<uint8_t> m_Data;
    size_t m_ReadOffset = 0;
};

// One received packet: the sender and the bytes, the first of which is its identifier.
struct NetPacket
{
    SystemAddress systemAddress;
    std::vector<uint8_t> data;
};

// A UDP peer. It has no thread of its own: Receive() reads the socket, resends connection
// requests and unacknowledged frames, keeps connections alive and notices lost ones, then hands
// out one queued packet. Application packets are only handed out from connected peers.
//
// What Send() hands over arrives once, whole and in order, over a network that loses, repeats
// and reorders datagrams: each message is cut into numbered frames of at most
// kMaxFramePayload bytes, every frame is acknowledged and sent again until it is, frames seen
// before are dropped, and the receiver puts frames back in order and whole messages together
// before it hands them out. The handshake carries a token, so that a repeated request of the
// same attempt is answered again instead of being taken for a second connection.
class NetPeer
{
public:
    typedef std::function<double()> Clock; // seconds, monotonic

    explicit NetPeer(Clock clock = Clock());
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // Opens the socket on bindAddress:port (0: any free port). sleepMilliseconds is kept for the
    // callers' sake; the peer does its work inside Receive().
    bool Startup(unsigned short maxConnections, int sleepMilliseconds, unsigned short port = 0,
                 const char* bindAddress = "0.0.0.0");
    // Tells every connected peer and closes the socket. waitMilliseconds bounds nothing here: the
    // notifications are sent before it returns.
    void Shutdown(int waitMilliseconds);
    bool IsActive() const { return m_Socket >= 0; }
    void SetMaximumIncomingConnections(unsigned short count) { m_MaxIncoming = count; }
    void SetIncomingPassword(const std::string& password) { m_IncomingPassword = password; }
    void AddToBanList(uint32_t binaryAddress) { m_Banned.push_back(binaryAddress); }
    // Seconds of silence after which a connection counts as lost (default 10).
    void SetTimeoutTime(double seconds) { m_LostAfter = seconds; }

    // Starts a connection: the request is sent `attempts` times, intervalMilliseconds apart,
    // then "connection attempt failed" is queued. False when the peer is inactive, the address
    // does not resolve, or every connection slot is taken.
    bool Connect(const char* host, unsigned short port, const char* password, int attempts, int intervalMilliseconds);
    bool IsConnected(const SystemAddress& address) const;
    bool IsConnecting(const SystemAddress& address) const;
    unsigned short NumberOfConnections() const;
    unsigned short GetMaximumNumberOfPeers() const { return m_MaxConnections; }
    void CloseConnection(const SystemAddress& address, bool sendNotification);

    // Frame payload, frames in flight per connection, and the largest message.
    enum : size_t
    {
        kMaxFramePayload = 1200,
        kFrameWindow = 256,
        kMaxMessageSize = 4 * 1024 * 1024
    };

    // Sends to a connected peer, reliably and in order; false when not connected or the message
    // is empty or larger than kMaxMessageSize.
    bool Send(const BitStream& stream, const SystemAddress& address);
    std::unique_ptr<NetPacket> Receive();

    SystemAddress GetBoundAddress() const { return m_Bound; }

private:
    struct Frame
    {
        uint16_t index = 0;
        uint16_t count = 0;
        std::vector<uint8_t> payload;
    };
    struct Outgoing
    {
        std::vector<uint8_t> datagram;
        double resendAt = 0.0;
    };
    struct Remote
    {
        bool connected = false;
        int attemptsLeft = 0;
        double interval = 0.5;
        double nextAttempt = 0.0;
        double lastHeard = 0.0;
        double lastSent = 0.0;
        std::string password;
        uint32_t token = 0; // of the handshake this connection came from

        // Sending: frames sent and not yet acknowledged, and frames waiting for room in the window.
        uint32_t nextSequence = 0;
        std::map<uint32_t, Outgoing> unacknowledged;
        std::deque<std::pair<uint32_t, std::vector<uint8_t>>> waiting;
        // Receiving: the next frame to hand on, frames that came before it, and the message
        // being put together.
        uint32_t expected = 0;
        std::map<uint32_t, Frame> early;
        std::vector<uint8_t> assembling;
        uint16_t assembledFrames = 0;
        uint16_t assemblingCount = 0;
    };

    double Now() const;
    void Pump();
    void HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t size);
    void Queue(const SystemAddress& from, const uint8_t* data, size_t size);
    void QueueId(const SystemAddress& from, uint8_t id) { Queue(from, &id, 1); }
    bool SendRaw(const SystemAddress& to, const void* data, size_t size);
    void SendId(const SystemAddress& to, uint8_t id) { SendRaw(to, &id, 1); }
    void SendConnectionRequest(const SystemAddress& to, const Remote& remote);
    void SendTokenReply(const SystemAddress& to, uint8_t id, uint32_t token);
    void HandleFrame(const SystemAddress& from, Remote& remote, const uint8_t* data, size_t size);
    void HandOn(const SystemAddress& from, Remote& remote, Frame& frame);
    void HandleAcknowledgement(Remote& remote, const uint8_t* data, size_t size);
    void SendFrames(const SystemAddress& to, Remote& remote, double now);
    void SendNotification(const SystemAddress& to);
    uint32_t NewToken();

    Clock m_Clock;
    int m_Socket = -1;
    SystemAddress m_Bound;
    unsigned short m_MaxConnections = 0;
    unsigned short m_MaxIncoming = 0;
    std::string m_IncomingPassword;
    std::vector<uint32_t> m_Banned;
    double m_LostAfter = 10.0;
    std::map<SystemAddress, Remote> m_Remotes;
    std::deque<std::unique_ptr<NetPacket>> m_Received;
    uint32_t m_TokenState = 0;
};
