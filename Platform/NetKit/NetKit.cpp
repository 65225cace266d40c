/*
 * Carries messages between peers over one non-blocking IPv4 UDP socket, adding the connections,
 * ordering and resends that UDP lacks. After Startup the owner must call Receive regularly, since
 * that call reads the socket and works the timers for connection attempts, keep-alives and
 * resends. Send cuts a message into numbered frames, which are kept until acknowledged; at the
 * other end HandleFrame puts them in order and HandOn joins them into a packet for Receive.
 * BitStream fixes the byte layout, and the state of each peer lives in m_Remotes under its
 * address.
 */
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
#include <random>

namespace
{
// Largest datagram the kit sends or reads.
const size_t kMaxDatagram = 65507;
// Datagrams read per Receive(), so that a flood cannot hold the caller.
const int kMaxDatagramsPerPump = 256;
// Seconds without a message sent before a ping goes out. It must stay well below the other side's
// m_LostAfter, or an idle connection would be taken for lost.
const double kKeepAliveInterval = 1.0;
// An unacknowledged frame goes again after this long.
const double kResendInterval = 0.25;
// A disconnection notice is not acknowledged: it goes a few times, and repeats are ignored.
const int kNotificationCopies = 3;
// Identifier, sequence number, frame index and frame count.
const size_t kFrameHeader = 1 + 4 + 2 + 2;
// Rounds up, so that a last, partly filled frame counts: if a frame held 1000 bytes, a message of
// 2001 would need 3.
const size_t kMaxFramesPerMessage = (NetPeer::kMaxMessageSize + NetPeer::kMaxFramePayload - 1) / NetPeer::kMaxFramePayload;

// How far a sequence number lies ahead of another, across the wrap.
int32_t SequenceAhead(uint32_t sequence, uint32_t from)
{
    // The unsigned difference wraps and the cast gives it a sign: 2 is 3 ahead of 0xFFFFFFFF, and
    // 3 is -2 ahead of 5. This holds while the two are less than half the number range apart.
    return int32_t(sequence - from);
}

double SteadySeconds()
{
    // The steady clock does not jump when the system time is set, which would otherwise drop
    // connections or delay resends.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

std::string SystemAddress::ToString(bool withPort) const
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address;
    // binaryAddress is already in network byte order, so it is not converted here or in SendRaw;
    // port is in host order and is.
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
    // Reached only for a valid dotted address; otherwise the old value stays.
    binaryAddress = address.s_addr;
    return true;
}

bool ResolveIPv4Host(const std::string& host, uint32_t& binaryAddress)
{
    if (host.empty())
        return false;
    in_addr direct;
    // A dotted address is taken as it is, with no name lookup. The getaddrinfo call below may
    // block the caller while a name is resolved.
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
    // The first address found is used. It must be copied out before freeaddrinfo releases the
    // list.
    binaryAddress = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

void BitStream::WriteU16(uint16_t value)
{
    // High byte first whatever the machine's own order: 0x1234 goes out as 0x12, 0x34. WriteU32
    // and the readers keep the same order.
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
    // Copies the bit pattern, so the value arrives exactly, provided that both ends use the same
    // double format. The high half goes first, as ReadDouble expects.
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
    // The length field has 16 bits, so longer text is cut to 65535 bytes, and the length written
    // is that of the cut text.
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
    // As in the other readers, a failed read leaves the read position where it was.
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
    // Checking for all 8 bytes first means that neither half can fail below and that a short
    // stream loses nothing.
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
    // An empty vector's data() may be null, and memcpy must not get a null pointer even for size
    // 0.
    if (size)
        std::memcpy(data, m_Data.data() + m_ReadOffset, size);
    m_ReadOffset += size;
    return true;
}

bool BitStream::ReadString(std::string& text)
{
    // Kept so that a string whose text is cut short also gives back its two length bytes.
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
    // Undoes the inversion made by WriteAddress; the bytes are in network order on both sides, so
    // no swap is needed.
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
    // Connected peers are told and the socket is closed even if the owner never called Shutdown.
    Shutdown(0);
}

double NetPeer::Now() const
{
    // A clock passed to the constructor replaces the steady one, and every timer here then follows
    // it. It must count in seconds.
    return m_Clock ? m_Clock() : SteadySeconds();
}

bool NetPeer::Startup(unsigned short maxConnections, int sleepMilliseconds, unsigned short port, const char* bindAddress)
{
    (void)sleepMilliseconds;
    // A running peer must be shut down before it can be started again.
    if (IsActive() || maxConnections == 0)
        return false;
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, bindAddress ? bindAddress : "0.0.0.0", &local.sin_addr) != 1)
        return false;
    // Non-blocking, because Pump reads until nothing is left; a blocking socket would hold the
    // caller there.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
    {
        close(fd);
        return false;
    }
    socklen_t length = sizeof(local);
    // With port 0 the system picks a free port, so the real one is read back for m_Bound.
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
    // The notices must go before the socket closes, since SendRaw does nothing once the peer is
    // inactive. Frames still waiting and packets not yet received are dropped.
    for (const auto& entry : m_Remotes)
        if (entry.second.connected)
            SendNotification(entry.first);
    close(m_Socket);
    m_Socket = -1;
    m_Remotes.clear();
    m_Received.clear();
    m_MaxConnections = 0;
}

