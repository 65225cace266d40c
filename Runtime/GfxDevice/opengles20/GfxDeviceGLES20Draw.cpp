// The ES 2.0 device's draw preparation: transforms, fixed-function state kept for the generated
// programs, texture combiners, program binding and uniform upload before each draw, immediate mode.
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "External/prismal/Library/ShaderParserTree.h"
#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/CustomPropertyBlock.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SubProgram.h"
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/GLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/GlslGpuProgramGLES20.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// These bits collect in m_MatrixDirty. While the world or view bit is set, m_WorldViewMatrix is
// out of date; BeforeDrawCall rebuilds it and clears those two bits alone.
enum
{
    kDirtyWorld = 1,
    kDirtyView = 2,
    kDirtyProjection = 4
};
// Implementation kind of the ES 2.0 device's GLSL programs.
const int kGpuProgramImplGLSL = 6;

void CopyVector(float destination[4], const float source[4])
{
    std::copy(source, source + 4, destination);
}

// Falls back in order: the caller's sheet, the global properties, then one shared empty sheet.
// Callers therefore get a usable reference even when both pointers are null.
Prismal::PropertySheet& SheetOrGlobal(Prismal::PropertySheet* sheet)
{
    if (sheet != nullptr)
        return *sheet;
    if (Prismal::GlobalProperties != nullptr)
        return *Prismal::GlobalProperties;
    // Made on the first call that needs it and not deleted here, so references handed out earlier
    // stay valid.
    static Prismal::PropertySheet* empty = new Prismal::PropertySheet();
    return *empty;
}

// Elements 12 to 14 are the translation in this column-major layout. With them at zero the matrix
// still rotates and scales, but no longer moves what it is applied to.
Matrix4x4f WithoutTranslation(const Matrix4x4f& m)
{
    Matrix4x4f result = m;
    result[12] = result[13] = result[14] = 0.0f;
    return result;
}

// This is how much the matrix stretches the x axis, and callers use it as the scale of the whole
// matrix. A first column of (0, 2, 0) gives 2.
float FirstColumnLength(const Matrix4x4f& m)
{
    return std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
}

// Touches elements 0-2, 4-6 and 8-10 only, so translation and the fourth row keep their values.
void ScaleUpper3x3(Matrix4x4f& m, float scale)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            m[column * 4 + row] *= scale;
}

// Sends a per-draw matrix the program uses, unless it holds that matrix already.
void UploadMatrix(BuiltinShaderParamIndices& indices, int which, const Matrix4x4f& m)
{
    // An index of -1 marks a matrix the program does not have. That test comes first, so the
    // comparison with the last upload is made only for matrices that have a location.
    const BuiltinShaderParamIndices::MatrixParamData& param = indices.mat[which];
    if (param.gpuIndex == -1 || !indices.MatrixNeedsUpload(which, m.GetPtr(), 16))
        return;
    GLES2().glUniformMatrix4fv(param.gpuIndex, 1, GL_FALSE, m.GetPtr());
}

// Writes to the program currently in use, so the owner of the location has to be bound first. A
// dimension other than 1, 2 or 3 is sent as four floats, and the value must then hold at least
// four.
void UploadVector(int location, int dimension, const float* value)
{
    GLESFunctions& gl = GLES2();
    switch (dimension)
    {
    case 1:
        gl.glUniform1fv(location, 1, value);
        break;
    case 2:
        gl.glUniform2fv(location, 1, value);
        break;
    case 3:
        gl.glUniform3fv(location, 1, value);
        break;
    default:
        gl.glUniform4fv(location, 1, value);
        break;
    }
}

} // namespace

// ---- Transforms

void GfxDeviceGLES20::SetWorldMatrix(const float matrix[16])
{
    // Only stores the matrix and marks it. The product with the view is left to BeforeDrawCall, so
    // several changes between two draws cost one multiplication.
    m_WorldMatrix = Matrix4x4f(matrix);
    m_MatrixDirty |= kDirtyWorld;
}

void GfxDeviceGLES20::SetViewMatrix(const float matrix[16])
{
    // Setting the view also puts the world matrix back to identity, so a caller has to set the
    // view first and the world matrix after it.
    m_MatrixDirty |= kDirtyWorld | kDirtyView;
    float* view = m_BuiltinParamValues.matrices[kShaderMatView];
    std::copy(matrix, matrix + 16, view);
    // The product uses the projection stored at this moment, which is why the projection belongs
    // before the view in the order of calls.
    MultiplyMatrices4x4(m_BuiltinParamValues.matrices[kShaderMatProj], view,
                        m_BuiltinParamValues.matrices[kShaderMatViewProj]);
    m_WorldMatrix.SetIdentity();
}

void GfxDeviceGLES20::SetProjectionMatrix(const float matrix[16])
{
    m_ProjectionMatrix = Matrix4x4f(matrix);
    std::copy(matrix, matrix + 16, m_BuiltinParamValues.matrices[kShaderMatProj]);
    m_MatrixDirty |= kDirtyProjection;
}

void GfxDeviceGLES20::GetWorldViewMatrix(float matrix[16]) const
{
    // A const method cannot refresh the cached product, so while it is stale the result is
    // computed straight into the caller's buffer and the dirty bits stay set for BeforeDrawCall.
    if (m_MatrixDirty & (kDirtyWorld | kDirtyView))
    {
        MultiplyMatrices4x4(m_BuiltinParamValues.matrices[kShaderMatView], m_WorldMatrix.GetPtr(), matrix);
        return;
    }
    std::copy(m_WorldViewMatrix.GetPtr(), m_WorldViewMatrix.GetPtr() + 16, matrix);
}

const Matrix4x4f& GfxDeviceGLES20::GetViewMatrix() const
{
    // The reference returned is to a member that each call overwrites. A caller that needs the old
    // view after a later call must copy it.
    m_ViewMatrixCopy = Matrix4x4f(m_BuiltinParamValues.matrices[kShaderMatView]);
    return m_ViewMatrixCopy;
}

