#include "Platform/NetKit/NetKit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{
// Largest datagram the kit sends or reads.
const size_t kMaxDatagram = 65507;
// Datagrams read per Receive(), so that a flood cannot hold the caller.
const int kMaxDatagramsPerPump = 256;
const double kKeepAliveInterval = 1.0;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

std::string SystemAddress::ToString(bool withPort) const
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address;
    address.s_addr = binaryAddress;
    inet_ntop(AF_INET, &address, text, sizeof(text));
    std::string result = text;
    if (withPort)
        result += ":" + std::to_string(port);
    return result;
}

bool SystemAddress::SetBinaryAddress(const char* dotted)
{
    in_addr address;
    if (!dotted || inet_pton(AF_INET, dotted, &address) != 1)
        return false;
    binaryAddress = address.s_addr;
    return true;
}

bool ResolveIPv4Host(const std::string& host, uint32_t& binaryAddress)
{
    if (host.empty())
        return false;
    in_addr direct;
    if (inet_pton(AF_INET, host.c_str(), &direct) == 1)
    {
        binaryAddress = direct.s_addr;
        return true;
    }
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    binaryAddress = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

void BitStream::WriteU16(uint16_t value)
{
    WriteU8(uint8_t(value >> 8));
    WriteU8(uint8_t(value));
}

void BitStream::WriteU32(uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        WriteU8(uint8_t(value >> shift));
}

void BitStream::WriteDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    WriteU32(uint32_t(bits >> 32));
    WriteU32(uint32_t(bits));
}

void BitStream::WriteBytes(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Data.insert(m_Data.end(), bytes, bytes + size);
}

void BitStream::WriteString(const std::string& text)
{
    const size_t size = std::min<size_t>(text.size(), 0xFFFF);
    WriteU16(uint16_t(size));
    WriteBytes(text.data(), size);
}

void BitStream::WriteAddress(const SystemAddress& address)
{
    const uint32_t inverted = ~address.binaryAddress;
    WriteBytes(&inverted, 4); // the address's own (network) byte order, every bit inverted
    WriteU16(address.port);
}

bool BitStream::ReadU8(uint8_t& value)
{
    if (GetNumberOfUnreadBytes() < 1)
        return false;
    value = m_Data[m_ReadOffset++];
    return true;
}

bool BitStream::ReadU16(uint16_t& value)
{
    if (GetNumberOfUnreadBytes() < 2)
        return false;
    value = uint16_t((m_Data[m_ReadOffset] << 8) | m_Data[m_ReadOffset + 1]);
    m_ReadOffset += 2;
    return true;
}

bool BitStream::ReadU32(uint32_t& value)
{
    if (GetNumberOfUnreadBytes() < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | m_Data[m_ReadOffset + i];
    m_ReadOffset += 4;
    return true;
}

bool BitStream::ReadDouble(double& value)
{
    if (GetNumberOfUnreadBytes() < 8)
        return false;
    uint32_t high = 0, low = 0;
    ReadU32(high);
    ReadU32(low);
    const uint64_t bits = (uint64_t(high) << 32) | low;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::ReadBytes(void* data, size_t size)
{
    if (GetNumberOfUnreadBytes() < size)
        return false;
    if (size)
        std::memcpy(data, m_Data.data() + m_ReadOffset, size);
    m_ReadOffset += size;
    return true;
}

bool BitStream::ReadString(std::string& text)
{
    const size_t start = m_ReadOffset;
    uint16_t size = 0;
    if (!ReadU16(size) || GetNumberOfUnreadBytes() < size)
    {
        m_ReadOffset = start;
        return false;
    }
    text.assign(reinterpret_cast<const char*>(m_Data.data() + m_ReadOffset), size);
    m_ReadOffset += size;
    return true;
}

bool BitStream::ReadAddress(SystemAddress& address)
{
    if (GetNumberOfUnreadBytes() < 6)
        return false;
    uint32_t inverted = 0;
    ReadBytes(&inverted, 4);
    address.binaryAddress = ~inverted;
    ReadU16(address.port);
    return true;
}

bool BitStream::IgnoreBytes(size_t size)
{
    if (GetNumberOfUnreadBytes() < size)
        return false;
    m_ReadOffset += size;
    return true;
}

NetPeer::NetPeer(Clock clock) : m_Clock(std::move(clock)) {}

NetPeer::~NetPeer()
{
    Shutdown(0);
}

double NetPeer::Now() const
{
    return m_Clock ? m_Clock() : SteadySeconds();
}

bool NetPeer::Startup(unsigned short maxConnections, int sleepMilliseconds, unsigned short port, const char* bindAddress)
{
    (void)sleepMilliseconds;
    if (IsActive() || maxConnections == 0)
        return false;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, bindAddress ? bindAddress : "0.0.0.0", &local.sin_addr) != 1)
        return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
    {
        close(fd);
        return false;
    }
    socklen_t length = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    m_Bound.binaryAddress = local.sin_addr.s_addr;
    m_Bound.port = ntohs(local.sin_port);
    m_Socket = fd;
    m_MaxConnections = maxConnections;
    return true;
}

