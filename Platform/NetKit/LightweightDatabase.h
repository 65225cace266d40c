// The lightweight database over the network kit: a server keeps named tables of rows; a client
// asks it to add or update a row, or for a table's rows. This file holds the client's requests,
// the server's side of decoding them, and the table reply both sides share.
#pragma once

#include "Platform/NetKit/NetKit.h"

#include <string>
#include <vector>

enum DatabaseCellType : uint8_t
{
    kDatabaseNumeric = 0,
    kDatabaseText = 1,
    kDatabaseBinary = 2,
};

enum DatabaseRowMode : uint8_t
{
    kRowUpdateExisting = 0, // change the row of the given identifier only
    kRowUpdateOrAdd = 1,    // change it, or add it when missing
    kRowAddNew = 2,         // always a new row; the server names its identifier
};

struct DatabaseCell
{
    bool isEmpty = true;
    DatabaseCellType type = kDatabaseNumeric;
    double number = 0.0;
    std::string bytes; // text or binary contents

    bool operator==(const DatabaseCell& other) const
    {
        return isEmpty == other.isEmpty && type == other.type && number == other.number && bytes == other.bytes;
    }
    bool operator!=(const DatabaseCell& other) const { return !(*this == other); }
};

struct DatabaseColumn
{
    std::string name;
    DatabaseCellType type = kDatabaseNumeric;
};

struct DatabaseRow
{
    uint32_t rowId = 0;
    std::vector<DatabaseCell> cells; // one per column
};

struct DatabaseTable
{
    std::vector<DatabaseColumn> columns;
    std::vector<DatabaseRow> rows;
};

struct NamedDatabaseCell
{
    std::string columnName;
    DatabaseCell cell;
};

struct DatabaseUpdateRequest
{
    std::string table, password;
    DatabaseRowMode mode = kRowAddNew;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<NamedDatabaseCell> cells;
};

struct DatabaseQueryRequest
{
    std::string table, password;
    std::vector<std::string> columns; // empty: all
};

// The client: sends its requests through the peer it is attached to.
class LightweightDatabaseClient
{
public:
    void Attach(NetPeer* peer) { m_Peer = peer; }
    void Detach() { m_Peer = nullptr; }
    NetPeer* GetPeer() const { return m_Peer; }

    bool UpdateRow(const DatabaseUpdateRequest& request, const SystemAddress& server);
    bool QueryTable(const DatabaseQueryRequest& request, const SystemAddress& server);

private:
    NetPeer* m_Peer = nullptr;
};

void EncodeUpdateRequest(const DatabaseUpdateRequest& request, BitStream& out);
void EncodeQueryRequest(const DatabaseQueryRequest& request, BitStream& out);
// Both read past the identifier byte; false (and a partial result) for a short or bad stream.
bool DecodeUpdateRequest(BitStream& in, DatabaseUpdateRequest& request);
bool DecodeQueryRequest(BitStream& in, DatabaseQueryRequest& request);

// The query reply after its identifier byte: the columns, then the rows with one cell each.
void EncodeTable(const DatabaseTable& table, BitStream& out);
// False for a stream that ends early, names an unknown cell kind or holds more than it could;
// counts are checked against the bytes left before anything is reserved.
bool DecodeTable(BitStream& in, DatabaseTable& table);