// ---- Fixed-function values

void GfxDeviceGLES20::SetFFLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_State.lighting = on;
    m_State.separateSpecular = separateSpecular;
    m_State.colorMaterial = colorMaterial;
}

// Ambient, specular and emissive get an alpha of 1, while diffuse keeps the caller's alpha. The
// values reach the built-in parameters in BeforeDrawCall, and only while lighting is on.
void GfxDeviceGLES20::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    const float a[4] = {ambient[0], ambient[1], ambient[2], 1.0f};
    const float s[4] = {specular[0], specular[1], specular[2], 1.0f};
    const float e[4] = {emissive[0], emissive[1], emissive[2], 1.0f};
    CopyVector(m_State.matAmbient, a);
    CopyVector(m_State.matDiffuse, diffuse);
    CopyVector(m_State.matSpecular, s);
    CopyVector(m_State.matEmissive, e);
    // Maps shininess from 0..1 to an exponent of 0..128, clamping at both ends: 0.5 gives 64, 2
    // gives 128 and -1 gives 0.
    m_State.matShininess = shininess < 0.0f ? 0.0f : std::min(shininess, 1.0f) * 128.0f;
}

void GfxDeviceGLES20::SetColor(const float color[4])
{
    CopyVector(m_State.color, color);
    // The colour has two users: the float copy feeds the fixed-function colour uniform, and this
    // call makes it the colour of the immediate vertices that follow.
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES20::SetAmbient(const float ambient[4])
{
    CopyVector(m_State.ambient, ambient);
    SetBuiltinVector(kShaderVecLightModelAmbient, ambient[0], ambient[1], ambient[2], ambient[3]);
}

// Lights from startLight up are switched off, and the clamped startLight becomes the light count.
// SetLight does not change that count, so BuildFixedFunctionState relies on the value set here.
void GfxDeviceGLES20::DisableLights(int startLight)
{
    const int maximum = std::min(GetGraphicsCaps().maxLights, static_cast<int>(DeviceStateGLES20::kMaxLights));
    m_State.vertexLightCount = std::min(std::max(startLight, 0), maximum);
    // Slots past the count turn black, with a unit direction as position. A program built for more
    // lights than are in use then gets nothing from the extra ones.
    for (int light = m_State.vertexLightCount; light < 4; ++light)
    {
        SetBuiltinVector(kShaderVecLightColor0 + light, 0, 0, 0, 0);
        SetBuiltinVector(kShaderVecLightPosition0 + light, 0, 0, 1, 0);
    }
}

// Positions and directions go into eye space with the view matrix held now, so the view must be
// set before the lights. A later view change does not move lights already set.
void GfxDeviceGLES20::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 3)
        return;
    m_State.vertexLightTypes[light] = data.type;
    const Matrix4x4f view(m_BuiltinParamValues.matrices[kShaderMatView]);
    SetBuiltinVector(kShaderVecLightColor0 + light, data.color[0], data.color[1], data.color[2], data.color[3]);
    const Vector3f position(data.position[0], data.position[1], data.position[2]);
    if (data.type == 1)
    {
        // Type 1 is a directional light. Its direction is negated so that the vector points
        // towards the light, and w = 0 marks it as a direction; other types store an eye-space
        // point with w = 1.
        const Vector3f direction = view.MultiplyVector3(position);
        SetBuiltinVector(kShaderVecLightPosition0 + light, -direction.x, -direction.y, -direction.z, 0);
    }
    else
    {
        const Vector3f eye = view.MultiplyPoint3(position);
        SetBuiltinVector(kShaderVecLightPosition0 + light, eye.x, eye.y, eye.z, 1);
    }
    if (data.spotAngle > 0.0f)
    {
        const Vector3f direction =
            view.MultiplyVector3(Vector3f(data.spotDirection[0], data.spotDirection[1], data.spotDirection[2]));
        SetBuiltinVector(kShaderVecLightSpotDirection0 + light, -direction.x, -direction.y, -direction.z, 0);
        // The attenuation vector holds the cosine of half the spot angle and the inverse of the
        // falloff width. For 60 degrees, outer is cos 30 = 0.866, cos 15 is 0.966, the difference
        // is about 0.1 and the factor about 10. A zero difference uses 1 to avoid dividing by
        // zero.
        const float radians = data.spotAngle / 360.0f * 2.0f * 3.1415927f;
        const float outer = std::cos(radians * 0.5f);
        const float difference = std::cos(radians * 0.25f) - outer;
        SetBuiltinVector(kShaderVecLightAtten0 + light, outer, difference != 0.0f ? 1.0f / difference : 1.0f,
                         data.quadAtten, data.range * data.range);
    }
    else
    {
        // A light without a cone gets a cosine limit of -1, the lowest a cosine can be, so no
        // direction falls outside it.
        SetBuiltinVector(kShaderVecLightSpotDirection0 + light, 0, 0, 1, 0);
        SetBuiltinVector(kShaderVecLightAtten0 + light, -1, 1, data.quadAtten, data.range * data.range);
    }
}

// ---- Texture stages

TextureCombinersSetup* GfxDeviceGLES20::CreateTextureCombiners(int count, const Prismal::ParserTextureStage* stages,
                                                               const Prismal::PropertySheet*)
{
    // Every stage needs a texture-coordinate attribute after position, colour and normal.
    if (count < 0 || count + 3 >= GetGraphicsCaps().maxAttributes || (count > 0 && stages == nullptr))
        return nullptr;
    // The setup keeps the caller's stage pointer and copies nothing, so the stages must outlive
    // it. As for the limit above: with 8 attributes, 4 stages are accepted (4 + 3 < 8) and 5 are
    // refused.
    TextureCombinersSetup* setup = MIREL_NEW(TextureCombinersSetup, kMemGfxDevice)();
    setup->stageCount = count;
    setup->stages = stages;
    return setup;
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersSetup*& setup)
{
    MIREL_DELETE(setup, kMemGfxDevice);
    // The pointer comes in by reference, so the caller's own variable is nulled and cannot be used
    // after the delete.
    setup = nullptr;
}


