// The kit's one model of a graph, shared by packages (version 1) and linked bytes (version 3;
// version 2, without the shuffles' output formats, is still read),
// with the byte reader that checks everything it takes from outside and the writer.
#pragma once

#include "Platform/ProceduralKit/ProceduralKit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ProceduralKit
{
enum { kPackageVersion = 1, kLinkedVersionWithoutFormats = 2, kLinkedVersion = 3, kMaxItems = 4096, kMaxSide = 4096 };
// Kit output formats a shuffle renders to: 4-byte pixels, or PVRTC at 4 bits per pixel.
enum { kKitFormatRaw = 0, kKitFormatPVRTC4 = 7 };
enum { kValueConstant = 0, kValueInput = 1 };
enum { kOutputOfNode = 0, kOutputShuffle = 1 };

struct Value
{
    uint8_t source = kValueConstant;
    uint16_t input = 0;
    float constant[4] = {0, 0, 0, 0};
};

struct Node
{
    uint8_t kind = 0;
    uint8_t option = 0;
    uint16_t first = 0, second = 0;
    uint8_t valueCount = 0;
    Value values[5];
};

struct Input
{
    uint32_t uid = 0;
    uint8_t type = 0;
    bool fixed = false; // a constant of the linked graph: not described, not settable
    std::string name;
    float value[4] = {0, 0, 0, 0};
};

struct Output
{
    uint32_t uid = 0;
    uint8_t kind = kOutputOfNode;
    bool kept = true;
    uint16_t node = 0;
    SubstanceShuffleDesc shuffle{};
    uint8_t format = kKitFormatRaw; // of a shuffle
};

struct Graph
{
    std::vector<Input> inputs;
    std::vector<Node> nodes;
    std::vector<Output> outputs;

    int FindOutput(uint32_t uid) const;
    int FindInput(uint32_t uid) const;
};

// Number of values each node kind takes, -1 for an unknown kind.
int ValueCountOfKind(int kind);
// Parses and checks bytes of the given version (0 accepts either); kSubstanceOK or the error.
int ReadGraph(const uint8_t* bytes, size_t size, int version, Graph& graph);
std::vector<uint8_t> WriteGraph(const Graph& graph, int version);

// Bytes of one PVRTC 4 bpp level (at least 8 x 8 pixels' worth), and its encoding of width x
// height RGBA pixels (sides powers of two) into that many bytes.
size_t PVRTC4Size(int width, int height);
void EncodePVRTC4(const uint8_t* rgba, int width, int height, uint8_t* out);
} // namespace ProceduralKit
