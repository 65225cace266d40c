// The ES 1.1 device's draw preparation: texture combiners and units, texture matrices, fog,
// transforms, lighting and material, the state check before each draw, immediate mode and the
// dynamic buffer.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "External/prismal/Library/ShaderParserTree.h"
#include "Runtime/GfxDevice/opengles/DynamicGLESVBO.h"
#include "Runtime/GfxDevice/opengles/GLESVBO.h"
#include "Runtime/Shaders/PropertySheet.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Runtime/GfxDevice/GLEnumTables.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryManager.h"
#include "Runtime/Utilities/Word.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace
{
// Compares exactly, with no tolerance, so the smallest change counts as a new colour and is sent.
// A cached colour filled by ForgetColor differs from an ordinary colour of 0 to 1 components,
// which forces the next send.
bool SameColor(const float a[4], const float b[4])
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void CopyColor(float destination[4], const float source[4])
{
    std::copy(source, source + 4, destination);
}

// Marks a cached colour as unknown. It relies on real colours not being -1 in all four components,
// because SameColor would then report a match and the send would be skipped.
void ForgetColor(float color[4])
{
    std::fill(color, color + 4, -1.0f);
}

// Exact comparison against a default-constructed matrix. A matrix that is merely close to identity
// returns false and is loaded like any other, which costs a GL call but keeps the result right.
bool IsIdentity(const float m[16])
{
    static const Matrix4x4f identity;
    return std::equal(m, m + 16, identity.GetPtr());
}
} // namespace

namespace
{
// These tables are indexed by bit fields of a combiner word, so the order of their entries is part
// of the word format: reordering one changes the meaning of existing words.
const GLint kCombinerSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
// Entries 2 and 3 are the "one minus" forms of 0 and 1. SendCombinerWord depends on that split
// when it picks the alpha form.
const GLint kCombinerModifiers[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_ALPHA};
const GLint kCombinerOperations[8] = {GL_REPLACE, GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                      GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};

// Bit 15 decides how bits 8 to 14 are read: as an operation number when clear, as the third
// argument and its function when set.
bool IsThreeArgumentCombiner(uint32_t word)
{
    return (word & 0x8000u) != 0;
}

// Only two-argument words carry an operation; a three-argument word's bits 9-10 belong to its
// third argument and never make it a dot3.
bool IsDot3Combiner(uint32_t word)
{
    return !IsThreeArgumentCombiner(word) && ((word >> 8) & 0x7Fu) >= 6 && ((word >> 8) & 0x7Fu) <= 7;
}

// One combiner word as GL_COMBINE state of the active unit; alpha selects the alpha channel names
// and the alpha form of every modifier.
void SendCombinerWord(uint32_t word, bool alpha)
{
    // Word layout as read here: bits 0-1 and 2-3 are source and modifier of argument 1, bits 16-17
    // and 18-19 those of argument 0, and bits 24-31 the scale. For example 0x01010100 as a colour
    // word gives argument 0 texture, argument 1 previous, operation 1 (modulate) and scale 1, that
    // is, texture times previous.
    GLESFunctions& gl = GLES2();
    auto modifier = [alpha](uint32_t field) {
        // The callers shift the word without masking it, so higher fields are still present and
        // have to be cut off here.
        const uint32_t index = field & 3u;
        // Alpha operands accept just the two alpha factors, so the colour forms fold onto them: 0
        // and 1 become source alpha, 2 and 3 one minus source alpha.
        return alpha ? (index >= 2 ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA) : kCombinerModifiers[index];
    };
    const bool threeArguments = IsThreeArgumentCombiner(word);
    const uint32_t operation = (word >> 8) & 0x7Fu;
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    // In a three-argument word the operation bits hold other fields, so the table is not consulted
    // and interpolation is sent. The mask by 7 keeps the index inside the eight entries.
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB,
                 threeArguments ? GL_INTERPOLATE : kCombinerOperations[operation & 7u]);
    // Argument order matters for subtract (argument 0 minus argument 1) and for interpolate
    // (argument 0 times argument 2, plus argument 1 times one minus argument 2).
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB, kCombinerSources[(word >> 16) & 3u]);
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB, modifier(word >> 18));
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB, kCombinerSources[word & 3u]);
    gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB, modifier(word >> 2));
    if (threeArguments)
    {
        gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB, kCombinerSources[(word >> 8) & 3u]);
        // The third argument is always alpha replicated; bit 11 adds "one minus".
        gl.glTexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB,
                     ((word >> 11) & 1u) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA);
    }
    // The scale is the top byte taken as a plain number. The GL accepts 1, 2 or 4 here and raises
    // an error for other values, so a word with a zero top byte is not valid.
    gl.glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, static_cast<float>(word >> 24));
}
} // namespace

