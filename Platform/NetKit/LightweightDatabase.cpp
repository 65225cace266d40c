/*
 * Turns database requests and table replies into bytes and back, and sends the client's requests
 * through its NetPeer. Each encoder and its decoder must agree field for field, since the stream
 * carries no field names or tags. The request encoders write the identifier byte themselves, while
 * the decoders expect the caller to have read it already. Decoders stop at the first field that
 * does not fit and return false, leaving what was read so far in the output.
 */
#include "Platform/NetKit/LightweightDatabase.h"

namespace
{
// A number takes 8 bytes; text and binary take a 32-bit length and then the bytes. The type itself
// is not written here, so ReadCellValue needs cell.type set beforehand.
void WriteCellValue(const DatabaseCell& cell, BitStream& out)
{
    if (cell.type == kDatabaseNumeric)
        out.WriteDouble(cell.number);
    else
    {
        out.WriteU32(uint32_t(cell.bytes.size()));
        out.WriteBytes(cell.bytes.data(), cell.bytes.size());
    }
}

bool ReadCellValue(BitStream& in, DatabaseCell& cell)
{
    if (cell.type == kDatabaseNumeric)
        return in.ReadDouble(cell.number);
    uint32_t size = 0;
    // The length is checked against what is left before the resize, so a false length of 4 billion
    // fails here without allocating anything.
    if (!in.ReadU32(size) || size > in.GetNumberOfUnreadBytes())
        return false;
    cell.bytes.resize(size);
    return in.ReadBytes(&cell.bytes[0], size);
}

bool ReadCellType(BitStream& in, DatabaseCellType& type)
{
    uint8_t value = 0;
    // The range check relies on kDatabaseBinary being the highest type; a new type must extend
    // this test.
    if (!in.ReadU8(value) || value > kDatabaseBinary)
        return false;
    type = DatabaseCellType(value);
    return true;
}

// True means the peer took the message for a connected server, not that it arrived. Without an
// attached peer the answer is false.
bool SendThrough(NetPeer* peer, const BitStream& stream, const SystemAddress& server)
{
    return peer && peer->Send(stream, server);
}
} // namespace

void EncodeUpdateRequest(const DatabaseUpdateRequest& request, BitStream& out)
{
    out.WriteU8(kNetDatabaseUpdateRow);
    out.WriteString(request.table);
    out.WriteString(request.password);
    out.WriteU8(request.mode);
    out.WriteU8(request.hasRowId ? 1 : 0);
    if (request.hasRowId)
        out.WriteU32(request.rowId);
    // The count is one byte, so this limit and the loop's must stay equal: of 300 cells, the count
    // says 255 and the first 255 are written.
    out.WriteU8(uint8_t(std::min<size_t>(request.cells.size(), 255)));
    for (size_t i = 0; i < request.cells.size() && i < 255; ++i)
    {
        const NamedDatabaseCell& named = request.cells[i];
        out.WriteString(named.columnName);
        out.WriteU8(named.cell.type);
        // An empty cell is just its name, type and this flag; no value follows, and the decoder
        // skips the value on the same flag.
        out.WriteU8(named.cell.isEmpty ? 1 : 0);
        if (!named.cell.isEmpty)
            WriteCellValue(named.cell, out);
    }
}

bool DecodeUpdateRequest(BitStream& in, DatabaseUpdateRequest& request)
{
    uint8_t mode = 0, hasRowId = 0, count = 0;
    if (!in.ReadString(request.table) || !in.ReadString(request.password) || !in.ReadU8(mode) || mode > kRowAddNew ||
        !in.ReadU8(hasRowId))
        return false;
    request.mode = DatabaseRowMode(mode);
    request.hasRowId = hasRowId != 0;
    // Without a row identifier in the stream, request.rowId keeps whatever value it had, so look
    // at hasRowId first.
    if (request.hasRowId && !in.ReadU32(request.rowId))
        return false;
    if (!in.ReadU8(count))
        return false;
    // Cells are appended below, so those of an earlier decode into the same object must go first.
    request.cells.clear();
    for (uint8_t i = 0; i < count; ++i)
    {
        NamedDatabaseCell named;
        uint8_t empty = 0;
        if (!in.ReadString(named.columnName) || !ReadCellType(in, named.cell.type) || !in.ReadU8(empty))
            return false;
        named.cell.isEmpty = empty != 0;
        if (!named.cell.isEmpty && !ReadCellValue(in, named.cell))
            return false;
        request.cells.push_back(std::move(named));
    }
    return true;
}