// Applies each stage and records what the fixed-function program will need: combiners for the
// program key, constant colours for the uniforms. Stages beyond the units the device supports are
// dropped.
void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersSetup* setup, Prismal::PropertySheet* sheet)
{
    if (setup == nullptr)
        return;
    const int coordinateUnits = std::min(GetGraphicsCaps().maxTexCoords, static_cast<int>(DeviceStateGLES20::kMaxTextureUnits));
    const int count = std::min(setup->stageCount, coordinateUnits);
    for (int unit = 0; unit < count; ++unit)
    {
        const Prismal::ParserTextureStage& stage = setup->stages[unit];
        ApplyTextureStage(unit, stage, sheet);
        DeviceStateGLES20::TextureUnit& record = m_State.textures[unit];
        // The colour is looked up in the sheet now and kept by value. A later change in the sheet
        // shows only after the combiners are set again.
        const Vector4f color = ResolveVectorFromSheet(stage.constantColor, sheet);
        record.combConstant[0] = color.x;
        record.combConstant[1] = color.y;
        record.combConstant[2] = color.z;
        record.combConstant[3] = color.w;
        record.combColor = static_cast<int>(stage.colorCombiner);
        record.combAlpha = static_cast<int>(stage.alphaCombiner);
    }
    m_State.textureCount = count;
    // Units past the new count may still carry bits from an earlier, longer setup. Left set, they
    // would make the "Any" queries below ask for positions or normals that no stage uses.
    for (int unit = count; unit < coordinateUnits; ++unit)
    {
        m_State.positionTexGen &= ~(1u << unit);
        m_State.normalTexGen &= ~(1u << unit);
    }
    // Clearing the program selects the fixed-function path, so BeforeDrawCall will pick a
    // generated program until SetShaders supplies a GLSL one.
    m_ActiveProgram = nullptr;
    // Unit 0 is made active again after the stages, with the record changed alongside GL so that
    // the two agree.
    if (m_State.activeTextureUnit != 0)
    {
        GLES2().glActiveTexture(GL_TEXTURE0);
        m_State.activeTextureUnit = 0;
    }
}

void GfxDeviceGLES20::SetTextureTransform(int unit, int, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= DeviceStateGLES20::kMaxTextureUnits)
    {
        ErrorString(Format("GfxDeviceGLES20::SetTextureTransform: texture unit %d out of range", unit));
        return;
    }
    DeviceStateGLES20::TextureUnit& record = m_State.textures[unit];
    // Object and eye-linear coordinates are generated from the vertex position; sphere map, cube
    // reflect and cube normal need the normal. The two flags are never both true.
    record.posForTexGen = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    record.nrmForTexGen = texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
    record.texGen = texGen;
    // A null matrix counts as identity. The array is filled in that case as well, so record.matrix
    // does not keep an older transform.
    record.identityMatrix = identity || matrix == nullptr;
    if (record.identityMatrix)
    {
        const Matrix4x4f identityMatrix;
        std::copy(identityMatrix.GetPtr(), identityMatrix.GetPtr() + 16, record.matrix);
    }
    else
        std::copy(matrix, matrix + 16, record.matrix);
    // The two masks repeat the per-unit flags with one bit per unit, unit 2 being bit value 4, so
    // the "Any" queries need no loop.
    const uint32_t bit = 1u << unit;
    m_State.positionTexGen = record.posForTexGen ? (m_State.positionTexGen | bit) : (m_State.positionTexGen & ~bit);
    m_State.normalTexGen = record.nrmForTexGen ? (m_State.normalTexGen | bit) : (m_State.normalTexGen & ~bit);
}

// Answers for the fixed-function path only. With a GLSL program active the generated coordinates
// are not in use, so the result is false whatever the unit's mode.
bool GfxDeviceGLES20::IsPositionRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= m_State.textureCount || m_ActiveProgram != nullptr)
        return false;
    const int mode = m_State.textures[unit].texGen;
    return mode == kTexGenObject || mode == kTexGenEyeLinear;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= m_State.textureCount || m_ActiveProgram != nullptr)
        return false;
    const int mode = m_State.textures[unit].texGen;
    return mode == kTexGenSphereMap || mode == kTexGenCubeReflect || mode == kTexGenCubeNormal;
}