// Only records the attempt; the first request leaves with the next Receive(). True therefore means
// that an attempt is under way or a connection exists, and the outcome comes later as a packet.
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
    // At least one attempt, at least 1 ms apart. With 3 attempts at 500 ms, requests go at 0, 0.5
    // and 1.0 s, and the failure is reported at 1.5 s.
    remote.attemptsLeft = std::max(attempts, 1);
    remote.interval = std::max(intervalMilliseconds, 1) / 1000.0;
    remote.nextAttempt = Now();
    remote.password = password ? password : "";
    // Each attempt has its own token, which the other side sends back, so that a late reply to an
    // earlier attempt is not taken for this one.
    remote.token = NewToken();
    m_Remotes[to] = remote;
    return true;
}

uint32_t NetPeer::NewToken()
{
    if (m_TokenState == 0)
    {
        std::random_device device;
        // The low bit is forced to 1 because the shifts below would turn a state of 0 into 0
        // again.
        m_TokenState = device() | 1u;
    }
    // xorshift32: never 0 once seeded.
    m_TokenState ^= m_TokenState << 13;
    m_TokenState ^= m_TokenState >> 17;
    m_TokenState ^= m_TokenState << 5;
    return m_TokenState;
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
    // Peers still connecting count too, so pending attempts take up places within
    // m_MaxConnections.
    return (unsigned short)m_Remotes.size();
}

// Forgets the peer at once, with any frames still waiting or unacknowledged. No packet is queued
// for the local caller.
void NetPeer::CloseConnection(const SystemAddress& address, bool sendNotification)
{
    auto found = m_Remotes.find(address);
    if (found == m_Remotes.end())
        return;
    if (sendNotification && found->second.connected)
        SendNotification(address);
    m_Remotes.erase(found);
}

void NetPeer::SendNotification(const SystemAddress& to)
{
    for (int i = 0; i < kNotificationCopies; ++i)
        SendId(to, kNetDisconnectionNotification);
}

// Accepts a message for ordered delivery. True means that it was cut into frames and queued, with
// as many sent as the window allows; SendFrames repeats them until they are acknowledged.
bool NetPeer::Send(const BitStream& stream, const SystemAddress& address)
{
    auto found = m_Remotes.find(address);
    const size_t size = stream.GetNumberOfBytesUsed();
    if (found == m_Remotes.end() || !found->second.connected || size == 0 || size > kMaxMessageSize)
        return false;
    Remote& remote = found->second;
    const double now = Now();
    // A message counts as a sign of life, so the next ping is put off.
    remote.lastSent = now;
    const size_t count = (size + kMaxFramePayload - 1) / kMaxFramePayload;
    for (size_t index = 0; index < count; ++index)
    {
        const size_t offset = index * kMaxFramePayload;
        const size_t length = std::min<size_t>(kMaxFramePayload, size - offset);
        BitStream frame;
        frame.WriteU8(kNetReliableFrame);
        // Sequence numbers run on across messages, while index and count start anew with each one.
        // The first puts frames in order, the other two mark where a message begins and ends.
        const uint32_t sequence = remote.nextSequence++;
        frame.WriteU32(sequence);
        frame.WriteU16(uint16_t(index));
        frame.WriteU16(uint16_t(count));
        frame.WriteBytes(stream.GetData() + offset, length);
        remote.waiting.emplace_back(sequence, std::vector<uint8_t>(frame.GetData(), frame.GetData() + frame.GetNumberOfBytesUsed()));
    }
    SendFrames(address, remote, now);
    return true;
}

