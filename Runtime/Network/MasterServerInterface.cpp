/*
 * Registers a running game with a master server and fetches lists of games, over two peers: the
 * host's own peer carries the registration row, m_QueryPeer the queries. A call that finds no
 * connection starts one, sets a pending flag and returns; ProcessPacket clears the flag once the
 * connection is accepted and repeats the call from the stored game type, name and comment.
 * NetworkUpdate has to run regularly, since it resends a changed row and drains the query peer.
 * Both paths share m_MasterAddress, which a redirect can move.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "Platform/Web/WebSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace
{
// The order here, in kCellTypes and in the cells RebuildRow fills must agree, because the three
// are matched by index alone.
const char* const kCellNames[8] = {"NAT",        "Game name", "Connected players", "Player limit",
                                   "Password protected", "IP address", "Port", "Comment"};
const DatabaseCellType kCellTypes[8] = {kDatabaseNumeric, kDatabaseText,   kDatabaseNumeric, kDatabaseNumeric,
                                        kDatabaseNumeric, kDatabaseBinary, kDatabaseNumeric, kDatabaseText};
// Cells of a host-list reply row: the server's own columns come first.
enum
{
    kReplyNat = 4,
    kReplyGameName,
    kReplyConnected,
    kReplyLimit,
    kReplyPassword,
    kReplyIP,
    kReplyPort,
    kReplyComment,
    kReplyGuid,
    kReplyColumns
};
// Entry 0 describes column kReplyNat, so column c is checked against entry c - kReplyNat; the
// port, column 10, uses entry 6.
const DatabaseCellType kReplyTypes[kReplyColumns - kReplyNat] = {
    kDatabaseNumeric, kDatabaseText, kDatabaseNumeric, kDatabaseNumeric, kDatabaseNumeric,
    kDatabaseBinary,  kDatabaseNumeric, kDatabaseText, kDatabaseText};

const int kConnectAttempts = 12;
const int kConnectIntervalMs = 500;
// Counted from the last QueryHostList call, even one that was ignored because a query was already
// pending.
const double kQueryPeerIdleSeconds = 20.0;
// RegisterHost calls this soon after the last row was sent are dropped silently; a row sent by
// SendHostUpdate counts too.
const double kRegisterIgnoreSeconds = 2.0;

const char kCannotResolve[] = "Cannot resolve master server address, you must be connected to the internet before "
                              "using it or set the address to something accessible to you.";
const char kMalformedHostList[] = "Received malformed data in the host list from the master server\n";

bool ListSystemInterfaces(std::vector<InterfaceAddress>& out)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        InterfaceAddress address;
        address.name = entry->ifa_name ? entry->ifa_name : "";
        address.up = (entry->ifa_flags & IFF_UP) != 0;
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        address.hasIPv4 = entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET;
        if (address.hasIPv4)
            address.binaryAddress = reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        out.push_back(address);
    }
    freeifaddrs(list);
    return true;
}

// Monotonic time for the query peer, so that setting the wall clock does not disturb its timing.
// Now() uses wall seconds instead.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

DatabaseCell NumberCell(double value)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = kDatabaseNumeric;
    cell.number = value;
    return cell;
}

DatabaseCell BytesCell(DatabaseCellType type, const std::string& bytes)
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = type;
    cell.bytes = bytes;
    return cell;
}

// A usable master server: a unicast IPv4 address (not 0, broadcast or multicast) and a port.
bool IsUsableServerAddress(const SystemAddress& address)
{
    const uint32_t host = ntohl(address.binaryAddress);
    return address.port != 0 && host != 0 && host != 0xFFFFFFFFu && (host >> 28) != 0xE;
}

// A 16-byte slot holds an address only when a NUL ends it inside the slot and the text is a
// dotted IPv4 address.
bool SlotAddress(const char* slot, std::string& text)
{
    const void* end = std::memchr(slot, 0, MasterServerInterface::kIPSlotSize);
    if (!end)
        return false;
    in_addr parsed;
    if (inet_pton(AF_INET, slot, &parsed) != 1)
        return false;
    text = slot;
    return true;
}

// A number cell of a host row as an int: false for a value no int holds (NaN, infinities, beyond
// the int range), whose conversion would be undefined.
bool CellInteger(const DatabaseCell& cell, int& value)
{
    // Written as a negated range test because NaN fails both comparisons and is refused that way.
    // A fraction inside the range is cut toward zero, so 3.9 gives 3.
    if (!(cell.number >= double(INT32_MIN) && cell.number <= double(INT32_MAX)))
        return false;
    value = int(cell.number);
    return true;
}

// The limit counts bytes: a text of 300 keeps its first 256, and one of exactly 256 stays whole.
std::string CutText(const std::string& text)
{
    return text.size() > MasterServerInterface::kMaxTextCell ? text.substr(0, MasterServerInterface::kMaxTextCell)
                                                             : text;
}
} // namespace

MasterServerSettings ParseMasterServerSettings(const std::string& text, const std::string& path)
{
    MasterServerSettings settings;
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value,
    // which the next test catches.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        ErrorString("Settings file " + path + " is not a JSON object; the master server has no default host");
        return settings;
    }
    // A missing section is no error and leaves the host empty. The test must also come before the
    // lookup below, since operator[] on a const document requires the key to exist.
    if (!document.contains("masterServer"))
        return settings;
    const nlohmann::json& section = document["masterServer"];
    if (!section.is_object())
    {
        ErrorString("Settings file " + path + ": \"masterServer\" is not an object; the master server has no default host");
        return settings;
    }
    if (section.contains("host"))
    {
        if (section["host"].is_string())
            settings.host = section["host"].get<std::string>();
        else
            ErrorString("Settings file " + path + ": \"masterServer\".host must be a text");
    }
    return settings;
}

MasterServerSettings ReadMasterServerSettings(const std::string& path)
{
    if (path.empty())
        return MasterServerSettings();
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives the defaults without a log line, whereas an empty file
    // goes on to the parser and is reported as not being a JSON object.
    if (!file)
        return MasterServerSettings();
    std::stringstream text;
    text << file.rdbuf();
    return ParseMasterServerSettings(text.str(), path);
}

MasterServerInterface::MasterServerInterface(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // The callback reads m_Clock on each call, so a clock set later through SetClock drives the
    // peer as well. Until then the peer runs on monotonic time.
    m_QueryPeer.reset(new NetPeer([this] { return m_Clock ? m_Clock() : SteadySeconds(); }));
    m_MasterAddress.port = kDefaultPort;
    m_ConfiguredAddress.port = kDefaultPort;
    m_LastQueryTime = Now();
    // Column names are set once here; RebuildRow and ForgetSentRow replace only the cell beside
    // each name.
    for (int i = 0; i < 8; ++i)
    {
        NamedDatabaseCell cell;
        cell.columnName = kCellNames[i];
        cell.cell.type = kCellTypes[i];
        m_RowCells.push_back(cell);
    }
}

MasterServerInterface::~MasterServerInterface()
{
    // Shuts the peer down while m_Clock, which its callback reads, still exists: members are
    // destroyed in reverse order of declaration, so m_Clock goes before m_QueryPeer.
    m_QueryPeer->Shutdown(0);
}

double MasterServerInterface::Now() const
{
    return m_Clock ? m_Clock() : double(std::time(nullptr));
}

int MasterServerInterface::LogLevel() const
{
    // Without a network host the level is 0, at which Error still logs and Info does not; only a
    // negative level silences errors.
    return m_Host ? m_Host->GetDebugLevel() : 0;
}

void MasterServerInterface::Info(const std::string& text) const
{
    if (LogLevel() > 0)
        LogString(text);
}

void MasterServerInterface::Error(const std::string& text) const
{
    if (LogLevel() >= 0)
        ErrorString(text);
}

void MasterServerInterface::Send(const MessageIdentifier& message, int value)
{
    // An installed sink replaces the broadcast to game objects; a message never goes to both.
    if (m_Sink)
    {
        m_Sink(message, value);
        return;
    }
    MessageData data;
    data.SetInt(value);
    SendMessageToEveryActiveGameObject(message, data);
}

void MasterServerInterface::SetMasterServerAddress(const std::string& host, int port)
{
    SystemAddress address;
    // The range is tested before narrowing to 16 bits, since 70000 would otherwise wrap to 4464.
    // Here it gives the default port.
    address.port = uint16_t(port > 0 && port < 65536 ? port : kDefaultPort);
    // With an empty host, or one that fails to resolve, the address stays 0, and
    // ResolveMasterServer then looks up the default host at the next use.
    if (!host.empty() && !ResolveIPv4Host(host, address.binaryAddress))
    {
        Error(kCannotResolve);
        address.binaryAddress = 0;
    }
    // Setting both also ends an earlier redirect and makes this address the one redirects may come
    // from.
    m_MasterAddress = m_ConfiguredAddress = address;
}

bool MasterServerInterface::ResolveMasterServer()
{
    // An address already set or resolved, or one moved by a redirect, is kept; the default host is
    // looked up only while the address is 0.
    if (m_MasterAddress.binaryAddress != 0)
        return true;
    // The settings file is read once and its result kept even if it names no host. The name lookup
    // below is tried again on each call until it succeeds.
    if (!m_DefaultHostKnown)
    {
        m_DefaultHost = ReadMasterServerSettings(DefaultServicesSettingsPath()).host;
        m_DefaultHostKnown = true;
    }
    uint32_t resolved = 0;
    if (!ResolveIPv4Host(m_DefaultHost, resolved))
    {
        Error(kCannotResolve);
        return false;
    }
    // Only the address is replaced; the port remains the one chosen earlier.
    m_MasterAddress.binaryAddress = resolved;
    m_ConfiguredAddress = m_MasterAddress;
    return true;
}

bool MasterServerInterface::HostPeerConnected()
{
    NetPeer* peer = m_Host ? m_Host->GetPeer() : nullptr;
    return peer && peer->IsConnected(m_MasterAddress);
}

// Starts a connection on the host's peer and returns without waiting for it. The outcome arrives
// as a packet in ProcessPacket, which finishes the registration. A missing peer is reported like a
// failed attempt.
void MasterServerInterface::ConnectForRegistration()
{
    NetPeer* peer = m_Host ? m_Host->GetPeer() : nullptr;
    const std::string host = m_MasterAddress.ToString(false);
    if (!peer || !peer->Connect(host.c_str(), m_MasterAddress.port, "", kConnectAttempts, kConnectIntervalMs))
    {
        Error("Internal error while attempting to connect to master server\n");
        Send(kOnFailedToConnectToMasterServer, -5);
        return;
    }
    Info(Format("Attempting to connect to master server at %s:%d", host.c_str(), int(m_MasterAddress.port)));
    // Set only once an attempt has started. SendHostUpdate reads this flag afterwards to learn
    // whether there is a connection to wait for.
    m_RegistrationPending = true;
}

int MasterServerInterface::GetIPs(char ips[kMaxIPs][kIPSlotSize])
{
    std::vector<InterfaceAddress> interfaces;
    const bool listed = m_ListInterfaces ? m_ListInterfaces(interfaces) : ListSystemInterfaces(interfaces);
    if (!listed)
    {
        PrintfConsole("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (const InterfaceAddress& entry : interfaces)
    {
        // The limit is tested before each write, so the slot array of kMaxIPs entries cannot be
        // overrun; further interfaces are left out.
        if (count >= kMaxIPs)
            break;
        if (!entry.up || !entry.hasIPv4)
            continue;
        in_addr address;
        address.s_addr = entry.binaryAddress;
        // Zero-filled because the whole slot is copied and later compared by RebuildRow. Stray
        // bytes after the NUL would make an unchanged row look new.
        char text[kIPSlotSize] = {};
        if (!inet_ntop(AF_INET, &address, text, sizeof(text)))
        {
            PrintfConsole("%s: inet_ntop failed!\n", entry.name.c_str());
            continue;
        }
        if (std::strcmp(text, "127.0.0.1") == 0)
            continue;
        std::memcpy(ips[count++], text, kIPSlotSize);
    }
    return count;
}

// Builds the row from the host's current state and compares it with the last one. If any cell
// differs, the new row is stored and true returned. The caller then has to send it, as the next
// call will find no difference.
bool MasterServerInterface::RebuildRow()
{
    char ips[kMaxIPs][kIPSlotSize] = {};
    const int count = GetIPs(ips);
    if (count == 0)
        Error("Could not retrieve internal IP address. Host registration failed.");
    // A host that is not dedicated counts itself as a player: with 3 connections and a maximum of
    // 31 the row says 4 and 32, on a dedicated server 3 and 31.
    const int self = m_DedicatedServer ? 0 : 1;
    std::vector<DatabaseCell> cells(8);
    cells[0] = NumberCell(m_Host && m_Host->UsesNAT() ? 1 : 0);
    cells[1] = BytesCell(kDatabaseText, m_GameName);
    cells[2] = NumberCell(m_Host ? m_Host->GetConnectionCount() + self : self);
    cells[3] = NumberCell(m_Host ? m_Host->GetMaxConnections() + self : self);
    cells[4] = NumberCell(m_Host && m_Host->HasIncomingPassword() ? 1 : 0);
    // Packs the addresses as consecutive 16-byte slots, so two of them make 32 bytes.
    // DecodeHostList splits the cell by the same slot size.
    cells[5] = BytesCell(kDatabaseBinary, std::string(&ips[0][0], size_t(count) * kIPSlotSize));
    cells[6] = NumberCell(m_Host ? m_Host->GetServerPort() : 0);
    cells[7] = BytesCell(kDatabaseText, m_Comment);
    bool changed = false;
    for (int i = 0; i < 8; ++i)
        changed = changed || cells[i] != m_RowCells[i].cell;
    if (!changed)
        return false;
    for (int i = 0; i < 8; ++i)
        m_RowCells[i].cell = cells[i];
    return true;
}

// Empties the stored cells but keeps their types. RebuildRow produces only filled cells, so its
// next comparison finds a change and the full row goes out.
void MasterServerInterface::ForgetSentRow()
{
    for (NamedDatabaseCell& cell : m_RowCells)
        cell.cell = DatabaseCell{true, cell.cell.type, 0.0, std::string()};
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // While a connection attempt is pending, or within two seconds of the last sent row, the call
    // does nothing and sends no event.
    if (m_RegistrationPending || Now() - m_LastUpdateTime < kRegisterIgnoreSeconds)
        return;
    if (gameType.empty())
    {
        Error("Empty game type given during host registration, aborting");
        Send(kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        Error("Empty game name given during host registration, aborting");
        Send(kOnMasterServerEvent, 1);
        return;
    }
    if (!m_Host || m_Host->GetServerPort() == 0 || !m_Host->GetPeer())
    {
        Error("It's not possible to register a host until it is running.");
        Send(kOnMasterServerEvent, 2);
        return;
    }
    // Stored before any connection is made, because ProcessPacket repeats this call from these
    // members once the connection is accepted. In that case the arguments are the members
    // themselves, so nothing may clear them earlier.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    m_RegistrationClient.Attach(m_Host->GetPeer());
    if (!ResolveMasterServer())
        return;
    if (!HostPeerConnected())
    {
        ConnectForRegistration();
        return;
    }
    // The result is ignored: an explicit registration sends the row whether or not it changed. The
    // call is still needed to fill m_RowCells.
    RebuildRow();
    m_LastUpdateTime = Now();
    DatabaseUpdateRequest request;
    request.table = m_GameType;
    request.mode = kRowAddNew;
    request.cells = m_RowCells;
    m_RegistrationClient.UpdateRow(request, m_MasterAddress);
    if (LogLevel() > 1)
    {
        const bool nat = m_Host->UsesNAT();
        LogString(Format("Sent host registration to master server, registering a %sNAT assisted game as\n "
                         "\"%s\", %d, %d, %s, \"%s\"",
                         nat ? "" : "non-", m_GameName.c_str(), int(m_RowCells[2].cell.number),
                         int(m_RowCells[3].cell.number),
                         m_Host->HasIncomingPassword() ? "password protected" : "not password protected",
                         m_Comment.c_str()));
    }
    // From here on NetworkUpdate sends periodic updates and no longer closes the query peer for
    // being idle.
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    if (m_RegistrationPending)
    {
        Info("Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    if (!m_Host || !m_Host->GetPeer() || !ResolveMasterServer())
        return;
    m_RegistrationClient.Attach(m_Host->GetPeer());
    if (!HostPeerConnected())
    {
        ConnectForRegistration();
        // True only if the attempt started. Once the connection is accepted, ProcessPacket then
        // calls this method again.
        m_UpdatePending = m_RegistrationPending;
        return;
    }
    // An unchanged row sends nothing and leaves m_LastUpdateTime alone. When the interval has
    // passed, each NetworkUpdate therefore compares again, and a later change goes out at once.
    if (!RebuildRow())
        return;
    m_LastUpdateTime = Now();
    DatabaseUpdateRequest request;
    request.table = m_GameType;
    request.cells = m_RowCells;
    // -1 means the master server has not yet given this host an identifier, so a new row is added.
    // Message 200 supplies the identifier used below.
    if (m_HostIdentifier == -1)
    {
        request.mode = kRowAddNew;
        m_RegistrationClient.UpdateRow(request, m_MasterAddress);
        Info("Sent new host update to master server");
    }
    else
    {
        request.mode = kRowUpdateOrAdd;
        request.hasRowId = true;
        // Message 200 stores the unsigned identifier as an int; this cast restores large values,
        // such as 4294967290, held as -6.
        request.rowId = uint32_t(m_HostIdentifier);
        m_RegistrationClient.UpdateRow(request, m_MasterAddress);
        Info(Format("Sent host update to master server with identifier %d", m_HostIdentifier));
    }
    m_Registered = true;
}

// Needs m_QueryClient attached to a connected query peer. The answer comes later as a packet,
// which ProcessPacket turns into m_HostList.
void MasterServerInterface::SendQuery()
{
    DatabaseQueryRequest request;
    request.table = m_GameType;
    m_QueryClient.QueryTable(request, m_MasterAddress);
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Stamped before the pending test, so repeated calls keep the query peer from being closed as
    // idle even when they are otherwise ignored.
    m_LastQueryTime = Now();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        Error("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveMasterServer())
        return;
    // An open connection is reused and the query goes out at once. The repeated call after an
    // accepted connection also takes this branch.
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterAddress))
    {
        m_QueryClient.Attach(m_QueryPeer.get());
        SendQuery();
        return;
    }
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 30))
    {
        Send(kOnFailedToConnectToMasterServer, -2);
        return;
    }
    m_QueryClient.Attach(m_QueryPeer.get());
    const std::string host = m_MasterAddress.ToString(false);
    if (!m_QueryPeer->Connect(host.c_str(), m_MasterAddress.port, "", kConnectAttempts, kConnectIntervalMs))
    {
        // A failed attempt sends a message only while the peer has a free connection; with all of
        // them in use it is merely logged.
        if (m_QueryPeer->NumberOfConnections() < m_QueryPeer->GetMaximumNumberOfPeers())
        {
            Error("Internal error while attempting to connect to master server.");
            Send(kOnFailedToConnectToMasterServer, -3);
        }
        else
            Error("Internal error while connecting to master server. Too many connected peers.");
        return;
    }
    // No query has been sent yet. When the connection is accepted, ProcessPacket clears this flag
    // and calls QueryHostList again.
    m_QueryPending = true;
}

void MasterServerInterface::NetworkUpdate()
{
    const double now = Now();
    // A rate of 0 or less turns periodic updates off, and so does a game name shorter than two
    // bytes. At the initial rate of 10, the row is looked at once more than ten seconds have
    // passed.
    if (m_UpdateRate > 0.0f && m_Registered && now - m_LastUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_RegistrationPending)
        SendHostUpdate();
    // Tested after the host update, so that a host which never queries still keeps its row
    // current.
    if (!m_QueryPeer->IsActive())
        return;
    if (!m_Registered && !m_RegistrationPending && now - m_LastQueryTime > kQueryPeerIdleSeconds)
    {
        m_QueryPeer->Shutdown(50);
        m_QueryClient.Detach();
        // A query still waiting for its connection ends with the peer; if the flag stayed set,
        // QueryHostList would ignore later calls.
        m_QueryPending = false;
        return;
    }
    // Bounded: a peer that floods cannot hold the frame.
    for (int handled = 0; handled < 256; ++handled)
    {
        std::unique_ptr<NetPacket> packet = m_QueryPeer->Receive();
        if (!packet)
            break;
        ProcessPacket(*packet);
    }
}

// Returns the session to its initial state, including update rate and dedicated flag. The hooks
// and the known default host stay, so a later call can resolve the address again.
void MasterServerInterface::NetworkOnApplicationQuit()
{
    m_QueryPeer->Shutdown(100);
    m_QueryClient.Detach();
    m_RegistrationClient.Detach();
    m_HostList.clear();
    m_MasterAddress = SystemAddress();
    m_MasterAddress.port = kDefaultPort;
    m_ConfiguredAddress = m_MasterAddress;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = m_QueryPending = m_UpdatePending = false;
    m_HostIdentifier = -1;
    m_Registered = false;
    m_UpdateRate = 10.0f;
    m_DedicatedServer = false;
    ForgetSentRow();
}

bool MasterServerInterface::DecodeHostList(BitStream& stream, const std::string& gameType, int logLevel,
                                           std::vector<HostData>& hosts)
{
    DatabaseTable table;
    if (!DecodeTable(stream, table))
        return false;
    // Requires at least 13 columns with the expected types from column 4 on; the first four may be
    // of any type and extra columns are allowed.
    bool layoutFits = table.columns.size() >= size_t(kReplyColumns);
    for (int c = kReplyNat; layoutFits && c < kReplyColumns; ++c)
        layoutFits = table.columns[size_t(c)].type == kReplyTypes[c - kReplyNat];
    hosts.reserve(table.rows.size());
    for (const DatabaseRow& row : table.rows)
    {
        const std::vector<DatabaseCell>& cells = row.cells;
        // layoutFits must come first, since it guards the indexing after it. A row lacking its
        // name, addresses, port or guid is skipped, while an unfitting layout skips every row and
        // still returns true.
        if (!layoutFits || cells[kReplyGameName].isEmpty || cells[kReplyIP].isEmpty || cells[kReplyIP].bytes.empty() ||
            cells[kReplyPort].isEmpty || cells[kReplyGuid].isEmpty)
        {
            if (logLevel >= 0)
                ErrorString(kMalformedHostList);
            continue;
        }
        HostData host;
        if (!CellInteger(cells[kReplyNat], host.useNat) || !CellInteger(cells[kReplyConnected], host.connectedPlayers) ||
            !CellInteger(cells[kReplyLimit], host.playerLimit) || !CellInteger(cells[kReplyPort], host.port))
        {
            if (logLevel >= 0)
                ErrorString(kMalformedHostList);
            continue;
        }
        host.gameType = gameType;
        host.gameName = CutText(cells[kReplyGameName].bytes);
        host.passwordProtected = cells[kReplyPassword].number != 0.0;
        host.comment = CutText(cells[kReplyComment].bytes);
        host.guid = cells[kReplyGuid].bytes;
        const std::string& ips = cells[kReplyIP].bytes;
        // The cell must consist of whole slots: 40 bytes leave a remainder of 8, so no address is
        // taken. The host is still listed, with an empty IP list.
        if (ips.size() % kIPSlotSize != 0)
        {
            if (logLevel >= 0)
                ErrorString(Format("Malformed data inside IP information packet. Size was %f", double(ips.size())));
        }
        else
        {
            // For 32 bytes this visits offsets 0 and 16. A slot starting with NUL ends the list,
            // whereas one that is not an IPv4 text is passed over and does not count toward the
            // limit of ten.
            for (size_t offset = 0; offset < ips.size() && host.IP.size() < kMaxIPs; offset += kIPSlotSize)
            {
                if (ips[offset] == '\0')
                    break;
                std::string text;
                if (SlotAddress(ips.data() + offset, text))
                    host.IP.push_back(text);
            }
        }
        hosts.push_back(std::move(host));
    }
    return true;
}

void MasterServerInterface::HandleRedirect(const NetPacket& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    // Skips the message number; the master server's address follows, then the facilitator's.
    stream.IgnoreBytes(1);
    SystemAddress master, facilitator;
    if (!stream.ReadAddress(master) || !stream.ReadAddress(facilitator))
    {
        Error("Received a truncated redirect from the master server");
        return;
    }
    // ProcessPacket admits only packets from m_MasterAddress, and this test also requires the
    // configured address. After one redirect the two differ, so the new server cannot redirect
    // again.
    if (packet.systemAddress != m_ConfiguredAddress)
    {
        Error(Format("Refused a master server redirect from %s: only the configured master server may redirect",
                     packet.systemAddress.ToString().c_str()));
        return;
    }
    if (!IsUsableServerAddress(master) || !IsUsableServerAddress(facilitator))
    {
        Error(Format("Refused a master server redirect to %s with facilitator %s", master.ToString().c_str(),
                     facilitator.ToString().c_str()));
        return;
    }
    // Copied before m_MasterAddress changes, because the old connection is closed by this address
    // further down.
    const SystemAddress previous = m_MasterAddress;
    if (m_Host)
    {
        m_Host->SetFacilitatorAddress(facilitator);
        m_Host->SetOldMasterServerAddress(previous);
    }
    m_MasterAddress = master;
    // SendHostUpdate returns early while a registration is pending, so the flags of the old
    // connection are cleared before it is called.
    m_RegistrationPending = m_UpdatePending = m_Registered = false;
    if (m_Host && m_Host->IsServer())
    {
        if (NetPeer* peer = m_Host->GetPeer())
            peer->CloseConnection(previous, true);
        Info(Format("Redirecting master server host updates to %s", master.ToString().c_str()));
        Info(Format("Changing facilitator location to %s", facilitator.ToString().c_str()));
        // The new master server has not seen this row: send it whole.
        ForgetSentRow();
        // The identifier was given by the old server. Without it the next SendHostUpdate adds a
        // row instead of updating one.
        m_HostIdentifier = -1;
        SendHostUpdate();
    }
    else
    {
        Info(Format("Redirecting master server host list queries to %s", master.ToString().c_str()));
        Info(Format("Changing facilitator location to %s", facilitator.ToString().c_str()));
        m_QueryPeer->Shutdown(200);
        m_QueryClient.Detach();
        // Must be false before the next call, which would otherwise return without starting a
        // connection to the new address.
        m_QueryPending = false;
        QueryHostList(m_GameType);
    }
}

bool MasterServerInterface::ProcessPacket(const NetPacket& packet)
{
    // This also drops late packets from the old server after a redirect, and an empty packet,
    // which has no message number to read.
    if (packet.data.empty() || packet.systemAddress != m_MasterAddress)
        return false;
    const std::string from = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
    case kNetConnectionAccepted:
        Info(Format("Connected to master server at %s", from.c_str()));
        if (m_RegistrationPending)
        {
            // Each flag is cleared before its call is repeated, because RegisterHost,
            // QueryHostList and SendHostUpdate return early while their own flag is set.
            m_RegistrationPending = false;
            RegisterHost(m_GameType, m_GameName, m_Comment);
        }
        if (m_QueryPending)
        {
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        // If RegisterHost has just sent the row, this finds no change and sends nothing. If it was
        // dropped by its two-second limit, the row goes out here.
        if (m_UpdatePending)
        {
            m_UpdatePending = false;
            SendHostUpdate();
        }
        break;
    case kNetConnectionAttemptFailed:
        Error(Format("Failed to connect to master server at %s", from.c_str()));
        Send(kOnFailedToConnectToMasterServer, 15);
        // A query that never connected is over too, or every later query would be ignored.
        m_RegistrationPending = m_UpdatePending = m_Registered = m_QueryPending = false;
        break;
    case kNetAlreadyConnected:
        Error("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
              "disconnection.");
        Send(kOnFailedToConnectToMasterServer, 16);
        m_QueryPending = false;
        break;
    case kNetDisconnectionNotification:
        Info("Disconnected from master server");
        Send(kOnDisconnectedFromMasterServer, 19);
        m_QueryPending = false;
        break;
    case kNetConnectionLost:
        if (m_Host && m_Host->IsServer())
        {
            Info("Lost connection to master server, reconnecting and resending host info");
            // Clearing the pending flag lets SendHostUpdate start a new attempt. m_Registered
            // becomes true again only when a row has been sent.
            m_RegistrationPending = m_UpdatePending = m_Registered = false;
            ForgetSentRow(); // the row is sent again even though it did not change
            SendHostUpdate();
        }
        else
        {
            Error("Connection with master server lost");
            Send(kOnDisconnectedFromMasterServer, 20);
            m_QueryPending = false;
        }
        break;
    case kNetConnectionBanned:
        Error("Temporarily banned from the master server");
        Send(kOnFailedToConnectToMasterServer, 22);
        break;
    case kNetDatabaseQueryReply:
    {
        Info("Incoming host list query response from master server.");
        BitStream stream(packet.data.data(), packet.data.size());
        stream.IgnoreBytes(1);
        std::vector<HostData> hosts;
        if (!DecodeHostList(stream, m_GameType, LogLevel(), hosts))
        {
            Error(kMalformedHostList);
            // An unreadable table leaves no partial result: the previous list is replaced by an
            // empty one and the event is sent all the same.
            hosts.clear();
        }
        // The list changes only after decoding has ended, and before the event, so a receiver that
        // reads it sees the new hosts.
        m_HostList.swap(hosts);
        Send(kOnMasterServerEvent, 4);
        break;
    }
    case kNetDatabaseUnknownTable:
        Error("Unkown game type");
        break;
    case kNetDatabaseIncorrectPassword:
        Error("Incorrect master server password");
        break;
    case 200:
    {
        BitStream stream(packet.data.data(), packet.data.size());
        stream.IgnoreBytes(1);
        uint32_t identifier = 0;
        if (!stream.ReadU32(identifier))
        {
            Error("Received a truncated host identifier from the master server");
            break;
        }
        Info(Format("Received identifier %u from master server", identifier));
        // SendHostUpdate uses this from now on to address the existing row.
        m_HostIdentifier = int(identifier);
        Send(kOnMasterServerEvent, 3);
        break;
    }
    case 201:
        HandleRedirect(packet);
        break;
    case 202:
    {
        BitStream stream(packet.data.data(), packet.data.size());
        stream.IgnoreBytes(1);
        uint32_t length = 0;
        // The claimed length is checked against the bytes left before the string is allocated, so
        // a false length can neither cause a huge allocation nor a read past the packet.
        if (!stream.ReadU32(length) || length > stream.GetNumberOfUnreadBytes())
        {
            Error(Format("Message from master server claims %u bytes but its packet holds %u", length,
                         unsigned(stream.GetNumberOfUnreadBytes())));
            break;
        }
        std::string text(length, '\0');
        stream.ReadBytes(&text[0], length);
        Info(Format("Message from master server: %s", text.c_str()));
        break;
    }
    default:
        Error(Format("Unknown message from master server (%s) %d", from.c_str(), int(packet.data[0])));
        break;
    }
    // True says that the packet came from the master server, even if its message was unknown or
    // truncated.
    return true;
}