bool GfxDeviceGLES20::IsPositionRequiredForTexGenAny() const
{
    // Both conditions matter: the mask survives SetShaders, so an active GLSL program has to be
    // ruled out separately.
    return m_State.positionTexGen != 0 && m_ActiveProgram == nullptr;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGenAny() const
{
    return m_State.normalTexGen != 0 && m_ActiveProgram == nullptr;
}

// ---- Programs

void GfxDeviceGLES20::SetMaterialProperties(const CustomPropertyBlock& block)
{
    // Entries and values are copied, so the block may change afterwards. They replace any earlier
    // overrides and last until the next BeforeDrawCall, which clears them.
    m_OverrideEntries.clear();
    for (const CustomPropertyBlock::Entry& entry : block.GetEntries())
        m_OverrideEntries.push_back(OverrideEntry{entry.name, entry.kind, entry.offset});
    m_OverrideValues.assign(block.GetValues().begin(), block.GetValues().end());
}

void GfxDeviceGLES20::SetShaders(GpuProgram* const programs[kShaderTypeCount], Prismal::PropertySheet* sheet)
{
    GpuProgram* program = programs != nullptr ? programs[kShaderVertex] : nullptr;
    // The static cast is unchecked, so the implementation type is tested first. Only the vertex
    // slot is read, and a null list, an empty slot or another type selects the fixed-function
    // path.
    m_ActiveProgram = program != nullptr && program->GetImplType() == kGpuProgramImplGLSL
                          ? static_cast<GlslGpuProgramGLES20*>(program)
                          : nullptr;
    // Only the pointer is kept, so the sheet must still exist when the draw reads it in
    // BeforeDrawCall.
    m_ActiveSheet = sheet;
}

// Gathers the state that decides which generated program is needed. Values such as colours and fog
// distances stay out of the key and travel as uniforms, so changing them does not call for another
// program.
FixedFunctionStateGLES20 GfxDeviceGLES20::BuildFixedFunctionState() const
{
    FixedFunctionStateGLES20 key;
    // With lighting off, the light and material fields keep their defaults, so leftover light
    // settings do not produce a different key.
    if (m_State.lighting)
    {
        key.lightingEnabled = true;
        key.specularEnabled = m_State.separateSpecular;
        const int count = m_State.vertexLightCount;
        if (count == 0)
        {
            key.lightCount = 0;
            key.onlyDirectionalLights = true;
        }
        else
        {
            bool directional = true;
            for (int light = 0; light < count; ++light)
                directional = directional && m_State.vertexLightTypes[light] == 1;
            key.onlyDirectionalLights = directional;
            // Directional lights keep their exact count. Once another type is among them the count
            // is rounded up to a multiple of four, so 1, 2 and 3 lights all become 4 and share a
            // key; the spare slots were made black by DisableLights.
            key.lightCount = static_cast<int8_t>(directional ? count : (count + 3) / 4 * 4);
        }
        // Mode 1 feeds vertex colour into emission and mode 2 into ambient and diffuse. Zero or a
        // negative mode uses neither, and a higher one is reported and then treated the same way.
        if (m_State.colorMaterial == 1)
            key.useVertexColorAsEmission = true;
        else if (m_State.colorMaterial == 2)
            key.useVertexColorAsAmbientAndDiffuse = true;
        else if (m_State.colorMaterial > 0)
            ErrorString("Unsupported color material mode");
    }
    // Without a colour array the program reads the colour uniform, which BeforeDrawCall fills from
    // the value given to SetColor.
    key.useUniformInsteadOfVertexColor = !m_State.vertexColorBound;
    key.texUnitCount = m_State.textureCount;
    for (int unit = 0; unit < m_State.textureCount && unit < FixedFunctionStateGLES20::kMaxTextureUnits; ++unit)
    {
        const DeviceStateGLES20::TextureUnit& record = m_State.textures[unit];
        key.texUnitColorCombiner[unit] = static_cast<uint32_t>(record.combColor);
        key.texUnitAlphaCombiner[unit] = static_cast<uint32_t>(record.combAlpha);
        key.texUnitCube[unit] = record.dimension == kTexDimCUBE;
        key.texUnitGen[unit] = std::max(record.texGen, 0);
    }
    key.fogMode = static_cast<int8_t>(m_FogParams.mode > 0 ? m_FogParams.mode : 0);
    const int alpha = m_State.alphaTest;
    // The comparison enters the program only where the device lacks the QCOM alpha test. Functions
    // outside the range from kFuncLess to kFuncGEqual give 0, meaning no test in the shader.
    key.alphaTest = static_cast<int8_t>(!GetGraphicsCaps().hasQCOMAlphaTest && alpha >= kFuncLess && alpha <= kFuncGEqual
                                            ? alpha
                                            : 0);
    return key;
}

// Order matters here: built-in values are refreshed first, then the program is applied, then
// per-draw matrices and overrides are sent. Uniform calls act on the program in use, so they
// cannot come before the apply step.
void GfxDeviceGLES20::BeforeDrawCall(bool)
{
    if (m_MatrixDirty & (kDirtyWorld | kDirtyView))
    {
        MultiplyMatrices4x4(m_BuiltinParamValues.matrices[kShaderMatView], m_WorldMatrix.GetPtr(),
                            m_WorldViewMatrix.GetPtr());
        m_MatrixDirty &= ~static_cast<uint32_t>(kDirtyWorld | kDirtyView);
    }
    if (m_State.lighting)
    {
        CopyVector(m_BuiltinParamValues.vectors[kShaderVecFFMatEmission], m_State.matEmissive);
        CopyVector(m_BuiltinParamValues.vectors[kShaderVecFFMatAmbient], m_State.matAmbient);
        CopyVector(m_BuiltinParamValues.vectors[kShaderVecFFMatDiffuse], m_State.matDiffuse);
        CopyVector(m_BuiltinParamValues.vectors[kShaderVecFFMatSpecular], m_State.matSpecular);
        const float shininess = m_State.matShininess;
        SetBuiltinVector(kShaderVecFFMatShininess, shininess, shininess, shininess, shininess);
    }
    if (m_FogParams.mode >= kFogLinear)
    {
        CopyVector(m_BuiltinParamValues.vectors[kShaderVecFFFogColor], m_FogParams.color);
        float z = 0.0f, w = 0.0f;
        if (m_FogParams.mode == kFogLinear)
        {
            // Linear fog becomes z * distance + w. With start 10 and end 60, the inverse is 0.02,
            // z is -0.02 and w is 1.2, giving 1 at distance 10 and 0 at 60. A range of almost
            // nothing yields zeros instead of a division by zero.
            const float range = m_FogParams.end - m_FogParams.start;
            const float inverse = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
            z = -inverse;
            w = m_FogParams.end * inverse;
        }
        SetBuiltinVector(kShaderVecFFFogParams, m_FogParams.density * 1.2011224f, m_FogParams.density * 1.442695f, z, w);
    }
    const float alphaRef = m_State.alphaValue;
    SetBuiltinVector(kShaderVecFFAlphaTestRef, alphaRef, alphaRef, alphaRef, alphaRef);

    GpuProgramParameters* parameters = nullptr;
    if (m_ActiveProgram != nullptr)
    {
        // Applying returns the variant that was chosen, and the parameters must come from that
        // same variant because uniform locations belong to one linked program.
        const int variant = m_ActiveProgram->ApplyGpuProgram(SheetOrGlobal(m_ActiveSheet));
        parameters = &m_ActiveProgram->GetSubProgram().GetParameters(variant);
    }
    else
    {
        // The colour and the stage constants are used by generated programs, so they are copied on
        // this path only, and before the program is applied.
        CopyVector(m_BuiltinParamValues.vectors[kShaderVecFFColor], m_State.color);
        for (int unit = 0; unit < m_State.textureCount && unit < 8; ++unit)
            CopyVector(m_BuiltinParamValues.vectors[kShaderVecFFTextureEnvColor0 + unit],
                       m_State.textures[unit].combConstant);
        FixedFunctionProgramGLES20& program = m_FixedFunctionPrograms.GetProgram(BuildFixedFunctionState());
        program.ApplyFFGpuProgram(SheetOrGlobal(m_ActiveSheet));
        parameters = &program.GetParameters();
    }
    BuiltinShaderParamIndices& indices = parameters->GetBuiltinParams();
    m_BuiltinParamIndices[1] = &indices;
    UploadPerDrawMatrices(indices);
    // Overrides are matched by name against a GLSL program's parameters. A fixed-function draw
    // ignores them, yet they are still cleared below, so they cannot reach a later draw.
    if (m_ActiveProgram != nullptr)
        UploadMaterialOverrides(*parameters);
    m_OverrideEntries.clear();
    m_OverrideValues.clear();
}

// Most matrices are computed only after checking that the program has a location for them, which
// saves the products and inversions on draws that do not use them.
void GfxDeviceGLES20::UploadPerDrawMatrices(BuiltinShaderParamIndices& indices)
{
    const Matrix4x4f& modelView = m_WorldViewMatrix;
    const Matrix4x4f projection(m_BuiltinParamValues.matrices[kShaderMatProj]);
    // The instance scale's w counts only in normalization mode 1. It multiplies the inverse
    // matrices and the normal matrix, and is 1 in other modes.
    const float scale = m_State.normalization == 1 ? m_InstanceScale.w : 1.0f;
    const BuiltinShaderParamIndices::MatrixParamData* mat = indices.mat;
    if (mat[kShaderInstanceMatMVP].gpuIndex != -1)
        UploadMatrix(indices, kShaderInstanceMatMVP, projection * modelView);
    UploadMatrix(indices, kShaderInstanceMatMV, modelView);
    if (mat[kShaderInstanceMatTransMV].gpuIndex != -1)
    {
        Matrix4x4f transposed = modelView;
        UploadMatrix(indices, kShaderInstanceMatTransMV, transposed.Transpose());
    }
    if (mat[kShaderInstanceMatInvTransMV].gpuIndex != -1)
    {
        // Normals need the inverse transpose to stay perpendicular under uneven scaling:
        // stretching x by 2 must shrink the x part of a normal by half.
        Matrix4x4f inverse;
        InvertMatrix3x3Part(modelView, inverse);
        ScaleUpper3x3(inverse, scale);
        UploadMatrix(indices, kShaderInstanceMatInvTransMV, inverse.Transpose());
    }
    UploadMatrix(indices, kShaderInstanceMatM, m_WorldMatrix);
    if (mat[kShaderInstanceMatInvM].gpuIndex != -1)
    {
        Matrix4x4f inverse;
        InvertMatrix3x3Part(m_WorldMatrix, inverse);
        ScaleUpper3x3(inverse, scale);
        UploadMatrix(indices, kShaderInstanceMatInvM, inverse);
    }
    if (mat[kShaderInstanceMatNormalMatrix].gpuIndex != -1)
    {
        // Packs the upper 3x3 of a 4x4 matrix into nine floats, column by column: column 1, row 2
        // moves from index 6 to index 5. ES 2.0 accepts only GL_FALSE for the transpose argument,
        // so the data must already be column-major.
        float normal[9];
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                normal[column * 3 + row] = modelView[column * 4 + row] * scale;
        if (indices.MatrixNeedsUpload(kShaderInstanceMatNormalMatrix, normal, 9))
            GLES2().glUniformMatrix3fv(mat[kShaderInstanceMatNormalMatrix].gpuIndex, 1, GL_FALSE, normal);
    }
    // The length compared is clamped to 1..4, since the scale vector has four floats to read.
    if (indices.vec.gpuIndex != -1 && indices.VectorNeedsUpload(&m_InstanceScale.x, std::min<int>(std::max<int>(indices.vec.dim, 1), 4)))
        UploadVector(indices.vec.gpuIndex, indices.vec.dim, &m_InstanceScale.x);
    for (int unit = 0; unit < 8; ++unit)
    {
        const BuiltinShaderParamIndices::MatrixParamData& param = mat[kShaderInstanceMatTexture0 + unit];
        if (param.gpuIndex == -1)
            continue;
        // Starts as identity, and that is what a program gets for units at or past the texture
        // count and for an unknown mode.
        Matrix4x4f result;
        if (unit < m_State.textureCount)
        {
            const DeviceStateGLES20::TextureUnit& record = m_State.textures[unit];
            const Matrix4x4f unitMatrix = record.identityMatrix ? Matrix4x4f() : Matrix4x4f(record.matrix);
            switch (std::max(record.texGen, 0))
            {
            case kTexGenNone:
            case kTexGenObject:
                result = unitMatrix;
                break;
            case kTexGenSphereMap:
            {
                // Sphere mapping turns an eye-space normal from -1..1 into 0..1. With a model
                // scale of 2, s is 0.25: a normal along x arrives as 2, and 2 * 0.25 + 0.5 = 1.
                // Dividing by the length is what removes the model scale.
                const float length = FirstColumnLength(modelView);
                const float s = length > 0.0f ? 0.5f / length : 0.5f;
                Matrix4x4f sphere;
                sphere[0] = s;
                sphere[5] = s;
                sphere[10] = 0.0f;
                sphere[12] = 0.5f;
                sphere[13] = 0.5f;
                result = unitMatrix * sphere * WithoutTranslation(modelView);
                break;
            }
            case kTexGenEyeLinear:
                // Read from right to left: the position goes to eye space first, then through the
                // unit's own matrix.
                result = unitMatrix * modelView;
                break;
            case kTexGenCubeReflect:
            case kTexGenCubeNormal:
            {
                // Cube lookups use a direction, so translation is dropped and the world scale
                // divided out; a world scale of 2 gives a factor of 0.5. The unit's own matrix is
                // not applied in these modes.
                result = WithoutTranslation(modelView);
                const float length = FirstColumnLength(m_WorldMatrix);
                ScaleUpper3x3(result, length > 0.0f ? 1.0f / length : 1.0f);
                break;
            }
            default:
                ErrorString(Format("Unknown TexGen mode %d", record.texGen));
                break;
            }
        }
        UploadMatrix(indices, kShaderInstanceMatTexture0 + unit, result);
    }
}

void GfxDeviceGLES20::UploadMaterialOverrides(GpuProgramParameters& parameters)
{
    for (const OverrideEntry& entry : m_OverrideEntries)
    {
        // Names the program does not know are skipped. Negative offsets are rejected here too,
        // before the conversion to size_t would turn them into huge values.
        const GpuProgramParameters::ValueParameter* param = parameters.FindParam(entry.name);
        if (param == nullptr || entry.offset < 0)
            continue;
        // Checks that the whole value lies inside the array before it is read: at offset 8 a
        // vector needs 12 floats and a matrix 24.
        const size_t needed = static_cast<size_t>(entry.offset) + (entry.kind == CustomPropertyBlock::kKindMatrix ? 16 : 4);
        if (needed > m_OverrideValues.size())
            continue;
        const float* values = m_OverrideValues.data() + entry.offset;
        // The override stands in for the sheet's value for this draw only: the next draw sends the
        // sheet's again.
        if (entry.kind == CustomPropertyBlock::kKindMatrix && param->m_RowCount == 4 && param->m_ColCount == 4)
        {
            GLES2().glUniformMatrix4fv(param->m_Index, 1, GL_FALSE, values);
            // The upload went around the parameter's remembered value. If that value were kept,
            // the sheet's unchanged value would look already sent, and the override would stay in
            // the program.
            parameters.ForgetUploadedValue(*param);
        }
        else if (entry.kind == CustomPropertyBlock::kKindVector && param->m_RowCount == 1)
        {
            // The column count selects the call, so a parameter with fewer than four components
            // takes just the first ones of the override.
            UploadVector(param->m_Index, param->m_ColCount, values);
            parameters.ForgetUploadedValue(*param);
        }
    }
}

// ---- Immediate mode

void GfxDeviceGLES20::ImmediateBegin(int primitive)
{
    m_ImmMode = primitive;
    // Vertices from a batch that was not ended are discarded. The current colour, normal and
    // coordinates carry over into the new batch.
    m_ImmVertices.clear();
}

void GfxDeviceGLES20::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_ImmVertices.size();
    // A long batch is drawn in pieces, cut where a primitive is complete: triangles at 2046
    // vertices, a multiple of 3, and quads at 2044. This keeps the count within what the quad
    // index buffer covers.
    if (count >= 2044 && count % (m_ImmMode == 0 ? 3 : 4) == 0)
    {
        const int mode = m_ImmMode;
        ImmediateEnd();
        ImmediateBegin(mode);
    }
    m_ImmCurrent.position[0] = x;
    m_ImmCurrent.position[1] = y;
    m_ImmCurrent.position[2] = z;
    // Pushes a copy of the whole current vertex, so colour, normal and coordinates must be set
    // before the position, and they repeat for later vertices until changed.
    m_ImmVertices.push_back(m_ImmCurrent);
}