bool GfxDeviceGLES::IsCombinerSupported(uint32_t colorWord)
{
    // Bits 13-14 hold the function of a three-argument word, and zero is lerp. So 0x8000 passes,
    // while 0xA000 has function 1 and is refused. Two-argument words pass whatever those bits
    // hold.
    return !IsThreeArgumentCombiner(colorWord) || ((colorWord >> 13) & 3u) == 0;
}

void GfxDeviceGLES::SetTextureCombinerWords(int unit, uint32_t colorWord, uint32_t alphaWord, const float* constant)
{
    // The bound is the size of the state array, not the number of units the GL reports, so it
    // protects the indexing below and nothing more.
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
    {
        ErrorString(Format("GfxDeviceGLES::SetTextureCombinerWords: texture unit %d out of range", unit));
        return;
    }
    // Texture environment calls act on the active unit, so the unit has to be selected before the
    // constant or either word is sent.
    ActivateTextureUnit(unit);
    // The constant colour has no cache entry and is sent on each call that supplies one, even when
    // both words are unchanged.
    if (constant != nullptr)
        GLES2().glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, constant);
    DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    const bool colorIsDot3 = IsDot3Combiner(colorWord);
    // The cache holds the word as an int so that its initial -1 can mean "unknown", which makes
    // the first ordinary word go out.
    if (static_cast<int>(colorWord) != record.combColor)
    {
        SendCombinerWord(colorWord, false);
        record.combColor = static_cast<int>(colorWord);
    }
    if (static_cast<int>(alphaWord) != record.combAlpha)
    {
        // A dot3 colour operation writes alpha too: the alpha word would be ignored by the GL.
        if (!colorIsDot3)
            SendCombinerWord(alphaWord, true);
        record.combAlpha = static_cast<int>(alphaWord);
    }
}

