// Sends one input, cut into datagrams, from a UDP socket on 127.0.0.1 to a network-kit peer
// that a well-formed handshake of that socket connected first; the peer sends back every message
// it hands out. The input is a run of datagrams, each behind its 16-bit length (network order).
// Whatever the datagrams hold (frames out of order, repeated, cut off or overlapping, forged
// acknowledgements, handshakes again), every packet the peer hands out is non-empty, holds no
// more than the largest message, and application data comes only from the connected socket.
#include "Platform/NetKit/NetKit.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
class RawSocket
{
public:
    RawSocket()
    {
        m_Socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_Socket < 0 || bind(m_Socket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
            __builtin_trap();
        socklen_t length = sizeof(local);
        getsockname(m_Socket, reinterpret_cast<sockaddr*>(&local), &length);
        m_Address.binaryAddress = local.sin_addr.s_addr;
        m_Address.port = ntohs(local.sin_port);
    }
    ~RawSocket() { close(m_Socket); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    void SendTo(const SystemAddress& to, const uint8_t* data, size_t size)
    {
        sockaddr_in remote = {};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = to.binaryAddress;
        remote.sin_port = htons(to.port);
        sendto(m_Socket, data, size, 0, reinterpret_cast<sockaddr*>(&remote), sizeof(remote));
    }
    // What the peer sent back is read and dropped, so that the socket's buffer never fills.
    void Drain()
    {
        uint8_t buffer[2048];
        while (recv(m_Socket, buffer, sizeof(buffer), 0) > 0)
        {
        }
    }
    const SystemAddress& Address() const { return m_Address; }

private:
    int m_Socket = -1;
    SystemAddress m_Address;
};

void Check(const NetPacket& packet, const SystemAddress& sender)
{
    if (packet.data.empty() || packet.data.size() > NetPeer::kMaxMessageSize)
        __builtin_trap();
    if (packet.data[0] >= kNetUserPacketStart && packet.systemAddress != sender)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzConsole();
    double now = 1000.0;
    NetPeer peer([&now] { return now; });
    peer.SetMaximumIncomingConnections(2);
    if (!peer.Startup(2, 0, 0, "127.0.0.1"))
        __builtin_trap();
    const SystemAddress peerAddress = peer.GetBoundAddress().binaryAddress != 0
                                          ? peer.GetBoundAddress()
                                          : SystemAddress{htonl(INADDR_LOOPBACK), peer.GetBoundAddress().port};
    RawSocket sender;
    BitStream request;
    request.WriteU8(kNetConnectionRequest);
    request.WriteString("");
    request.WriteU32(0x5eed);
    sender.SendTo(peerAddress, request.GetData(), request.GetNumberOfBytesUsed());
    auto pump = [&] {
        while (std::unique_ptr<NetPacket> packet = peer.Receive())
        {
            Check(*packet, sender.Address());
            if (packet->data[0] >= kNetUserPacketStart)
            {
                FuzzInputAccepted();
                BitStream echo(packet->data.data(), packet->data.size());
                peer.Send(echo, packet->systemAddress);
            }
        }
        sender.Drain();
    };
    pump();
    if (!peer.IsConnected(sender.Address()))
        __builtin_trap();
    size_t at = 0;
    while (at + 2 <= size)
    {
        const size_t length = (size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        const size_t taken = length < size - at ? length : size - at;
        if (taken > 0)
            sender.SendTo(peerAddress, data + at, taken);
        at += taken;
        now += 0.1;
        pump();
    }
    peer.Shutdown(0);
    return 0;
}