void GfxDeviceGLES20::ImmediateNormal(float x, float y, float z)
{
    m_ImmCurrent.normal[0] = x;
    m_ImmCurrent.normal[1] = y;
    m_ImmCurrent.normal[2] = z;
}

void GfxDeviceGLES20::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmCurrent.color[0] = PackColorComponent(r);
    m_ImmCurrent.color[1] = PackColorComponent(g);
    m_ImmCurrent.color[2] = PackColorComponent(b);
    m_ImmCurrent.color[3] = PackColorComponent(a);
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float s, float t, float r)
{
    const int units = std::min(GetGraphicsCaps().maxTexImageUnits, static_cast<int>(DeviceStateGLES20::kMaxTextureUnits));
    for (int unit = 0; unit < units; ++unit)
        ImmediateTexCoord(unit, s, t, r);
}

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float s, float t, float r)
{
    // An invalid unit is reported and ignored, which keeps the write inside the current vertex's
    // coordinate array.
    if (unit < 0 || unit >= DeviceStateGLES20::kMaxTextureUnits)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmCurrent.texCoords[unit][0] = s;
    m_ImmCurrent.texCoords[unit][1] = t;
    m_ImmCurrent.texCoords[unit][2] = r;
}

// Copies the batch into scratch memory, points the vertex arrays at it by one of three routes,
// prepares the program and draws. The route depends on whether the data landed in a buffer and
// whether vertex array objects are available.
void GfxDeviceGLES20::ImmediateEnd()
{
    if (m_ImmVertices.empty())
        return;
    GLESFunctions& gl = GLES2();
    DynamicGLES2VBO& dynamic = static_cast<DynamicGLES2VBO&>(GetDynamicVBO());
    const bool clientMemory = dynamic.UsesClientArrays();
    // Ring buffers are drawn through a vertex array object each, made once: nothing of the default
    // one's arrays matters to them.
    const bool vertexArrays = !clientMemory && GetGraphicsCaps().hasVertexArrayObject &&
                              gl.glBindVertexArrayOES != nullptr && gl.glGenVertexArraysOES != nullptr;
    if (!vertexArrays && !clientMemory)
        DisableVertexAttributes();
    const size_t bytes = m_ImmVertices.size() * sizeof(ImmediateVertexGLES20);
    void* memory = dynamic.BeginScratch(GL_ARRAY_BUFFER, bytes, false);
    // Without memory the batch is dropped undrawn, and cleared so that its vertices do not show up
    // in the next one.
    if (memory == nullptr)
    {
        m_ImmVertices.clear();
        return;
    }
    std::memcpy(memory, m_ImmVertices.data(), bytes);
    // A result of 0 means the vertices are in client memory and are drawn from there; otherwise it
    // is the buffer that holds them.
    const uint32_t vertexBuffer = dynamic.EndScratch(bytes, false);
    const bool ownArrays = vertexArrays && vertexBuffer != 0;
    // The index buffer is made on first need. Array objects need it even for other primitives,
    // because each one stores the index buffer binding and may later draw quads.
    if ((m_ImmMode == 2 || ownArrays) && m_ImmQuadBuffer == 0)
    {
        // The index buffer binding belongs to the bound array object, so the default one is
        // selected first to keep the bind below from altering another.
        if (vertexArrays)
            gl.glBindVertexArrayOES(0);
        gl.glGenBuffers(1, &m_ImmQuadBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmQuadBuffer);
        // 12288 bytes: 1024 quads, more than one immediate batch (at most 2047 vertices) holds.
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12288, m_ImmQuadIndices, GL_STATIC_DRAW);
    }
    if (ownArrays)
    {
        if (const uint32_t vertexArray = dynamic.FindImmediateVertexArray(vertexBuffer))
        {
            // The array object holds the layout, the buffer and the quad indices: binding it is all.
            gl.glBindVertexArrayOES(vertexArray);
        }
        else
        {
            // The new object is bound before any pointer or index buffer is set, so it records
            // them. Passing false leaves the device's record of the default object's arrays
            // untouched.
            GLuint created = 0;
            gl.glGenVertexArraysOES(1, &created);
            gl.glBindVertexArrayOES(created);
            gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmQuadBuffer);
            SpecifyImmediateArrays(nullptr, false);
            dynamic.AddImmediateVertexArray(vertexBuffer, created);
        }
    }
    else if (vertexBuffer == 0)
    {
        // Client memory, through the default array object: its arrays still point at this memory
        // from the last immediate draw unless something pointed them elsewhere since.
        const uint8_t* base = static_cast<const uint8_t*>(memory);
        if (!m_ImmArraysLive || m_ImmArraysBase != base)
        {
            if (vertexArrays || GetGraphicsCaps().hasVertexArrayObject)
                DisableVertexAttributes();
            // With no buffer bound, GL reads the attribute pointers as client addresses, which is
            // what base holds here.
            gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
            SpecifyImmediateArrays(base, true);
            m_ImmArraysBase = base;
            // Has to follow the disable call above, which resets this flag.
            m_ImmArraysLive = true;
        }
        if (m_ImmMode == 2)
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmQuadBuffer);
    }
    else
    {
        if (vertexArrays)
            DisableVertexAttributes();
        gl.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmMode == 2 ? m_ImmQuadBuffer : 0);
        SpecifyImmediateArrays(nullptr, true);
    }
    // Immediate vertices carry their own colour, and the fixed-function key depends on that, so it
    // is noted before BeforeDrawCall builds the key.
    SetVertexColorBound(true);
    BeforeDrawCall(true);

    const int count = static_cast<int>(m_ImmVertices.size());
    int primitives = 0;
    // The clock starts after uploads and program setup, so the recorded time covers the draw call
    // alone.
    const int64_t start = GetGfxTicks();
    switch (m_ImmMode)
    {
    case 0:
        gl.glDrawArrays(GL_TRIANGLES, 0, count);
        primitives = count / 3;
        break;
    case 1:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
        // A strip yields two fewer triangles than vertices; the clamp keeps one lone vertex from
        // giving a negative count.
        primitives = std::max(count - 2, 0);
        break;
    case 2:
        // Each quad's 4 vertices take 6 indices, so 8 vertices give 12 indices and 4 triangles.
        // The null pointer is offset 0 in the bound index buffer.
        gl.glDrawElements(GL_TRIANGLES, count / 2 * 3, GL_UNSIGNED_SHORT, nullptr);
        primitives = count / 2;
        break;
    case 3:
        gl.glDrawArrays(GL_LINES, 0, count);
        primitives = count / 2;
        break;
    default:
        // An unknown mode draws nothing, but the code below still restores the bindings and
        // empties the batch.
        ErrorString(Format("GfxDeviceGLES20::ImmediateEnd: unknown primitive mode %d", m_ImmMode));
        break;
    }
    m_Stats.AddDrawCall(primitives, count, GetGfxTicks() - start);
    if (ownArrays)
    {
        // The default array object is as it was before the draw, and the device's record of it too.
        gl.glBindVertexArrayOES(0);
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    else if (vertexBuffer == 0)
    {
        // The arrays stay on, pointing at the device's own client memory, for the next immediate
        // draw; the device's record says so, and any other draw turns off what it does not read.
        if (m_ImmMode == 2)
            gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    else
    {
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        DisableVertexAttributes();
    }
    m_ImmVertices.clear();
}

// Points the immediate-mode layout (position, colour, normal, every texture coordinate) at `base`
// in the bound vertex buffer (or in client memory) and turns those arrays on: through the device's
// record of the default array object (`tracked`), or straight into a new array object's own state.
void GfxDeviceGLES20::SpecifyImmediateArrays(const uint8_t* base, bool tracked)
{
    GLESFunctions& gl = GLES2();
    // Arrays of a separate array object bypass the device's record, which describes the default
    // object only.
    const auto enable = [&](int location) {
        if (tracked)
            SetVertexAttributeEnabled(location, true);
        else
            gl.glEnableVertexAttribArray(static_cast<GLuint>(location));
    };
    const GLsizei stride = sizeof(ImmediateVertexGLES20);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES20, position));
    enable(0);
    gl.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ImmediateVertexGLES20, normal));
    enable(2);
    // Colours are stored as bytes and normalized by GL, so 255 reaches the shader as 1.0. Location
    // 1 is colour, 2 is normal, and coordinates start at 3.
    gl.glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ImmediateVertexGLES20, color));
    enable(1);
    const int maxAttributes = std::min(GetGraphicsCaps().maxAttributes, static_cast<int>(DeviceStateGLES20::kMaxVertexAttributes));
    const int units = std::min(GetGraphicsCaps().maxTexCoords, static_cast<int>(DeviceStateGLES20::kMaxTextureUnits));
    // Coordinates stop at the device's attribute limit: with 8 attributes, units 0 to 4 take
    // locations 3 to 7. Each set is three floats, hence the step of 12 bytes.
    for (int unit = 0; unit < units && unit + 3 < maxAttributes; ++unit)
    {
        gl.glVertexAttribPointer(static_cast<GLuint>(3 + unit), 3, GL_FLOAT, GL_FALSE, stride,
                                 base + offsetof(ImmediateVertexGLES20, texCoords) + unit * 12);
        enable(3 + unit);
    }
}