void GfxDeviceGLES::DisableTextureUnits(int firstUnit)
{
    // The clamp keeps at least one unit even if the capabilities report none, and keeps the loop
    // inside the state array if they report more than eight.
    const int units = std::clamp<int>(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    for (int unit = std::max(firstUnit, 0); unit < units; ++unit)
    {
        DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
        if (!record.textureEnabled)
            continue;
        ActivateTextureUnit(unit);
        GLES2().glDisable(GL_TEXTURE_2D);
        record.textureEnabled = false;
        // Clearing the bits stops the "any unit" queries from asking for positions or normals on
        // behalf of a unit that no longer samples a texture.
        m_State.positionTexGen &= ~(1u << unit);
        m_State.normalTexGen &= ~(1u << unit);
    }
    // Unit 0 is made active on exit whether or not a unit was turned off, so the active unit after
    // this call does not depend on firstUnit.
    ActivateTextureUnit(0);
}

// Records the transform without calling the GL; BeforeDrawCall loads it. The dimension is ignored.
// A change made after BeforeDrawCall therefore takes effect at the next draw.
void GfxDeviceGLES::SetTextureTransform(int unit, int, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
    {
        ErrorString(Format("GfxDeviceGLES::SetTextureTransform: texture unit %d out of range", unit));
        return;
    }
    DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    record.posForTexGen = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    record.nrmForTexGen = texGen == kTexGenSphereMap;
    record.texGen = texGen;
    // The identity flag wins over the matrix, and a null matrix counts as identity. Testing the
    // values as well lets BeforeDrawCall skip loads for a matrix that happens to be identity.
    const bool isIdentity = identity || matrix == nullptr || IsIdentity(matrix);
    if (isIdentity)
    {
        const Matrix4x4f identityMatrix;
        // The stored matrix has to be reset along with the flag, because the eye-linear and
        // sphere-map cases multiply by it without looking at the flag.
        std::copy(identityMatrix.GetPtr(), identityMatrix.GetPtr() + 16, record.matrix);
    }
    else
        std::copy(matrix, matrix + 16, record.matrix);
    // identityLoaded is left alone here: it tells what the GL holds, while identityMatrix tells
    // what is wanted. BeforeDrawCall compares the two.
    record.identityMatrix = isIdentity;
    const uint32_t bit = 1u << unit;
    // Each unit owns one bit in both masks, so unit 2 sets or clears the value 4 and leaves the
    // other units as they were.
    m_State.positionTexGen = record.posForTexGen ? (m_State.positionTexGen | bit) : (m_State.positionTexGen & ~bit);
    m_State.normalTexGen = record.nrmForTexGen ? (m_State.normalTexGen | bit) : (m_State.normalTexGen & ~bit);
}

// Must run after the textures, transforms and matrices are set and before the GL draw.
// ImmediateFlush calls it itself. The parameter is unused, so immediate and buffered draws are
// prepared alike.
void GfxDeviceGLES::BeforeDrawCall(bool)
{
    GLESFunctions& gl = GLES2();
    const int units = std::clamp<int>(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    bool textureMode = false;
    // Switches to the texture matrix stack at the first unit that needs a load, so a draw with
    // nothing to load makes no matrix mode call. Each unit has its own texture matrix, hence the
    // unit is activated every time.
    auto selectTextureMatrix = [&](int unit) {
        ActivateTextureUnit(unit);
        if (!textureMode)
        {
            gl.glMatrixMode(GL_TEXTURE);
            textureMode = true;
        }
    };
    for (int unit = 0; unit < units; ++unit)
    {
        DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
        if (!record.textureEnabled)
            continue;
        switch (record.texGen)
        {
        case kTexGenNone:
        case kTexGenObject:
            // The load is skipped just when identity is wanted and already in the GL. Other
            // matrices are loaded again on each draw, as no copy of the loaded values is kept to
            // compare with.
            if (record.identityMatrix && record.identityLoaded)
                break;
            selectTextureMatrix(unit);
            if (record.identityMatrix)
                gl.glLoadIdentity();
            else
                gl.glLoadMatrixf(record.matrix);
            record.identityLoaded = record.identityMatrix;
            break;
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
            // The requested generation is replaced by an identity texture matrix, and the warning
            // repeats for each draw that uses such a unit.
            selectTextureMatrix(unit);
            gl.glLoadIdentity();
            record.identityLoaded = true;
            WarningString("TexGen cube modes are not supported by OpenGLES!");
            break;
        case kTexGenEyeLinear:
        {
            selectTextureMatrix(unit);
            // Applied right to left: world and view take the object position to eye space, then
            // the unit's own matrix maps it to texture space. The product depends on the current
            // transforms, so it is rebuilt per draw.
            const Matrix4x4f matrix = Matrix4x4f(record.matrix) * (m_ViewMatrix * m_WorldMatrix);
            gl.glLoadMatrixf(matrix.GetPtr());
            record.identityLoaded = false;
            break;
        }
        case kTexGenSphereMap:
        {
            selectTextureMatrix(unit);
            const Matrix4x4f worldView = m_ViewMatrix * m_WorldMatrix;
            // Length of the first column of the world-view matrix, which is its scale along x.
            // Using it for both texture axes assumes uniform scaling.
            const float length = std::sqrt(worldView[0] * worldView[0] + worldView[1] * worldView[1] +
                                           worldView[2] * worldView[2]);
            // Halves and removes the scale in one factor: a world scaled by 2 has length 2 and
            // factor 0.25, so its x axis comes out at 0.5, the same as with no scaling. A
            // collapsed matrix of length 0 falls back to 0.5 instead of dividing by zero.
            const float scale = length > 0.0f ? 0.5f / length : 0.5f;
            Matrix4x4f sphere;
            sphere[0] = scale;
            sphere[5] = scale;
            sphere[10] = 0.0f;
            sphere[12] = 0.5f;
            sphere[13] = 0.5f;
            const Matrix4x4f matrix = Matrix4x4f(record.matrix) * sphere * worldView;
            gl.glLoadMatrixf(matrix.GetPtr());
            record.identityLoaded = false;
            break;
        }
        default:
            break;
        }
    }
    // SetWorldMatrix and SetViewMatrix load without choosing a matrix mode, so leaving the texture
    // stack selected would send their next matrix to a texture unit.
    if (textureMode)
        gl.glMatrixMode(GL_MODELVIEW);
}

// Needs texturing to be on for the unit, so a generation mode recorded for a disabled unit does
// not make the caller supply positions. An out-of-range unit answers false.
bool GfxDeviceGLES::IsPositionRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
        return false;
    const DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    return record.textureEnabled && (record.texGen == kTexGenObject || record.texGen == kTexGenEyeLinear);
}

bool GfxDeviceGLES::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
        return false;
    const DeviceStateGLES::TextureUnit& record = m_State.textures[unit];
    return record.textureEnabled && record.texGen == kTexGenSphereMap;
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    GLESFunctions& gl = GLES2();
    GfxFogParams& cached = m_FogParams;
    // A change of mode is also what turns fog on: DisableFog stores kFogDisabled in the cache, so
    // the next real mode differs and reaches glEnable.
    if (fog.mode != cached.mode)
    {
        // Modes other than the two exponential ones become linear. The fixed-point call takes the
        // enum unscaled, so no conversion is needed.
        const GLfixed mode = fog.mode == kFogExp ? GL_EXP : fog.mode == kFogExp2 ? GL_EXP2 : GL_LINEAR;
        gl.glFogx(GL_FOG_MODE, mode);
        gl.glEnable(GL_FOG);
        cached.mode = fog.mode;
    }
    if (fog.start != cached.start)
    {
        gl.glFogf(GL_FOG_START, fog.start);
        cached.start = fog.start;
    }
    if (fog.end != cached.end)
    {
        gl.glFogf(GL_FOG_END, fog.end);
        cached.end = fog.end;
    }
    if (fog.density != cached.density)
    {
        gl.glFogf(GL_FOG_DENSITY, fog.density);
        cached.density = fog.density;
    }
    if (!SameColor(fog.color, cached.color))
    {
        gl.glFogfv(GL_FOG_COLOR, fog.color);
        CopyColor(cached.color, fog.color);
    }
}

