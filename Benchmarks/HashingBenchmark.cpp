// CRC-32 of the bundle check against zlib's crc32 over the same buffers.
#include "Runtime/Utilities/CRC32.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
// Compares the throughput of the engine's CRC-32 with zlib's on buffers of 4 KiB and 1 MiB. The
// fixed seed gives both benchmarks the same bytes, which are made before the timing loop.
std::vector<uint8_t> RandomBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(7);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

void Crc32Mirel(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = RandomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        // The starting value of all ones and the final inversion are applied here by the caller,
        // while zlib's crc32 does both itself from a start of 0.
        const uint32_t crc = ComputeCRC32(0xFFFFFFFFu, bytes.data(), bytes.size()) ^ 0xFFFFFFFFu;
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void Crc32Zlib(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = RandomBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        const uLong crc = crc32(0L, bytes.data(), static_cast<uInt>(bytes.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
}

BENCHMARK(Crc32Mirel)->Name("Crc32@mirel")->Arg(4096)->Arg(1 << 20);
BENCHMARK(Crc32Zlib)->Name("Crc32@zlib")->Arg(4096)->Arg(1 << 20);
