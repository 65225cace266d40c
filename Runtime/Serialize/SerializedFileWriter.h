// Writes a serialized file: each object's stream through the write visitor (references as
// (file ID, path ID) through the installed persistent manager), then header, metadata and data.
// The data builder writes the game's files with it; tests write older versions and byte orders.
#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFileFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

class SerializedFileWriter
{
public:
    struct Options
    {
        int version = kCurrentSerializedFileVersion;  // 2..9
        bool bigEndianMetadata = false;              // endianness byte 1 and swapped metadata
        bool longObjectIDs = false;                  // 8-byte local IDs (version 7 and above)
        int targetPlatform = kSerializedFileTargetPlatform;
        uint32_t typeTreeCount = 0;
        std::string versionText = kMirelVersionString;
    };

    SerializedFileWriter() {}
    explicit SerializedFileWriter(const Options& options) : m_Options(options) {}

    // Streams the object under the local ID (with the file option, so references go through the
    // installed persistent manager); fields its class puts in a resource image go to that image.
    // False with a logged error when its class has no transfer or an image overflows.
    bool AddObject(Object& object, int localID);
    // Adds raw object data (tests, corrupt fixtures).
    void AddObjectData(int localID, int classID, const dynamic_array<uint8_t>& data, bool destroyed = false);
    void AddExternalRef(const FileIdentifier& reference) { m_Externals.push_back(reference); }

    // The whole file; objects sorted by local ID. False when two objects share a local ID.
    bool Finish(dynamic_array<uint8_t>& output) const;
    // Writes the file to disk (through a temporary name, then renamed); false with a logged error.
    // Each non-empty resource image is written first, beside it as path + "." + its extension; a
    // side file left from an earlier build of the path without that image is removed.
    bool WriteToFile(const std::string& path) const;

    // The bytes written so far into one resource-image slot (ResourceImageGroup order).
    const dynamic_array<uint8_t>& GetResourceImage(int slot) const { return m_Images[slot]; }

private:
    // An object's stream lies in m_Data at [offset, offset + size).
    struct PendingObject
    {
        int localID;
        int classID;
        bool destroyed;
        size_t offset;
        size_t size;
    };
    void WriteMetadata(dynamic_array<uint8_t>& out, const std::vector<const PendingObject*>& order,
                       const std::vector<uint32_t>& starts) const;

    Options m_Options;
    std::vector<PendingObject> m_Objects;
    dynamic_array<uint8_t> m_Data;
    std::vector<FileIdentifier> m_Externals;
    dynamic_array<uint8_t> m_Images[ResourceImageGroup::kCount];
};