void GfxDeviceGLES::DisableFog()
{
    if (m_FogParams.mode == kFogDisabled)
        return;
    GLESFunctions& gl = GLES2();
    gl.glFogf(GL_FOG_DENSITY, 0.0f);
    gl.glDisable(GL_FOG);
    // The cache follows the zero density just sent, so the next EnableFog with a real density
    // sends it again. Start, end and colour stay cached because disabling fog does not change them
    // in the GL.
    m_FogParams.density = 0.0f;
    m_FogParams.mode = kFogDisabled;
}

// The GL has one model-view matrix, so world and view are multiplied here. The view must be set
// first: SetViewMatrix resets the world matrix. GL_MODELVIEW must be the current matrix mode.
void GfxDeviceGLES::SetWorldMatrix(const float matrix[16])
{
    m_WorldMatrix = Matrix4x4f(matrix);
    const Matrix4x4f worldView = m_ViewMatrix * m_WorldMatrix;
    GLES2().glLoadMatrixf(worldView.GetPtr());
}

void GfxDeviceGLES::SetViewMatrix(const float matrix[16])
{
    m_ViewMatrix = Matrix4x4f(matrix);
    // A new view discards the old world matrix, so the GL and m_WorldMatrix agree that objects sit
    // at the origin until SetWorldMatrix is called again.
    m_WorldMatrix.SetIdentity();
    GLES2().glLoadMatrixf(m_ViewMatrix.GetPtr());
}

void GfxDeviceGLES::SetProjectionMatrix(const float matrix[16])
{
    m_ProjectionMatrix = Matrix4x4f(matrix);
    GLESFunctions& gl = GLES2();
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadMatrixf(m_ProjectionMatrix.GetPtr());
    // Restores the mode that the world and view setters rely on.
    gl.glMatrixMode(GL_MODELVIEW);
}

void GfxDeviceGLES::GetWorldViewMatrix(float matrix[16]) const
{
    GLES2().glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
}