void NetPeer::Shutdown(int waitMilliseconds)
{
    (void)waitMilliseconds;
    if (!IsActive())
        return;
    for (const auto& entry : m_Remotes)
        if (entry.second.connected)
            SendId(entry.first, kNetDisconnectionNotification);
    close(m_Socket);
    m_Socket = -1;
    m_Remotes.clear();
    m_Received.clear();
    m_MaxConnections = 0;
}

bool NetPeer::Connect(const char* host, unsigned short port, const char* password, int attempts,
                      int intervalMilliseconds)
{
    SystemAddress to;
    if (!IsActive() || !host || port == 0 || !ResolveIPv4Host(host, to.binaryAddress))
        return false;
    to.port = port;
    if (m_Remotes.count(to))
        return true; // already connected or connecting: the kit answers for it
    if (NumberOfConnections() >= m_MaxConnections)
        return false;
    Remote remote;
    remote.attemptsLeft = std::max(attempts, 1);
    remote.interval = std::max(intervalMilliseconds, 1) / 1000.0;
    remote.nextAttempt = Now();
    remote.password = password ? password : "";
    m_Remotes[to] = remote;
    return true;
}

bool NetPeer::IsConnected(const SystemAddress& address) const
{
    auto found = m_Remotes.find(address);
    return found != m_Remotes.end() && found->second.connected;
}

bool NetPeer::IsConnecting(const SystemAddress& address) const
{
    auto found = m_Remotes.find(address);
    return found != m_Remotes.end() && !found->second.connected;
}

unsigned short NetPeer::NumberOfConnections() const
{
    return (unsigned short)m_Remotes.size();
}

void NetPeer::CloseConnection(const SystemAddress& address, bool sendNotification)
{
    auto found = m_Remotes.find(address);
    if (found == m_Remotes.end())
        return;
    if (sendNotification && found->second.connected)
        SendId(address, kNetDisconnectionNotification);
    m_Remotes.erase(found);
}

bool NetPeer::Send(const BitStream& stream, const SystemAddress& address)
{
    auto found = m_Remotes.find(address);
    if (found == m_Remotes.end() || !found->second.connected || stream.GetNumberOfBytesUsed() == 0 ||
        stream.GetNumberOfBytesUsed() > kMaxDatagram)
        return false;
    found->second.lastSent = Now();
    return SendRaw(address, stream.GetData(), stream.GetNumberOfBytesUsed());
}

std::unique_ptr<NetPacket> NetPeer::Receive()
{
    if (!IsActive())
        return nullptr;
    Pump();
    if (m_Received.empty())
        return nullptr;
    std::unique_ptr<NetPacket> packet = std::move(m_Received.front());
    m_Received.pop_front();
    return packet;
}

bool NetPeer::SendRaw(const SystemAddress& to, const void* data, size_t size)
{
    if (!IsActive())
        return false;
    sockaddr_in remote = {};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = to.binaryAddress;
    remote.sin_port = htons(to.port);
    return sendto(m_Socket, data, size, 0, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) == ssize_t(size);
}

