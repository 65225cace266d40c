// The value of one texture property: which texture (GPU texture ID, dimension, the texture's
// instance ID), its placement and coordinate generation. Only what property sheets need is here;
// the draw-time binding record and the texture-matrix math come with the rendering code.
#pragma once

namespace Prismal
{
class PropertySheet;

class TexEnv
{
public:
    int dimension = 0;         // of the assigned texture; 0 none, 1 1D, 2 2D, 3 3D, 4 cubemap, 5 any
    int declaredDimension = 5; // what the shader declared for the property
    unsigned int textureID = 0;
    int textureInstanceID = 0; // the texture object, by instance ID; 0 for none
    PropertySheet* owner = nullptr;
    float* scaleOffset = nullptr; // the "_ST" companion, or null
    float uvScale[2] = {1, 1};
    float mipBias = 0;
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
    float pivot[2] = {0, 0};
    float rotation = 0; // degrees
    int texGenMode = 0;
    int defaultTextureName = -1; // property ID of the texture used when none is assigned

    // Copies everything but the owner and the companion, which the holding sheet sets.
    TexEnv() = default;
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;

    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetRotation(float degrees) { rotation = degrees; }
    // Index 0-5: scale x, scale y, offset x, offset y, pivot x, pivot y.
    void SetComponent(int index, float value);
};

// Message name of a texture dimension ("NONE", "1D", "2D", "3D", "cubemap", "any").
const char* TextureDimensionName(int dimension);
} // namespace Prismal