// ---- Vertex attributes and buffers

void GfxDeviceGLES20::SetVertexAttributeEnabled(int location, bool enabled)
{
    // GL is called only when the record differs, so the record must match the default array
    // object. Code that changes arrays by other means has to correct it, or later calls may be
    // skipped wrongly.
    if (location < 0 || location >= DeviceStateGLES20::kMaxVertexAttributes ||
        m_State.vertexAttributeEnabled[location] == enabled)
        return;
    if (enabled)
        GLES2().glEnableVertexAttribArray(static_cast<GLuint>(location));
    else
        GLES2().glDisableVertexAttribArray(static_cast<GLuint>(location));
    m_State.vertexAttributeEnabled[location] = enabled;
}

void GfxDeviceGLES20::DisableVertexAttributes()
{
    GLESFunctions& gl = GLES2();
    // Enable flags belong to the bound array object, so the default one is selected before any are
    // turned off.
    if (GetGraphicsCaps().hasVertexArrayObject && gl.glBindVertexArrayOES != nullptr)
        gl.glBindVertexArrayOES(0);
    const int maxAttributes = std::min(GetGraphicsCaps().maxAttributes, static_cast<int>(DeviceStateGLES20::kMaxVertexAttributes));
    static const int kOrder[3] = {0, 2, 1};
    for (int location : kOrder)
        gl.glDisableVertexAttribArray(static_cast<GLuint>(location));
    const int units = std::min(GetGraphicsCaps().maxTexCoords, static_cast<int>(DeviceStateGLES20::kMaxTextureUnits));
    for (int unit = 0; unit < units && 3 + unit < maxAttributes; ++unit)
        gl.glDisableVertexAttribArray(static_cast<GLuint>(3 + unit));
    // The arrays were disabled without consulting the record, so it is reset here to match GL
    // again.
    ForgetVertexAttributeState();
    // Forces the next client-memory batch to set up its arrays afresh, since they are now off.
    m_ImmArraysLive = false;
}

