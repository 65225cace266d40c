// The value of one texture property (texture, placement, texgen), laid out with every field the
// texture-environment code needs; the device owns fourteen of them for its built-in textures.
// Only the defaults live here until the materials code brings the behaviour.
#pragma once

#include <cstdint>

class Texture;

namespace Prismal
{
class PropertySheet;

class TexEnv
{
public:
    TexEnv() = default;
    TexEnv(const TexEnv&) = default;
    TexEnv& operator=(const TexEnv&) = default;

    int32_t m_Dimension = 0;            // of the assigned texture (TextureDimension)
    int32_t m_DeclaredDimension = 5;    // 5 "any" when the shader declares none
    uint32_t m_TextureID = 0;           // 0: none
    uint32_t m_EffectiveTextureID = 0;  // the ID, or the default texture's ID when it is 0
    Texture* m_RegisteredTexture = nullptr; // the texture whose user list holds this, or null
    int32_t m_RegisteredIndex = -1;     // index in that list
    PropertySheet* m_Owner = nullptr;   // null for device and default environments
    float* m_TexelSTCompanion = nullptr; // the property's "_ST" vector, or null (not owned)
    float m_UVScale[2] = {1.0f, 1.0f};
    float m_MipBias = 0.0f;
    float m_Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column-major
    int32_t m_MatrixName = -1;          // property ID of the matrix taken at draw time, -1 none
    float m_Scale[2] = {1.0f, 1.0f};
    float m_Offset[2] = {0.0f, 0.0f};
    float m_Pivot[2] = {0.0f, 0.0f};
    float m_Rotation = 0.0f;            // degrees
    bool m_IsIdentity = true;
    int32_t m_TexGen = 0;               // TexGenMode 0-5
    int32_t m_DefaultTextureName = -1;  // property ID of the default texture, -1 none
};

// What the device applies to one texture unit for one draw.
struct TexEnvBinding
{
    uint32_t textureID = 0;
    int32_t unit = 0;
    float mipBias = 0.0f;
    uint32_t flags = 0; // bits 0-3 dimension, 4-7 texgen mode, bit 8 identity matrix
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
} // namespace Prismal
