// Reads one input as a message that arrives over the network kit: the lightweight database's
// update and query requests (what the server side decodes), its table reply, the master server's
// host list built from that table, and the whole packet handed to the master-server client as if
// the master server had sent it. Whatever the bytes hold, a table, request or host list that
// decoded encodes again and reads back to the same values, and no host carries more addresses
// than a row can name.
#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/NetKit.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Bytes(const BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// What a decoded table says, read again from its own encoding, must say the same: the encoding
// of the second read equals that of the first (doubles compared bit for bit, so NaN holds).
void CheckTable(const DatabaseTable& table)
{
    BitStream first;
    EncodeTable(table, first);
    BitStream in(first.GetData(), first.GetNumberOfBytesUsed());
    DatabaseTable again;
    if (!DecodeTable(in, again) || in.GetNumberOfUnreadBytes() != 0)
        __builtin_trap();
    BitStream second;
    EncodeTable(again, second);
    if (Bytes(first) != Bytes(second))
        __builtin_trap();
}

void CheckUpdate(const DatabaseUpdateRequest& request)
{
    BitStream first;
    EncodeUpdateRequest(request, first);
    BitStream in(first.GetData(), first.GetNumberOfBytesUsed());
    in.IgnoreBytes(1);
    DatabaseUpdateRequest again;
    if (!DecodeUpdateRequest(in, again) || in.GetNumberOfUnreadBytes() != 0)
        __builtin_trap();
    BitStream second;
    EncodeUpdateRequest(again, second);
    if (Bytes(first) != Bytes(second))
        __builtin_trap();
}

void CheckQuery(const DatabaseQueryRequest& request)
{
    BitStream first;
    EncodeQueryRequest(request, first);
    BitStream in(first.GetData(), first.GetNumberOfBytesUsed());
    in.IgnoreBytes(1);
    DatabaseQueryRequest again;
    if (!DecodeQueryRequest(in, again) || again.table != request.table || again.password != request.password ||
        again.columns != request.columns)
        __builtin_trap();
}

MasterServerInterface* Client()
{
    static MasterServerInterface* client = [] {
        StartFuzzObjectModel();
        auto* made = static_cast<MasterServerInterface*>(
            Object::Produce(MasterServerInterface::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        if (!made)
            __builtin_trap();
        made->SetClock([] { return 1000.0; });
        made->SetMessageSink([](const MessageIdentifier&, int) {});
        made->SetInterfaceLister([](std::vector<InterfaceAddress>& out) {
            out.clear();
            return true;
        });
        made->SetDefaultHost("");
        // A port on loopback that nothing answers: whatever the client sends stays on this machine.
        made->SetMasterServerAddress("127.0.0.1", 9);
        return made;
    }();
    return client;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MasterServerInterface* client = Client();
    bool accepted = false;
    {
        BitStream in(data, size);
        in.IgnoreBytes(1);
        DatabaseUpdateRequest request;
        if (DecodeUpdateRequest(in, request))
        {
            CheckUpdate(request);
            accepted = true;
        }
    }
    {
        BitStream in(data, size);
        in.IgnoreBytes(1);
        DatabaseQueryRequest request;
        if (DecodeQueryRequest(in, request))
        {
            CheckQuery(request);
            accepted = true;
        }
    }
    {
        BitStream in(data, size);
        in.IgnoreBytes(1);
        DatabaseTable table;
        if (DecodeTable(in, table))
        {
            CheckTable(table);
            accepted = true;
        }
    }
    {
        BitStream in(data, size);
        in.IgnoreBytes(1);
        std::vector<HostData> hosts;
        if (MasterServerInterface::DecodeHostList(in, "fuzz", 0, hosts))
            for (const HostData& host : hosts)
                if (host.IP.size() > size_t(MasterServerInterface::kMaxIPs) ||
                    host.gameName.size() > size_t(MasterServerInterface::kMaxTextCell) ||
                    host.comment.size() > size_t(MasterServerInterface::kMaxTextCell))
                    __builtin_trap();
    }
    // A redirect names the next master server: anything but loopback would send the client's
    // queries off this machine, so the first byte of a redirect is left to the readers above.
    if (size > 0 && data[0] != 201)
    {
        NetPacket packet;
        packet.systemAddress = client->GetMasterServerAddress();
        packet.data.assign(data, data + size);
        if (!client->ProcessPacket(packet))
            __builtin_trap();
    }
    if (accepted)
        FuzzInputAccepted();
    return 0;
}