// Sends what waits while the window has room, and again what is due for a resend. The window
// spans sequence numbers from the oldest unacknowledged frame: the receiver keeps no more than
// that many frames ahead of the one it hands on next.
void NetPeer::SendFrames(const SystemAddress& to, Remote& remote, double now)
{
    for (auto& entry : remote.unacknowledged)
        if (now >= entry.second.resendAt)
        {
            SendRaw(to, entry.second.datagram.data(), entry.second.datagram.size());
            // The timer restarts after each resend, so a lost frame goes once per interval rather
            // than on every call.
            entry.second.resendAt = now + kResendInterval;
        }
    while (!remote.waiting.empty())
    {
        // With nothing unacknowledged, the front frame is measured against itself and always fits.
        const uint32_t oldest = remote.unacknowledged.empty() ? remote.waiting.front().first
                                                              : remote.unacknowledged.begin()->first;
        // If the window were 32 and frame 10 still unacknowledged, frame 41 could go (31 ahead)
        // but 42 would wait. One missing acknowledgement of the oldest frame thus holds back all
        // that lie beyond the window.
        if (SequenceAhead(remote.waiting.front().first, oldest) >= int32_t(kFrameWindow))
            break;
        Outgoing outgoing;
        outgoing.datagram = std::move(remote.waiting.front().second);
        outgoing.resendAt = now + kResendInterval;
        SendRaw(to, outgoing.datagram.data(), outgoing.datagram.size());
        remote.unacknowledged[remote.waiting.front().first] = std::move(outgoing);
        // Popped last, because the front entry's number is still needed as the key above.
        remote.waiting.pop_front();
    }
}

void NetPeer::HandleAcknowledgement(Remote& remote, const uint8_t* data, size_t size)
{
    BitStream in(data, size);
    in.IgnoreBytes(1);
    uint32_t sequence = 0;
    // Each frame is acknowledged on its own. Erasing a number that is no longer there does
    // nothing, so repeated acknowledgements have no effect.
    if (in.ReadU32(sequence))
        remote.unacknowledged.erase(sequence);
}

void NetPeer::HandleFrame(const SystemAddress& from, Remote& remote, const uint8_t* data, size_t size)
{
    BitStream in(data, size);
    in.IgnoreBytes(1);
    uint32_t sequence = 0;
    Frame frame;
    if (!in.ReadU32(sequence) || !in.ReadU16(frame.index) || !in.ReadU16(frame.count))
        return;
    // 0 is the frame to hand on next, a positive number one that came early, a negative one a
    // frame already handed on.
    const int32_t ahead = SequenceAhead(sequence, remote.expected);
    // Beyond the window: not kept and not acknowledged, so the sender tries again later.
    if (ahead >= int32_t(kFrameWindow))
        return;
    // Repeats are acknowledged as well: the first acknowledgement may have been lost, and without
    // another the sender would go on resending and its window would stay shut.
    BitStream ack;
    ack.WriteU8(kNetAcknowledgement);
    ack.WriteU32(sequence);
    SendRaw(from, ack.GetData(), ack.GetNumberOfBytesUsed());
    // Handed on before, or already waiting: a repeat.
    if (ahead < 0 || remote.early.count(sequence))
        return;
    // The three reads above succeeded, so size is at least kFrameHeader and this range is valid;
    // it may be empty.
    frame.payload.assign(data + kFrameHeader, data + size);
    remote.early[sequence] = std::move(frame);
    // Hands on every frame that is now in sequence. With 5 expected and 6 and 7 waiting, the
    // arrival of 5 releases all three and 8 is expected next.
    for (auto next = remote.early.find(remote.expected); next != remote.early.end();
         next = remote.early.find(remote.expected))
    {
        Frame taken = std::move(next->second);
        remote.early.erase(next);
        ++remote.expected;
        HandOn(from, remote, taken);
    }
}

