// A UDP relay on 127.0.0.1 between peers and one target peer, over which datagrams are lost,
// repeated and reordered at set rates from a seed. Each client address gets a socket of its own
// towards the target, so the target tells the clients apart. It has no thread: Pump() moves what
// arrived since the last call.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <vector>

class LossyRelay
{
public:
    struct Counts
    {
        int forwarded = 0;
        int dropped = 0;
        int duplicated = 0;
        int reordered = 0;
    };

    LossyRelay(uint16_t targetPort, uint32_t seed, double drop = 0.30, double duplicate = 0.05, double reorder = 0.10)
        : m_Random(seed), m_Drop(drop), m_Duplicate(duplicate), m_Reorder(reorder)
    {
        m_Target.sin_family = AF_INET;
        m_Target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_Target.sin_port = htons(targetPort);
        m_Front = OpenSocket();
    }
    ~LossyRelay()
    {
        close(m_Front);
        for (const Leg& leg : m_Legs)
            close(leg.socket);
    }
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    uint16_t Port() const
    {
        sockaddr_in local = {};
        socklen_t length = sizeof(local);
        getsockname(m_Front, reinterpret_cast<sockaddr*>(&local), &length);
        return ntohs(local.sin_port);
    }

    void Pump()
    {
        // What was held back last time goes now, after what came after it.
        std::vector<Held> held;
        held.swap(m_Held);
        uint8_t buffer[65536];
        sockaddr_in from = {};
        socklen_t length = sizeof(from);
        for (ssize_t got; (got = recvfrom(m_Front, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length)) > 0;
             length = sizeof(from))
            Forward(LegFor(from).socket, m_Target, buffer, size_t(got));
        for (size_t i = 0; i < m_Legs.size(); ++i)
            for (ssize_t got; (got = recv(m_Legs[i].socket, buffer, sizeof(buffer), 0)) > 0;)
                Forward(m_Front, m_Legs[i].client, buffer, size_t(got));
        for (const Held& late : held)
            Send(late.socket, late.to, late.bytes.data(), late.bytes.size());
    }

    const Counts& GetCounts() const { return m_Counts; }

private:
    struct Leg
    {
        sockaddr_in client;
        int socket;
    };
    struct Held
    {
        int socket;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
    };

    static int OpenSocket()
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in local = {};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        return fd;
    }

    Leg& LegFor(const sockaddr_in& client)
    {
        for (Leg& leg : m_Legs)
            if (leg.client.sin_addr.s_addr == client.sin_addr.s_addr && leg.client.sin_port == client.sin_port)
                return leg;
        m_Legs.push_back(Leg{client, OpenSocket()});
        return m_Legs.back();
    }

    // A uniform value in [0, 1) from the generator's raw output, the same on every library.
    double Draw() { return double(m_Random()) / 4294967296.0; }

    void Forward(int socket, const sockaddr_in& to, const uint8_t* data, size_t size)
    {
        const double fate = Draw();
        if (fate < m_Drop)
        {
            ++m_Counts.dropped;
            return;
        }
        if (fate < m_Drop + m_Reorder)
        {
            ++m_Counts.reordered;
            m_Held.push_back(Held{socket, to, std::vector<uint8_t>(data, data + size)});
            return;
        }
        Send(socket, to, data, size);
        if (fate < m_Drop + m_Reorder + m_Duplicate)
        {
            ++m_Counts.duplicated;
            Send(socket, to, data, size);
        }
    }

    void Send(int socket, const sockaddr_in& to, const uint8_t* data, size_t size)
    {
        ++m_Counts.forwarded;
        sendto(socket, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }

    std::mt19937 m_Random;
    double m_Drop, m_Duplicate, m_Reorder;
    sockaddr_in m_Target = {};
    int m_Front = -1;
    std::vector<Leg> m_Legs;
    std::vector<Held> m_Held;
    Counts m_Counts;
};
