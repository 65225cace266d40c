// The named inputs of a procedural material: their saved values and the kit's view of them.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Textures/Assets/Texture2D.h"

#include <cfloat>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// An input value: up to four scalars, or a texture for texture inputs.
struct SubstanceValue
{
    float scalar[4] = {0, 0, 0, 0};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text");
    }
};

struct SubstanceInput
{
    enum Type { kTypeEnum = 7, kTypeTexture = 8 };
    enum Flags { kChanged = 0x2, kMustSend = 0x8, kClamp = 0x10 };
    enum { kInternalImage = 5, kIndexNotFound = 0xFFFFFFFFu };

    std::string name;  // "$time", "$outputsize" and "$randomseed" are built in
    std::string label;
    std::string group;
    int type = 1;
    SubstanceValue value;
    int internalType = 0;      // kit type: 0-3 floats, 4 integer, 8-10 integers, 5 image
    uint32_t internalIndex = 0; // index in the kit handle's inputs, 0xFFFFFFFF when not found
    uint32_t internalIdentifier = 0; // package UID, 0 until learned
    uint32_t linkedIdentifier = 0;   // not saved: the UID after linking
    float minimum = -FLT_MAX;
    float maximum = FLT_MAX;
    float step = 0;
    uint32_t flags = kMustSend;
    std::set<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    // Snaps an enumeration to one of its items and rounds or clamps numbers by internal type.
    void ClampValue(float* values) const;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(label, "label");
        transfer.Transfer(group, "group");
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
    }
};

// Components a kit type carries: 1-4, or 0 for images and unknown types.
int GetSubstanceComponentCount(int internalType);
bool IsSubstanceIntegerType(int internalType);
// (int) value, saturated at the int range and 0 for NaN: values come from files and scripts.
int SubstanceFloatToInt(float value);
