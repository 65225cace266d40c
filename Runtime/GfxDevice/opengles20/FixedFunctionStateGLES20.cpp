/*
 * Orders fixed-function states field by field so that they can be map keys for whole programs,
 * vertex shaders and fragment shaders. Two shared helpers compare the lighting and colour fields
 * and the texture units, and each order adds the fields its stage depends on. States that differ
 * only in a field an order leaves out are one key to it.
 */
#include "Runtime/GfxDevice/opengles20/FixedFunctionStateGLES20.h"

namespace
{
typedef FixedFunctionStateGLES20 State;

// -1 when a orders first, 1 when b does, 0 when equal.
template <class T>
int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareVertexHead(const State& a, const State& b)
{
    int r;
    if ((r = Order(a.lightingEnabled, b.lightingEnabled)) != 0) return r;
    if ((r = Order(a.specularEnabled, b.specularEnabled)) != 0) return r;
    if ((r = Order(a.onlyDirectionalLights, b.onlyDirectionalLights)) != 0) return r;
    if ((r = Order(a.lightCount, b.lightCount)) != 0) return r;
    if ((r = Order(a.useUniformInsteadOfVertexColor, b.useUniformInsteadOfVertexColor)) != 0) return r;
    if ((r = Order(a.useVertexColorAsAmbientAndDiffuse, b.useVertexColorAsAmbientAndDiffuse)) != 0) return r;
    if ((r = Order(a.useVertexColorAsEmission, b.useVertexColorAsEmission)) != 0) return r;
    return 0;
}

// Units beyond the count do not take part: they are not in the generated text.
int CompareUnits(const State& a, const State& b, bool withCombiners)
{
    int r;
    if ((r = Order(a.texUnitCount, b.texUnitCount)) != 0) return r;
    // The clamp keeps the loop inside the eight-entry arrays: two states with a count of 9 are
    // compared on units 0 to 7.
    const int count = a.texUnitCount < State::kMaxTextureUnits ? a.texUnitCount : static_cast<int>(State::kMaxTextureUnits);
    for (int i = 0; i < count; ++i)
    {
        if ((r = Order(a.texUnitCube[i], b.texUnitCube[i])) != 0) return r;
        if ((r = Order(a.texUnitGen[i], b.texUnitGen[i])) != 0) return r;
        if (!withCombiners)
            continue;
        if ((r = Order(a.texUnitColorCombiner[i], b.texUnitColorCombiner[i])) != 0) return r;
        if ((r = Order(a.texUnitAlphaCombiner[i], b.texUnitAlphaCombiner[i])) != 0) return r;
    }
    return 0;
}
} // namespace

bool FixedFunctionStateCompareGLES20::operator()(const State& a, const State& b) const
{
    int r;
    if ((r = CompareVertexHead(a, b)) != 0) return r < 0;
    if ((r = Order(a.fogMode, b.fogMode)) != 0) return r < 0;
    if ((r = CompareUnits(a, b, true)) != 0) return r < 0;
    return a.alphaTest < b.alphaTest;
}

// Combiners and the alpha test are left out, so states that differ only in alphaTest, say 0 and 5,
// get separate programs but share one vertex shader.
bool FixedFunctionVertexStateCompareGLES20::operator()(const State& a, const State& b) const
{
    int r;
    if ((r = CompareVertexHead(a, b)) != 0) return r < 0;
    if ((r = Order(a.fogMode, b.fogMode)) != 0) return r < 0;
    return CompareUnits(a, b, false) < 0;
}

// Lighting and vertex colour fields are left out, so a lit and an unlit state can share a fragment
// shader.
bool FixedFunctionFragmentStateCompareGLES20::operator()(const State& a, const State& b) const
{
    int r;
    if ((r = Order(a.fogMode, b.fogMode)) != 0) return r < 0;
    if ((r = CompareUnits(a, b, true)) != 0) return r < 0;
    return a.alphaTest < b.alphaTest;
}
