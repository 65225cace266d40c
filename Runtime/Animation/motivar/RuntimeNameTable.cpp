/*
 * Hashes a fixed list of names with CRC-32 so that their ids can be fetched by index. The first
 * GetRuntimeNameTable call builds a Table, whose constructor runs ComputeNameId over kNames; that
 * in turn builds the byte table behind Crc on its first use. Later calls return the stored
 * entries, and GetRuntimeNameId reads one id from them.
 */
#include "Runtime/Animation/motivar/RuntimeNameTable.h"



namespace motivar
{
namespace
{
// The standard reflected CRC-32 byte table (polynomial 0xEDB88320).
struct CrcTable
{
    uint32_t entry[256];
    CrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t c = i;
            // Each step shifts out one bit and folds in the polynomial when that bit was 1. For i
            // = 128, seven shifts bring c to 1 and the eighth gives 0xEDB88320, which becomes
            // entry[128].
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[i] = c;
        }
    }
};
const CrcTable& Crc()
{
    static const CrcTable table;
    return table;
}

// A name's position is its index, so kGravityWeightName and kPositionXName hold only while this
// order stays. With fewer than kRuntimeNameCount names the tail would be null, and ComputeNameId
// would read through it.
const char* const kNames[kRuntimeNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax", "MaxMin", "MaxMax",
    "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC", "WeightD", "WeightE", "OutA", "OutB",
    "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX",
    "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime",
    "DoTransition", "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ",
    "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT",
    "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX",
    "PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ",
};

struct Table
{
    RuntimeName entries[kRuntimeNameCount];
    Table()
    {
        for (int k = 0; k < kRuntimeNameCount; ++k)
            entries[k] = RuntimeName{ComputeNameId(kNames[k]), kNames[k]};
    }
};
} // namespace

uint32_t ComputeNameId(const char* name)
{
    const CrcTable& table = Crc();
    uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        crc = table.entry[(crc ^ *p) & 0xFFu] ^ (crc >> 8);
    // An empty name skips the loop and gets id 0.
    return crc ^ 0xFFFFFFFFu;
}

const RuntimeName* GetRuntimeNameTable()
{
    static const Table table; // guarded static initialisation serialises a first use on several threads
    return table.entries;
}

uint32_t GetRuntimeNameId(int index)
{
    return GetRuntimeNameTable()[index].id;
}
} // namespace motivar