void GfxDeviceGLES::SetFFLighting(bool on, bool, int colorMaterial)
{
    GLESFunctions& gl = GLES2();
    const int lighting = on ? 1 : 0;
    // The cached value starts at -1, which matches neither 0 nor 1, so the first call reaches the
    // GL either way. The separate specular argument is ignored.
    if (lighting != m_State.lighting)
    {
        if (on)
            gl.glEnable(GL_LIGHTING);
        else
            gl.glDisable(GL_LIGHTING);
        m_State.lighting = lighting;
    }
    if (colorMaterial == m_State.colorMaterial)
        return;
    if (colorMaterial == 0)
    {
        gl.glDisable(GL_COLOR_MATERIAL);
        // While colour material was on, glColor wrote into these two material colours, so their
        // cached values no longer describe the GL and must be sent again by the next SetMaterial.
        ForgetColor(m_State.matAmbient);
        ForgetColor(m_State.matDiffuse);
    }
    else
    {
        if (colorMaterial != 2)
            WarningString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
        gl.glEnable(GL_COLOR_MATERIAL);
    }
    // An unsupported mode is cached as given, so its warning appears when the mode changes and not
    // on each call.
    m_State.colorMaterial = colorMaterial;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    GLESFunctions& gl = GLES2();
    auto send = [&gl](float cached[4], const float value[4], GLenum name, bool keepAlpha) {
        // Alpha is kept for diffuse alone, since the GL takes the alpha of a lit vertex from the
        // diffuse material. Forcing the others to 1 before comparing also avoids sends for alpha
        // changes that have no effect.
        const float color[4] = {value[0], value[1], value[2], keepAlpha ? value[3] : 1.0f};
        if (SameColor(cached, color))
            return;
        gl.glMaterialfv(GL_FRONT_AND_BACK, name, color);
        CopyColor(cached, color);
    };
    send(m_State.matAmbient, ambient, GL_AMBIENT, false);
    send(m_State.matDiffuse, diffuse, GL_DIFFUSE, true);
    send(m_State.matSpecular, specular, GL_SPECULAR, false);
    send(m_State.matEmissive, emissive, GL_EMISSION, false);
    // Maps 0 to 1 onto the GL's exponent range of 0 to 128: 0.5 gives 64, and 1.7 is clamped to
    // 128. A value outside the range would be rejected by the GL.
    const float clamped = std::min(std::max(shininess, 0.0f), 1.0f) * 128.0f;
    if (clamped != m_State.matShininess)
    {
        gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, clamped);
        m_State.matShininess = clamped;
    }
    // With colour material on, glColor overwrites ambient and diffuse (the only mode ES 1.1
    // has), so the cache cannot trust them; with it off the GL keeps what was sent.
    if (m_State.colorMaterial > 0)
    {
        ForgetColor(m_State.matAmbient);
        ForgetColor(m_State.matDiffuse);
    }
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    if (!SameColor(color, m_State.color))
    {
        GLES2().glColor4f(color[0], color[1], color[2], color[3]);
        CopyColor(m_State.color, color);
    }
    // Runs even when the GL colour is unchanged, because ImmediateColor may have altered the
    // immediate colour on its own since the last call.
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    if (SameColor(ambient, m_State.ambient))
        return;
    GLES2().glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    CopyColor(m_State.ambient, ambient);
}

// The GL transforms the position and spot direction by the model-view matrix current at the call.
// They are therefore sent every time, without a cache, and the right matrix must be loaded
// beforehand.
void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= std::min(GetGraphicsCaps().maxLights, static_cast<int>(DeviceStateGLES::kMaxLights)))
    {
        ErrorString(Format("GfxDeviceGLES::SetLight: light %d out of range", light));
        return;
    }
    GLESFunctions& gl = GLES2();
    DeviceStateGLES::Light& record = m_State.lights[light];
    const GLenum name = GL_LIGHT0 + light;
    if (!record.enabled)
    {
        gl.glEnable(name);
        record.enabled = true;
    }
    // A w of 0 means a directional light, for which the GL wants the vector towards the light. The
    // direction is negated: one pointing down, (0, -1, 0), is sent as (0, 1, 0).
    if (data.position[3] == 0.0f)
    {
        const float direction[4] = {-data.position[0], -data.position[1], -data.position[2], 0.0f};
        gl.glLightfv(name, GL_POSITION, direction);
    }
    else
        gl.glLightfv(name, GL_POSITION, data.position);
    // A spot angle of -1 marks a light without a cone.
    if (data.spotAngle != -1.0f)
        gl.glLightfv(name, GL_SPOT_DIRECTION, data.spotDirection);
    gl.glLightfv(name, GL_DIFFUSE, data.color);
    gl.glLightfv(name, GL_SPECULAR, data.color);
    static const float kZero[4] = {0, 0, 0, 0};
    // Lights add no ambient of their own; the ambient term comes from SetAmbient.
    gl.glLightfv(name, GL_AMBIENT, kZero);
    // With the constant term at 1, the light does not grow without bound near its position.
    // Constant and quadratic terms at quadAtten 0.25 and distance 2 give 1 / (1 + 0.25 * 4), or
    // half strength.
    if (data.quadAtten != record.quadAtten)
    {
        gl.glLightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        gl.glLightf(name, GL_QUADRATIC_ATTENUATION, data.quadAtten);
        record.quadAtten = data.quadAtten;
    }
    // The record starts at -2, so even -1 for "no cone" differs at first and the cutoff is sent.
    if (data.spotAngle != record.spotAngle)
    {
        if (data.spotAngle == -1.0f)
            gl.glLightf(name, GL_SPOT_CUTOFF, 180.0f);
        else
        {
            // The angle spans the whole cone while the GL measures from its axis: 60 degrees gives
            // cutoff 30 and exponent 12. At 180 degrees the values reach 90 and 0, the ends of
            // what the GL accepts for a cone.
            gl.glLightf(name, GL_SPOT_CUTOFF, data.spotAngle * 0.5f);
            gl.glLightf(name, GL_SPOT_EXPONENT, 18.0f - data.spotAngle * 0.1f);
        }
        record.spotAngle = data.spotAngle;
    }
}

