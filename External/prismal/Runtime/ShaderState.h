// The fixed-function state of one pass (blend, depth and raster objects, values that may name
// material properties, lighting switches) and its GPU programs, applied to the device in a fixed order.
#pragma once

#include "External/prismal/Library/PropertyRefValue.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>
#include <vector>

class ChannelAssigns;

namespace Prismal
{
class Program;
class PropertySheet;
struct ParserState;

struct MatrixRefValue
{
    float values[16];
    int property; // -1: the literal values
    // The literal floats, or the sheet's matrix of that property.
    const float* Resolve(const PropertySheet* sheet) const;
};

float ResolvePropertyRef(const PropertyRefValue& value, const PropertySheet* sheet);
void ResolveVectorRef(const VectorRefValue& value, const PropertySheet* sheet, float out[4]);

class ShaderState
{
public:
    enum
    {
        kProgramSlotCount = 6
    };

    ShaderState();
    ~ShaderState() { ReleasePrograms(); }
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // Stores the program (one more reference) and returns the mesh channels it reads; a program
    // without usable variants marks the state failed and returns 0.
    uint32_t SetProgram(int slot, Program* program);
    void ReleasePrograms();
    bool IsSupported() const;
    // Returns the channels of the vertex variant in use, or null without a vertex program.
    const ChannelAssigns* Apply(const PropertySheet* sheet) const;
    bool HasShadowVariants() const;

    const DeviceBlendState* blendState = nullptr; // owned by the device
    const DeviceDepthState* depthState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
    PropertyRefValue alphaRef = PropertyRefValue::Literal(0);
    PropertyRefValue shininess = PropertyRefValue::Literal(0);
    bool lighting = false;
    bool alphaToMask = false;
    VectorRefValue color = VectorRefValue::Literal(0, 0, 0, 1);
    VectorRefValue diffuse = VectorRefValue::Literal(0, 0, 0, 1);
    VectorRefValue ambient = VectorRefValue::Literal(0, 0, 0, 1);
    VectorRefValue specular = VectorRefValue::Literal(0, 0, 0, 1);
    VectorRefValue emission = VectorRefValue::Literal(0, 0, 0, 1);
    bool separateSpecular = false;
    PropertyRefValue fogStart = PropertyRefValue::Literal(0);
    PropertyRefValue fogEnd = PropertyRefValue::Literal(1);
    PropertyRefValue fogDensity = PropertyRefValue::Literal(1);
    VectorRefValue fogColor = VectorRefValue::Literal(0, 0, 0, 0);
    int fogMode = 0; // -1: the scene's fog
    int colorMaterial = 0;
    Program* programs[kProgramSlotCount] = {}; // by program type; one reference each
    bool programFailed = false;
};

// Fills the state from a parsed state block and creates its device state objects; every property
// it names is appended once to usedProperties.
void BuildShaderState(ShaderState& state, const ParserState& parsed, std::vector<int>& usedProperties);

// The scene's fog mode, which passes with fog mode -1 follow (0 until the program's wiring installs the render settings').
typedef int (*SceneFogModeQuery)();
void SetSceneFogModeQuery(SceneFogModeQuery query);
SceneFogModeQuery GetSceneFogModeQuery();
} // namespace Prismal