void EncodeQueryRequest(const DatabaseQueryRequest& request, BitStream& out)
{
    out.WriteU8(kNetDatabaseQueryTable);
    out.WriteString(request.table);
    out.WriteString(request.password);
    out.WriteU8(uint8_t(std::min<size_t>(request.columns.size(), 255)));
    for (size_t i = 0; i < request.columns.size() && i < 255; ++i)
        out.WriteString(request.columns[i]);
    // DecodeQueryRequest insists on both of these count bytes, so they are written even though
    // nothing follows them.
    out.WriteU8(0); // filters
    out.WriteU8(0); // row identifiers
}

bool DecodeQueryRequest(BitStream& in, DatabaseQueryRequest& request)
{
    uint8_t count = 0, filters = 0, rowIds = 0;
    if (!in.ReadString(request.table) || !in.ReadString(request.password) || !in.ReadU8(count))
        return false;
    request.columns.clear();
    for (uint8_t i = 0; i < count; ++i)
    {
        std::string column;
        if (!in.ReadString(column))
            return false;
        request.columns.push_back(column);
    }
    return in.ReadU8(filters) && in.ReadU8(rowIds);
}

void EncodeTable(const DatabaseTable& table, BitStream& out)
{
    out.WriteU16(uint16_t(table.columns.size()));
    for (const DatabaseColumn& column : table.columns)
    {
        out.WriteString(column.name);
        out.WriteU8(column.type);
    }
    out.WriteU32(uint32_t(table.rows.size()));
    for (const DatabaseRow& row : table.rows)
    {
        out.WriteU32(row.rowId);
        for (size_t c = 0; c < table.columns.size(); ++c)
        {
            // A row shorter than the column list is filled up with empty cells, so each row on the
            // wire has exactly one flag per column.
            const bool present = c < row.cells.size() && !row.cells[c].isEmpty;
            out.WriteU8(present ? 0 : 1);
            if (present)
            {
                // The value is written as the column's type, because the reader knows only that
                // type. The cell is copied so that the const row stays unchanged.
                DatabaseCell cell = row.cells[c];
                cell.type = table.columns[c].type;
                WriteCellValue(cell, out);
            }
        }
    }
}

bool DecodeTable(BitStream& in, DatabaseTable& table)
{
    table.columns.clear();
    table.rows.clear();
    uint16_t columnCount = 0;
    // A column takes at least three bytes; a row at least four and one per column.
    if (!in.ReadU16(columnCount) || size_t(columnCount) * 3 > in.GetNumberOfUnreadBytes())
        return false;
    table.columns.resize(columnCount);
    for (DatabaseColumn& column : table.columns)
        if (!in.ReadString(column.name) || !ReadCellType(in, column.type))
            return false;
    uint32_t rowCount = 0;
    // Computed in 64 bits, so that a huge row count cannot wrap to a small product. With 2 columns
    // a row takes at least 6 bytes, so 10 rows need 60 bytes left or the table is refused before
    // the resize.
    if (!in.ReadU32(rowCount) || uint64_t(rowCount) * (4 + columnCount) > in.GetNumberOfUnreadBytes())
        return false;
    table.rows.resize(rowCount);
    for (DatabaseRow& row : table.rows)
    {
        if (!in.ReadU32(row.rowId))
            return false;
        row.cells.resize(columnCount);
        for (uint16_t c = 0; c < columnCount; ++c)
        {
            DatabaseCell& cell = row.cells[c];
            uint8_t empty = 0;
            if (!in.ReadU8(empty))
                return false;
            // Set before ReadCellValue, which chooses between number and bytes by it.
            cell.type = table.columns[c].type;
            cell.isEmpty = empty != 0;
            if (!cell.isEmpty && !ReadCellValue(in, cell))
                return false;
        }
    }
    return true;
}

bool LightweightDatabaseClient::UpdateRow(const DatabaseUpdateRequest& request, const SystemAddress& server)
{
    BitStream stream;
    EncodeUpdateRequest(request, stream);
    return SendThrough(m_Peer, stream, server);
}

bool LightweightDatabaseClient::QueryTable(const DatabaseQueryRequest& request, const SystemAddress& server)
{
    BitStream stream;
    EncodeQueryRequest(request, stream);
    return SendThrough(m_Peer, stream, server);
}