// Turns off the lights from startLight on, so after filling lights 0 and 1 the caller passes 2.
// Lights already off cost no GL call.
void GfxDeviceGLES::DisableLights(int startLight)
{
    GLESFunctions& gl = GLES2();
    const int count = std::min(GetGraphicsCaps().maxLights, static_cast<int>(DeviceStateGLES::kMaxLights));
    static const float kBlack[4] = {0, 0, 0, 0};
    for (int light = std::max(startLight, 0); light < count; ++light)
    {
        DeviceStateGLES::Light& record = m_State.lights[light];
        if (!record.enabled)
            continue;
        gl.glLightfv(GL_LIGHT0 + light, GL_DIFFUSE, kBlack);
        gl.glDisable(GL_LIGHT0 + light);
        // Attenuation and spot angle stay cached because the GL keeps them for a disabled light.
        // The diffuse colour was overwritten with black, but SetLight resends it each time.
        record.enabled = false;
    }
}

void GfxDeviceGLES::SetShaders(GpuProgram* const programs[kShaderTypeCount], Prismal::PropertySheet*)
{
    if (programs == nullptr)
        return;
    // Reports the first program found and stops, giving one error per call. An array holding
    // nothing but nulls is accepted silently.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (programs[stage] != nullptr)
        {
            ErrorString("Shaders are not supported by OpenGLES!");
            return;
        }
}

