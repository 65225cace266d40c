/*
 * Translates between the names of built-in shader parameters and their indices, with separate
 * tables for vectors, matrices and textures. A name's position in its table is its index, so
 * moving or inserting a name shifts the later ones, and the alias numbers must follow. Find also
 * accepts aliases, while GetName gives back the main name only. The vector table is built on first
 * use and then shared unchanged.
 */
#include "Runtime/Shaders/BuiltinShaderParamNames.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace BuiltinShaderParamNames
{
namespace
{
struct Alias
{
    const char* name;
    int index;
};

const char* const kTextureNames[kTexEnvCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap",
    "mirel_Lightmap", "mirel_LightmapInd", "mirel_LightmapThird", "_DitherMaskLOD", "mirel_RandomRotation16"};

const char* const kMatrixNames[kMatrixCount] = {
    "mirel_MatrixV", "glstate_matrix_projection", "mirel_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "mirel_LightmapMatrix", "_Projector",
    "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0"};

// The numbers are positions in kMatrixNames: "mirel_World2Shadow1" gives 6, the place of
// "_World2Shadow1". The first two aliases both mean 5.
const Alias kMatrixAliases[] = {{"mirel_World2Shadow", 5}, {"mirel_World2Shadow0", 5}, {"mirel_World2Shadow1", 6},
                                {"mirel_World2Shadow2", 7}, {"mirel_World2Shadow3", 8}};

// The vector table holds numbered runs; it is spelled out once at first use.
struct VectorTable
{
    std::vector<std::string> names;
    std::vector<Alias> aliases;
    // Owns the text that the name pointers in aliases refer to. A copied table would still point
    // into the strings of the original, so the table is used by reference.
    std::vector<std::string> aliasNames;

    VectorTable()
    {
        names.reserve(kVectorCount);
        // Four runs of eight fill indices 0 to 31, one whole run after another:
        // "mirel_LightAtten3" is 3 * 8 + 3 = 27.
        const char* runs[] = {"mirel_LightColor%d", "mirel_LightPosition%d", "glstate_light%d_spotDirection",
                              "mirel_LightAtten%d"};
        char buffer[64];
        for (const char* run : runs)
            for (int i = 0; i < 8; ++i)
            {
                std::snprintf(buffer, sizeof(buffer), run, i);
                names.push_back(buffer);
            }
        const char* middle[] = {"glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0",
                                "_WorldSpaceCameraPos", "_ProjectionParams", "_ScreenParams", "_ZBufferParams",
                                "_LightPositionRange", "mirel_Ambient", "mirel_LightmapFade", "_ShadowOffsets0",
                                "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3", "_LightShadowData",
                                "mirel_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
                                "mirel_ShadowSplitSpheres0", "mirel_ShadowSplitSpheres1", "mirel_ShadowSplitSpheres2",
                                "mirel_ShadowSplitSpheres3", "mirel_ShadowSplitSqRadii",
                                "mirel_ShadowFadeCenterAndType", "mirel_SHAr", "mirel_SHAg", "mirel_SHAb",
                                "mirel_SHBr", "mirel_SHBg", "mirel_SHBb", "mirel_SHC", "_Time", "_SinTime",
                                "_CosTime", "_PiTime", "mirel_DeltaTime", "mirel_4LightPosX0", "mirel_4LightPosY0",
                                "mirel_4LightPosZ0", "mirel_4LightAtten0", "mirel_LightmapST", "mirel_FogStart",
                                "mirel_FogEnd", "mirel_FogDensity", "mirel_FogColor", "mirel_ColorSpaceGrey",
                                "mirel_NPOTScale"};
        // These 47 names take indices 32 to 78, and the six clip planes after them take 79 to 84.
        for (const char* name : middle)
            names.push_back(name);
        for (int i = 0; i < 6; ++i)
        {
            std::snprintf(buffer, sizeof(buffer), "mirel_CameraWorldClipPlanes%d", i);
            names.push_back(buffer);
        }
        const char* texelSizes[] = {"white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump",
                                    "lightmap", "mirel_Lightmap", "mirel_LightmapInd", "mirel_LightmapThird",
                                    "_LightTextureB0", "_GUIClipTexture", "_DitherMaskLOD", "mirel_RandomRotation16"};
        // These start at index 85 and do not run parallel to kTextureNames throughout.
        // "_DitherMaskLOD" is texture 12, but its texel size is 85 + 14 = 99, because two names
        // that the texture table lacks come before it.
        for (const char* name : texelSizes)
            names.push_back(std::string(name) + "_TexelSize");
        names.push_back("_glesFFColor");
        for (int i = 0; i < 8; ++i)
        {
            std::snprintf(buffer, sizeof(buffer), "_glesTextureEnvColor%d", i);
            names.push_back(buffer);
        }
        const char* tail[] = {"_glesFrontMaterial.emission", "_glesFrontMaterial.ambient",
                              "_glesFrontMaterial.diffuse", "_glesFrontMaterial.specular",
                              "_glesFrontMaterial.shininess", "_glesAlphaTestReference", "_glesFogColor",
                              "_glesFogParams"};
        // The last name gets index 117, which makes 118 in all. GetName checks against
        // kVectorCount and not the vector's size, so both must change together.
        for (const char* name : tail)
            names.push_back(name);

        const char* aliasRuns[] = {"glstate_light%d_diffuse", "glstate_light%d_position", "glstate_light%d_attenuation"};
        // Start indices of the colour, position and attenuation runs above.
        // "glstate_light2_position" becomes 8 + 2 = 10, the same as "mirel_LightPosition2". Only
        // lights 0 to 3 have these aliases.
        const int aliasBase[] = {0, 8, 24};
        for (int run = 0; run < 3; ++run)
            for (int i = 0; i < 4; ++i)
            {
                std::snprintf(buffer, sizeof(buffer), aliasRuns[run], i);
                aliasNames.push_back(buffer);
                aliases.push_back({nullptr, aliasBase[run] + i});
            }
        // The pointers are taken only after the last push_back, since growth of the vector can
        // move the strings and leave earlier pointers dangling.
        for (size_t i = 0; i < aliases.size(); ++i)
            aliases[i].name = aliasNames[i].c_str();
    }
};

const VectorTable& Vectors()
{
    // The language guarantees that a local static is constructed once, even when several threads
    // arrive here first.
    static const VectorTable table;
    return table;
}
} // namespace

// Returns -1 for a null name, an unknown name or an unknown kind. Main names are searched before
// aliases, and the comparison is exact.
int Find(Kind kind, const char* name)
{
    if (name == nullptr)
        return -1;
    switch (kind)
    {
    case kVector:
    {
        const VectorTable& table = Vectors();
        for (size_t i = 0; i < table.names.size(); ++i)
            if (table.names[i] == name)
                return static_cast<int>(i);
        for (const Alias& alias : table.aliases)
            if (std::strcmp(alias.name, name) == 0)
                return alias.index;
        return -1;
    }
    case kMatrix:
        // The loop passes each entry to strcmp, so raising kMatrixCount without adding a name
        // would leave a null entry that strcmp cannot take. The texture loop below has the same
        // need.
        for (int i = 0; i < kMatrixCount; ++i)
            if (std::strcmp(kMatrixNames[i], name) == 0)
                return i;
        for (const Alias& alias : kMatrixAliases)
            if (std::strcmp(alias.name, name) == 0)
                return alias.index;
        return -1;
    case kTexEnv:
        for (int i = 0; i < kTexEnvCount; ++i)
            if (std::strcmp(kTextureNames[i], name) == 0)
                return i;
        return -1;
    default:
        return -1;
    }
}

// Returns null for an index out of range. The text belongs to the tables and must not be freed. An
// alias does not survive a round trip: the index found for "mirel_World2Shadow" gives
// "_World2Shadow".
const char* GetName(Kind kind, int index)
{
    switch (kind)
    {
    case kVector:
        return index >= 0 && index < kVectorCount ? Vectors().names[index].c_str() : nullptr;
    case kMatrix:
        return index >= 0 && index < kMatrixCount ? kMatrixNames[index] : nullptr;
    case kTexEnv:
        return index >= 0 && index < kTexEnvCount ? kTextureNames[index] : nullptr;
    default:
        return nullptr;
    }
}
} // namespace BuiltinShaderParamNames