// Frames arrive here in order; a message whose frames do not follow one another (a sender that
// breaks the rules) is dropped whole.
void NetPeer::HandOn(const SystemAddress& from, Remote& remote, Frame& frame)
{
    // A first frame starts a new message and throws away any unfinished one.
    if (frame.index == 0)
    {
        remote.assembling.clear();
        remote.assembledFrames = 0;
        remote.assemblingCount = frame.count;
    }
    // Every frame must repeat the first one's count and carry the next index: after frames 0 and 1
    // of 3, only index 2 of 3 fits. The total size is checked before the payload is added.
    if (frame.count == 0 || frame.count > kMaxFramesPerMessage || frame.count != remote.assemblingCount ||
        frame.index != remote.assembledFrames || remote.assembling.size() + frame.payload.size() > kMaxMessageSize)
    {
        remote.assembling.clear();
        remote.assembledFrames = 0;
        // A count of 0 matches no valid frame, so the rest of the broken message is refused too,
        // until a frame with index 0 comes.
        remote.assemblingCount = 0;
        return;
    }
    remote.assembling.insert(remote.assembling.end(), frame.payload.begin(), frame.payload.end());
    if (++remote.assembledFrames < remote.assemblingCount)
        return;
    // Lower identifiers belong to the kit's own events, so a peer's message cannot pass for one,
    // such as a lost connection.
    if (!remote.assembling.empty() && remote.assembling[0] >= kNetUserPacketStart)
        Queue(from, remote.assembling.data(), remote.assembling.size());
    remote.assembling.clear();
    remote.assembledFrames = 0;
    remote.assemblingCount = 0;
}

// Returns at most one packet, and each call also pumps the socket. Call it until it returns null
// to take all that is waiting.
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
    // False when the datagram was not sent whole. Frames and connection requests need no handling
    // of that, as their timers send them again.
    return sendto(m_Socket, data, size, 0, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) == ssize_t(size);
}

void NetPeer::SendConnectionRequest(const SystemAddress& to, const Remote& remote)
{
    BitStream request;
    request.WriteU8(kNetConnectionRequest);
    // The order of password and token must match the reads in HandleDatagram.
    request.WriteString(remote.password);
    request.WriteU32(remote.token);
    SendRaw(to, request.GetData(), request.GetNumberOfBytesUsed());
}

void NetPeer::SendTokenReply(const SystemAddress& to, uint8_t id, uint32_t token)
{
    BitStream reply;
    reply.WriteU8(id);
    reply.WriteU32(token);
    SendRaw(to, reply.GetData(), reply.GetNumberOfBytesUsed());
}

void NetPeer::Queue(const SystemAddress& from, const uint8_t* data, size_t size)
{
    std::unique_ptr<NetPacket> packet(new NetPacket);
    packet->systemAddress = from;
    // Copied, because the caller's bytes lie in a buffer that is soon reused.
    packet->data.assign(data, data + size);
    m_Received.push_back(std::move(packet));
}

// Reads what has arrived and then works each peer's timers. This order matters: a datagram waiting
// in the socket refreshes lastHeard before the silence is measured.
void NetPeer::Pump()
{
    std::vector<uint8_t> buffer(kMaxDatagram);
    for (int i = 0; i < kMaxDatagramsPerPump && IsActive(); ++i)
    {
        sockaddr_in remote = {};
        socklen_t length = sizeof(remote);
        const ssize_t got = recvfrom(m_Socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&remote), &length);
        // Stops when nothing is waiting or the read fails. A size of 0 must not get through
        // either, as HandleDatagram reads the first byte unasked.
        if (got <= 0)
            break;
        SystemAddress from;
        from.binaryAddress = remote.sin_addr.s_addr;
        from.port = ntohs(remote.sin_port);
        HandleDatagram(from, buffer.data(), size_t(got));
    }
    const double now = Now();
    // The loop has no step of its own, since erase already gives the next entry. Events are queued
    // before the erase, while the key it->first still exists.
    for (auto it = m_Remotes.begin(); it != m_Remotes.end();)
    {
        Remote& remote = it->second;
        if (!remote.connected)
        {
            if (now >= remote.nextAttempt)
            {
                // Tested before sending, so the last request also gets a full interval for its
                // answer.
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
            // Nothing was heard for longer than m_LostAfter. The peer and its undelivered frames
            // are dropped and the caller gets one event.
            QueueId(it->first, kNetConnectionLost);
            it = m_Remotes.erase(it);
            continue;
        }
        else
        {
            // Only a connection that has sent no message lately needs a ping; the pong that comes
            // back also refreshes lastHeard on this side.
            if (now - remote.lastSent >= kKeepAliveInterval)
            {
                SendId(it->first, kNetPing);
                remote.lastSent = now;
            }
            SendFrames(it->first, remote, now);
        }
        ++it;
    }
}