void GfxDeviceGLES20::SaveVertexAttributeState(bool saved[DeviceStateGLES20::kMaxVertexAttributes]) const
{
    std::copy(m_State.vertexAttributeEnabled, m_State.vertexAttributeEnabled + DeviceStateGLES20::kMaxVertexAttributes,
              saved);
}

void GfxDeviceGLES20::RestoreVertexAttributeState(const bool saved[DeviceStateGLES20::kMaxVertexAttributes])
{
    // Changes the record and makes no GL call. It fits only when GL's arrays are again as they
    // were when the record was saved.
    std::copy(saved, saved + DeviceStateGLES20::kMaxVertexAttributes, m_State.vertexAttributeEnabled);
}

void GfxDeviceGLES20::ForgetVertexAttributeState()
{
    // Marks the arrays as off without touching GL, so it is correct only where they really are off
    // or GL's state has been reset.
    std::fill(m_State.vertexAttributeEnabled, m_State.vertexAttributeEnabled + DeviceStateGLES20::kMaxVertexAttributes,
              false);
}

VBO* GfxDeviceGLES20::CreateVBO()
{
    GLES2VBO* vbo = MIREL_NEW(GLES2VBO, kMemGfxDevice)();
    RegisterVBO(*vbo);
    return vbo;
}

DynamicVBO& GfxDeviceGLES20::GetDynamicVBO()
{
    // Created on first use and then shared. ImmediateEnd casts the result to DynamicGLES2VBO, so
    // the type made here must stay that one or derive from it.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = MIREL_NEW(DynamicGLES2VBO, kMemGfxDevice)();
    return *m_DynamicVBO;
}

void GfxDeviceGLES20::ReloadResources()
{
    ReleaseVBOResources();
    if (m_ImmQuadBuffer != 0)
        GLES2().glDeleteBuffers(1, &m_ImmQuadBuffer);
    // Zero makes ImmediateEnd build the index buffer again when it is next needed.
    m_ImmQuadBuffer = 0;
    m_FixedFunctionPrograms.Clear();
    ResetRenderSurfaceStateGLES20();
    m_State.scratchFramebuffer = 0;
    m_ActiveProgram = nullptr;
    // The cached state is dropped before textures and shaders reload, so the reload does not rely
    // on bindings recorded earlier.
    InvalidateState();
    ReloadTexturesAfterDeviceReset();
    ReloadShadersAfterDeviceReset();
}
