// A host-list reply of 1,000 rows decoded into host records (what the client does with every
// query reply), beside copying the same bytes into a fresh buffer: the floor any decoder stands
// on. Time per row is reported for both.
#include <benchmark/benchmark.h>

#include "Platform/NetKit/LightweightDatabase.h"
#include "Runtime/Network/MasterServerInterface.h"

#include <string>
#include <vector>

namespace
{
// Times the decoding of a host-list reply and, as a lower bound, a copy of the same bytes. Reply
// builds a table of rows, encodes it into a bit stream and keeps the bytes for the rest of the
// process. Both benchmarks fetch them before their loops, so the encoding is never timed. Report
// turns the iteration count into time per row.
const int kRows = 1000;

// Fills both number and bytes whatever the type; callers pass 0 as the number of text and binary
// cells.
DatabaseCell Cell(DatabaseCellType type, double number, const std::string& bytes = std::string())
{
    DatabaseCell cell;
    cell.isEmpty = false;
    cell.type = type;
    cell.number = number;
    cell.bytes = bytes;
    return cell;
}

const std::vector<uint8_t>& Reply()
{
    static const std::vector<uint8_t> bytes = [] {
        DatabaseTable table;
        // Names, types and the cells of each row are matched by position, so a column added or
        // moved here must change in all three lists.
        const char* names[13] = {"Row id", "Last update", "System address", "Owner", "NAT", "Game name",
                                 "Connected players", "Player limit", "Password protected", "IP address",
                                 "Port", "Comment", "Host key"};
        const DatabaseCellType types[13] = {kDatabaseNumeric, kDatabaseNumeric, kDatabaseText, kDatabaseNumeric,
                                            kDatabaseNumeric, kDatabaseText, kDatabaseNumeric, kDatabaseNumeric,
                                            kDatabaseNumeric, kDatabaseBinary, kDatabaseNumeric, kDatabaseText,
                                            kDatabaseText};
        for (int c = 0; c < 13; ++c)
            table.columns.push_back({names[c], types[c]});
        for (int r = 0; r < kRows; ++r)
        {
            std::string ip = "10.0." + std::to_string(r / 256) + "." + std::to_string(r % 256);
            ip.resize(16, '\0');
            DatabaseRow row;
            row.rowId = uint32_t(r);
            row.cells = {Cell(kDatabaseNumeric, r), Cell(kDatabaseNumeric, 0), Cell(kDatabaseText, 0, "127.0.0.1"),
                         Cell(kDatabaseNumeric, 1), Cell(kDatabaseNumeric, 0),
                         Cell(kDatabaseText, 0, "Hill climb " + std::to_string(r)), Cell(kDatabaseNumeric, 3),
                         Cell(kDatabaseNumeric, 8), Cell(kDatabaseNumeric, 0), Cell(kDatabaseBinary, 0, ip),
                         Cell(kDatabaseNumeric, 7000 + r), Cell(kDatabaseText, 0, "a comment"),
                         Cell(kDatabaseText, 0, "host-" + std::to_string(r))};
            table.rows.push_back(row);
        }
        BitStream stream;
        EncodeTable(table, stream);
        // Copied out because the stream is local to the lambda.
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    }();
    return bytes;
}

// kIsRate divides the rows by the elapsed seconds and kInvert flips the result: 10 iterations in
// 0.05 s are 10,000 rows, or 5 microseconds each.
void Report(benchmark::State& state)
{
    // Seconds per row: rows per second, inverted.
    state.counters["s_per_row"] =
        benchmark::Counter(double(state.iterations()) * kRows, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void HostListDecode_mirel(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Reply();
    for (auto _ : state)
    {
        // Decoding consumes the stream, so each iteration needs a new one. The host vector is new
        // too, which puts its growth in the measured time.
        BitStream stream(bytes.data(), bytes.size());
        std::vector<HostData> hosts;
        MasterServerInterface::DecodeHostList(stream, "truck", 0, hosts);
        benchmark::DoNotOptimize(hosts.data());
    }
    Report(state);
}

void HostListDecode_copy(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Reply();
    for (auto _ : state)
    {
        // Allocating and freeing the copy are timed along with the copying.
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        benchmark::DoNotOptimize(copy.data());
    }
    Report(state);
}
} // namespace

BENCHMARK(HostListDecode_mirel)->Name("HostListDecode1000@mirel");
BENCHMARK(HostListDecode_copy)->Name("HostListDecode1000@copy");