void NetPeer::SendConnectionRequest(const SystemAddress& to, const Remote& remote)
{
    BitStream request;
    request.WriteU8(kNetConnectionRequest);
    request.WriteString(remote.password);
    SendRaw(to, request.GetData(), request.GetNumberOfBytesUsed());
}

void NetPeer::Queue(const SystemAddress& from, const uint8_t* data, size_t size)
{
    std::unique_ptr<NetPacket> packet(new NetPacket);
    packet->systemAddress = from;
    packet->data.assign(data, data + size);
    m_Received.push_back(std::move(packet));
}

void NetPeer::Pump()
{
    std::vector<uint8_t> buffer(kMaxDatagram);
    for (int i = 0; i < kMaxDatagramsPerPump && IsActive(); ++i)
    {
        sockaddr_in remote = {};
        socklen_t length = sizeof(remote);
        const ssize_t got = recvfrom(m_Socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&remote), &length);
        if (got <= 0)
            break;
        SystemAddress from;
        from.binaryAddress = remote.sin_addr.s_addr;
        from.port = ntohs(remote.sin_port);
        HandleDatagram(from, buffer.data(), size_t(got));
    }
    const double now = Now();
    for (auto it = m_Remotes.begin(); it != m_Remotes.end();)
    {
        Remote& remote = it->second;
        if (!remote.connected)
        {
            if (now >= remote.nextAttempt)
            {
                if (remote.attemptsLeft <= 0)
                {
                    QueueId(it->first, kNetConnectionAttemptFailed);
                    it = m_Remotes.erase(it);
                    continue;
                }
                SendConnectionRequest(it->first, remote);
                --remote.attemptsLeft;
                remote.nextAttempt = now + remote.interval;
            }
        }
        else if (now - remote.lastHeard > m_LostAfter)
        {
            QueueId(it->first, kNetConnectionLost);
            it = m_Remotes.erase(it);
            continue;
        }
        else if (now - remote.lastSent >= kKeepAliveInterval)
        {
            SendId(it->first, kNetPing);
            remote.lastSent = now;
        }
        ++it;
    }
}

void NetPeer::HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t size)
{
    const uint8_t id = data[0];
    auto found = m_Remotes.find(from);
    const double now = Now();
    if (id == kNetConnectionRequest)
    {
        BitStream request(data, size);
        request.IgnoreBytes(1);
        std::string password;
        request.ReadString(password);
        if (std::find(m_Banned.begin(), m_Banned.end(), from.binaryAddress) != m_Banned.end())
            SendId(from, kNetConnectionBanned);
        else if (found != m_Remotes.end() && found->second.connected)
            SendId(from, kNetAlreadyConnected);
        else if (password != m_IncomingPassword)
            SendId(from, kNetInvalidPassword);
        else if (found == m_Remotes.end() && m_MaxIncoming > 0 && NumberOfConnections() < m_MaxConnections)
        {
            unsigned short incoming = 0;
            for (const auto& entry : m_Remotes)
                incoming += entry.second.connected ? 1 : 0;
            if (incoming >= m_MaxIncoming)
                return;
            Remote remote;
            remote.connected = true;
            remote.lastHeard = remote.lastSent = now;
            m_Remotes[from] = remote;
            SendId(from, kNetConnectionAccepted);
            QueueId(from, kNetNewIncomingConnection);
        }
        return;
    }
    if (found == m_Remotes.end())
        return; // nobody we know
    Remote& remote = found->second;
    if (!remote.connected)
    {
        // Only the answers to our own request count from a peer we are connecting to.
        if (id == kNetConnectionAccepted)
        {
            remote.connected = true;
            remote.lastHeard = remote.lastSent = now;
            Queue(from, data, 1);
        }
        else if (id == kNetAlreadyConnected || id == kNetConnectionBanned || id == kNetInvalidPassword)
        {
            m_Remotes.erase(found);
            QueueId(from, id);
        }
        return;
    }
    remote.lastHeard = now;
    if (id == kNetPing)
        SendId(from, kNetPong);
    else if (id == kNetDisconnectionNotification)
    {
        m_Remotes.erase(found);
        QueueId(from, kNetDisconnectionNotification);
    }
    else if (id >= kNetUserPacketStart)
        Queue(from, data, size);
}