// Sorts a datagram by what is known of its sender. Requests are answered for any address, a peer
// being connected to may only answer our request, and frames, pings and notices count only from a
// connected peer.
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
        uint32_t token = 0;
        if (!request.ReadString(password) || !request.ReadU32(token))
            return;
        // A ban comes before all else. An existing connection comes before the password, so a
        // repeated request is answered as such.
        if (std::find(m_Banned.begin(), m_Banned.end(), from.binaryAddress) != m_Banned.end())
            SendTokenReply(from, kNetConnectionBanned, token);
        else if (found != m_Remotes.end() && found->second.connected)
        {
            // A repeat of the request this connection answered: its acceptance was lost.
            if (found->second.token == token)
                SendTokenReply(from, kNetConnectionAccepted, token);
            else
                SendTokenReply(from, kNetAlreadyConnected, token);
        }
        else if (password != m_IncomingPassword)
            SendTokenReply(from, kNetInvalidPassword, token);
        else if (found == m_Remotes.end() && m_MaxIncoming > 0 && NumberOfConnections() < m_MaxConnections)
        {
            unsigned short incoming = 0;
            for (const auto& entry : m_Remotes)
                incoming += entry.second.connected ? 1 : 0;
            // No answer when the places are taken: the other side goes on asking and reports a
            // failure once its attempts run out.
            if (incoming >= m_MaxIncoming)
                return;
            Remote remote;
            remote.connected = true;
            remote.token = token;
            // Both times start now; a zero lastHeard would make the new connection look lost at
            // once.
            remote.lastHeard = remote.lastSent = now;
            m_Remotes[from] = remote;
            SendTokenReply(from, kNetConnectionAccepted, token);
            QueueId(from, kNetNewIncomingConnection);
        }
        return;
    }
    if (found == m_Remotes.end())
        return; // nobody we know
    Remote& remote = found->second;
    if (!remote.connected)
    {
        // Only the answers to our own request count from a peer we are connecting to: a reply
        // to an earlier attempt, or anything else, is ignored.
        BitStream reply(data, size);
        reply.IgnoreBytes(1);
        uint32_t token = 0;
        if (!reply.ReadU32(token) || token != remote.token)
            return;
        if (id == kNetConnectionAccepted)
        {
            remote.connected = true;
            remote.lastHeard = remote.lastSent = now;
            // Only the identifier byte is passed on; the token has done its work.
            Queue(from, data, 1);
        }
        else if (id == kNetAlreadyConnected || id == kNetConnectionBanned || id == kNetInvalidPassword)
        {
            // The erase ends both found and remote. from is the caller's own copy of the address,
            // so it can still be used for the event.
            m_Remotes.erase(found);
            QueueId(from, id);
        }
        return;
    }
    // Anything from a connected peer proves that it is alive, whatever its identifier.
    remote.lastHeard = now;
    if (id == kNetPing)
        SendId(from, kNetPong);
    else if (id == kNetReliableFrame)
        HandleFrame(from, remote, data, size);
    else if (id == kNetAcknowledgement)
    {
        HandleAcknowledgement(remote, data, size);
        // The acknowledgement may have opened the window, so waiting frames go now rather than at
        // the next pump.
        SendFrames(from, remote, now);
    }
    else if (id == kNetDisconnectionNotification)
    {
        // With the peer erased, the notice's further copies come from an unknown address and are
        // ignored, so three copies give the caller one event.
        m_Remotes.erase(found);
        QueueId(from, kNetDisconnectionNotification);
    }
}