TextureCombinersSetup* GfxDeviceGLES::CreateTextureCombiners(int count, const Prismal::ParserTextureStage* stages,
                                                             const Prismal::PropertySheet* sheet)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A count of 0 is valid, even with null stages: it yields a setup that makes
    // SetTextureCombiners turn off all units.
    if (count < 0 || count > caps.maxTexUnits || (count > 0 && stages == nullptr))
        return nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (!IsCombinerSupported(stages[i].colorCombiner))
            return nullptr;
        // Without a sheet the stage counts as a plain 2D texture and passes the dimension check
        // below.
        int dimension = kTexDim2D, texGen = 0;
        if (sheet != nullptr)
            sheet->GetTexEnvKind(stages[i].textureProperty, &dimension, &texGen);
        if ((dimension == kTexDimCUBE && !caps.hasCubemaps) || (dimension == kTexDim3D && !caps.has3DTextures))
            return nullptr;
    }
    TextureCombinersSetup* setup = MIREL_NEW(TextureCombinersSetup, kMemGfxDevice)();
    setup->stageCount = count;
    setup->stages = stages;
    return setup;
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersSetup*& setup)
{
    MIREL_DELETE(setup, kMemGfxDevice);
    setup = nullptr;
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombinersSetup* setup, Prismal::PropertySheet* sheet)
{
    if (setup == nullptr)
        return;
    // The vertex-lit loop sorts by pass and resets the cache when the lightmap changes, so an
    // unchanged pair needs no new combiner state.
    if (IsRenderingVertexLit() && setup == m_CachedCombiners && sheet == m_CachedCombinerSheet)
        return;
    // The pair is remembered on each call that gets this far, also outside the vertex-lit loop,
    // though it is compared just inside that loop.
    m_CachedCombiners = setup;
    m_CachedCombinerSheet = sheet;
    const int units = std::clamp<int>(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    const int count = std::min(setup->stageCount, units);
    for (int unit = 0; unit < count; ++unit)
    {
        const Prismal::ParserTextureStage& stage = setup->stages[unit];
        ApplyTextureStage(unit, stage, sheet);
        float constant[4];
        // The array is filled only for a stage with a constant colour; for others null is passed
        // below, so the unset values are not read.
        if (stage.hasConstantColor)
        {
            const Vector4f color = ResolveVectorFromSheet(stage.constantColor, sheet);
            constant[0] = color.x;
            constant[1] = color.y;
            constant[2] = color.z;
            constant[3] = color.w;
        }
        SetTextureCombinerWords(unit, stage.colorCombiner, stage.alphaCombiner,
                                stage.hasConstantColor ? constant : nullptr);
    }
    // Units beyond the last stage may still be on from an earlier pass and would go on modifying
    // the colour. With 2 stages on a 4-unit GL, units 2 and 3 are turned off.
    DisableTextureUnits(count);
}

void GfxDeviceGLES::ResetClientArrays()
{
    GLESFunctions& gl = GLES2();
    // Client array switches are part of a bound vertex array object, so it is unbound first;
    // otherwise the calls below would change that object instead of the default state.
    if (GetGraphicsCaps().hasVertexArrayObject && gl.glBindVertexArrayOES != nullptr)
        gl.glBindVertexArrayOES(0);
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    gl.glDisableClientState(GL_COLOR_ARRAY);
    gl.glDisableClientState(GL_NORMAL_ARRAY);
    const int units = std::clamp<int>(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        // Texture coordinate arrays are selected by the client active unit, which is separate from
        // the unit chosen by ActivateTextureUnit.
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl.glClientActiveTexture(GL_TEXTURE0);
    m_ClientArrayMask = 0;
}

// Drops vertices left from an earlier batch but keeps the current normal, colour and texture
// coordinates, which carry over into the new one.
void GfxDeviceGLES::ImmediateBegin(int primitive)
{
    m_ImmMode = primitive;
    m_ImmVertices.clear();
}

void GfxDeviceGLES::ImmediateVertex(float x, float y, float z)
{
    const size_t count = m_ImmVertices.size();
    // For separate triangles, quads and lines the early flush falls between whole primitives: at
    // 252 vertices the list holds 84 triangles, 63 quads or 126 lines.
    if (count > 251 && count % (m_ImmMode == 0 ? 3 : 4) == 0)
        ImmediateFlush();
    ImmediateVertexGLES vertex;
    vertex.position[0] = x;
    vertex.position[1] = y;
    vertex.position[2] = z;
    // Each vertex takes a copy of the current attributes, so they must be set before the vertex
    // they belong to.
    std::copy(m_ImmNormal, m_ImmNormal + 3, vertex.normal);
    std::copy(m_ImmColor, m_ImmColor + 4, vertex.color);
    std::memcpy(vertex.texCoords, m_ImmTexCoords, sizeof(vertex.texCoords));
    m_ImmVertices.push_back(vertex);
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    m_ImmNormal[0] = x;
    m_ImmNormal[1] = y;
    m_ImmNormal[2] = z;
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    m_ImmColor[0] = PackColorComponent(r);
    m_ImmColor[1] = PackColorComponent(g);
    m_ImmColor[2] = PackColorComponent(b);
    m_ImmColor[3] = PackColorComponent(a);
}

void GfxDeviceGLES::ImmediateTexCoordAll(float s, float t, float r)
{
    const int units = std::clamp<int>(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
        ImmediateTexCoord(unit, s, t, r);
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float s, float t, float)
{
    // Checked against the stored array and not the GL's unit count: coordinates for a unit the GL
    // lacks are kept but not sent by ImmediateFlush.
    if (unit < 0 || unit >= DeviceStateGLES::kMaxTextureUnits)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmTexCoords[unit][0] = s;
    m_ImmTexCoords[unit][1] = t;
}

void GfxDeviceGLES::ImmediateEnd()
{
    ImmediateFlush();
}

// Draws the collected vertices straight from client memory, then disables the arrays and empties
// the list. It serves both ImmediateEnd and the early flush in ImmediateVertex, so m_ImmMode is
// left unchanged for the vertices still to come.
void GfxDeviceGLES::ImmediateFlush()
{
    if (m_ImmVertices.empty())
        return;
    GLESFunctions& gl = GLES2();
    const GLsizei stride = sizeof(ImmediateVertexGLES);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(m_ImmVertices.data());
    // With a buffer bound, the GL would read the pointers below as offsets into that buffer.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_ClientArrayMask = 0x2 | 0x4 | 0x8;
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, position));
    gl.glEnableClientState(GL_NORMAL_ARRAY);
    gl.glNormalPointer(GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, normal));
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, base + offsetof(ImmediateVertexGLES, color));
    const int units = std::clamp<int>(GetGraphicsCaps().maxTexUnits, 1, DeviceStateGLES::kMaxTextureUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        gl.glClientActiveTexture(GL_TEXTURE0 + unit);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        // Each unit's coordinates are two floats, 8 bytes. They begin at byte 28 of the vertex,
        // after position, normal and colour, so unit 1 starts at byte 36.
        gl.glTexCoordPointer(2, GL_FLOAT, stride, base + offsetof(ImmediateVertexGLES, texCoords) + unit * 8);
        // Unit 0 is bit 5, so with two units the mask ends up as 0x6E.
        m_ClientArrayMask |= 0x20u << unit;
    }
    BeforeDrawCall(true);

    const int vertexCount = static_cast<int>(m_ImmVertices.size());
    int primitives = 0;
    switch (m_ImmMode)
    {
    case 0:
        gl.glDrawArrays(GL_TRIANGLES, 0, vertexCount);
        primitives = vertexCount / 3;
        break;
    case 1:
        gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexCount);
        primitives = std::max(vertexCount - 2, 0);
        break;
    case 2:
    {
        // The shared table holds kQuadTableQuads quads; longer lists draw in pieces.
        const int quads = vertexCount / 4;
        for (int first = 0; first < quads; first += kQuadTableQuads)
        {
            const int count = std::min(quads - first, static_cast<int>(kQuadTableQuads));
            // Every piece uses the same index table from its start, so the array pointers move
            // forward by four vertices per quad already drawn.
            const uint8_t* start = base + static_cast<size_t>(first) * 4 * stride;
            gl.glVertexPointer(3, GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, position));
            gl.glNormalPointer(GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, normal));
            gl.glColorPointer(4, GL_UNSIGNED_BYTE, stride, start + offsetof(ImmediateVertexGLES, color));
            // The first piece can use the texture coordinate pointers set before BeforeDrawCall;
            // later pieces need them moved.
            for (int unit = 0; unit < units && first > 0; ++unit)
            {
                gl.glClientActiveTexture(GL_TEXTURE0 + unit);
                gl.glTexCoordPointer(2, GL_FLOAT, stride, start + offsetof(ImmediateVertexGLES, texCoords) + unit * 8);
            }
            gl.glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, m_QuadIndices);
        }
        primitives = quads * 2;
        break;
    }
    case 3:
        gl.glDrawArrays(GL_LINES, 0, vertexCount);
        primitives = vertexCount / 2;
        break;
    default:
        ErrorString(Format("GfxDeviceGLES::ImmediateEnd: unknown primitive mode %d", m_ImmMode));
        break;
    }
    // A batch too short for one primitive, or of an unknown mode, is left out of the statistics
    // but still cleaned up below.
    if (primitives > 0)
        m_Stats.AddDrawCall(primitives, vertexCount);
    // The arrays point into m_ImmVertices, so they are disabled before the list is cleared and
    // refilled, when its storage may move.
    ResetClientArrays();
    m_ImmVertices.clear();
}

VBO* GfxDeviceGLES::CreateVBO()
{
    GLESVBO* vbo = MIREL_NEW(GLESVBO, kMemGfxDevice)();
    RegisterVBO(*vbo);
    return vbo;
}

DynamicVBO& GfxDeviceGLES::GetDynamicVBO()
{
    // Later calls return this same buffer, so callers share it.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = MIREL_NEW(DynamicGLESVBO, kMemGfxDevice)();
    return *m_DynamicVBO;
}

void GfxDeviceGLES::ReloadResources()
{
    ReleaseVBOResources();
    // Without this, SetTextureCombiners could find the remembered pair unchanged during vertex-lit
    // drawing and skip sending combiner state that has to be set up again.
    ResetTextureCombinerCache();
    InvalidateState();
    ReloadTexturesAfterDeviceReset();
    ReloadShadersAfterDeviceReset();
}
