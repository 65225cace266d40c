// Records and constants of the serialized file format shared by the reader and the writer.
#pragma once

#include <cstdint>
#include <string>

// Format versions the reader accepts: 0 and 2..9 (1 and above 9 are refused).
enum
{
    kSerializedFileHeaderSize = 20,
    kCurrentSerializedFileVersion = 9,
    // The only target platform whose files this build reads.
    kSerializedFileTargetPlatform = 9,
};

// The engine version text written into every file and accepted by the version check.
extern const char* const kMirelVersionString;

// One record of the object table.
struct ObjectInfo
{
    int32_t localID = 0;
    uint32_t byteStart = 0;  // from the stream's base offset, data offset included
    uint32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    uint16_t isDestroyed = 0;
};

// One external reference: the file named by file ID n >= 1 in a PPtr is the n-th of these.
struct FileIdentifier
{
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};
