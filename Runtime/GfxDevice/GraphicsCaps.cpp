/*
 * Holds the process-wide capability record and fills its text and memory fields from the GL
 * strings and the device's physical memory. The format tables get their defaults during static
 * initialization and again in InitializeGraphicsCaps, which must run before ParseGLVersionString
 * because it replaces the whole record. Extension queries use a separately kept copy of the
 * extension string, which lasts until ResetGLExtensionString drops it.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Platform/EAGL/GLESFunctions.h"
#include "Platform/Shell/ShellServices.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
GraphicsCaps g_Caps;
std::string g_Extensions;
bool g_ExtensionsKept = false;

void SetDefaultFormatSupport(GraphicsCaps& caps)
{
    for (int i = 0; i < kTextureFormatCount; ++i)
        caps.supportsTextureFormat[i] = i <= 13;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        caps.supportsRenderTextureFormat[i] = (i == 7 || i == 9);
}

// The constructor runs during static initialization. g_Caps is defined above it in the same
// source, so it is already constructed by then.
struct CapsDefaults
{
    CapsDefaults() { SetDefaultFormatSupport(g_Caps); }
} g_CapsDefaults;

const char* TextOrUnknown(const GLubyte* text)
{
    return text != nullptr ? reinterpret_cast<const char*>(text) : "<unknown>";
}

// Adjacent spaces produce empty tokens and an empty text gives one empty token.
// ExtractDriverVersion relies on this, since token lengths plus one per space then give exact
// offsets.
std::vector<std::string> SplitAtSingleSpaces(const char* text)
{
    std::vector<std::string> tokens(1);
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c == ' ')
            tokens.emplace_back();
        else
            tokens.back().push_back(*c);
    }
    return tokens;
}
} // namespace

GraphicsCaps& GetGraphicsCaps()
{
    return g_Caps;
}

void InitializeGraphicsCaps()
{
    g_Caps = GraphicsCaps();
    SetDefaultFormatSupport(g_Caps);
}

bool IsGLExtensionSupported(const char* name)
{
    if (!g_ExtensionsKept)
    {
        const GLubyte* text = GLES2().glGetString ? GLES2().glGetString(GL_EXTENSIONS) : nullptr;
        // A failed query is not kept, so a call made before the GL can answer does not stop a
        // later one from succeeding.
        if (text == nullptr)
            return false;
        g_Extensions = reinterpret_cast<const char*>(text);
        g_ExtensionsKept = true;
    }
    return MatchGLExtension(g_Extensions.c_str(), name);
}

void ResetGLExtensionString()
{
    g_Extensions.clear();
    g_ExtensionsKept = false;
}

void* GetGLEntryPoint(const char* name)
{
    // No dynamic-library lookup finds extension functions here: the EGL layer's loader does.
    return LookUpGLESFunction(name);
}

std::string ExtractDriverVersion(const char* version)
{
    if (version == nullptr)
        return "n/a";
    std::vector<std::string> tokens = SplitAtSingleSpaces(version);
    if (tokens.size() < 4 || tokens[0].compare(0, 6, "OpenGL") != 0 || tokens[1].compare(0, 2, "ES") != 0 ||
        tokens[2].empty() || !std::isdigit(static_cast<unsigned char>(tokens[2][0])))
        return "n/a";
    // The 3 counts the spaces after the first three tokens: "OpenGL ES 2.0 build 7" gives 6 + 2 +
    // 3 + 3 = 14, leaving "build 7".
    const size_t offset = tokens[0].size() + tokens[1].size() + tokens[2].size() + 3;
    if (offset >= std::strlen(version))
        return "n/a";
    return std::string(version + offset);
}

// Takes the first token that starts with a digit and reads as two numbers joined by a dot: "OpenGL
// ES-CM 1.1" gives 1 and 1. On failure the outputs keep their previous values.
bool ParseGLESVersionNumber(const char* version, int& major, int& minor)
{
    if (version == nullptr)
        return false;
    std::vector<std::string> tokens = SplitAtSingleSpaces(version);
    for (const std::string& token : tokens)
    {
        if (token.empty() || !std::isdigit(static_cast<unsigned char>(token[0])))
            continue;
        int parsedMajor = 0, parsedMinor = 0;
        if (std::sscanf(token.c_str(), "%d.%d", &parsedMajor, &parsedMinor) == 2)
        {
            major = parsedMajor;
            minor = parsedMinor;
            return true;
        }
    }
    return false;
}

// Rounds the memory up to a power of two and takes a quarter: 1000 becomes 1024 and gives 256,
// while 512 stays and gives 128. Zero or less gives 0.25. The 1 << 30 bound keeps the shift from
// overflowing int.
float EstimateVideoMemoryMB(int physicalMemoryMB)
{
    int rounded = 1;
    while (rounded < physicalMemoryMB && rounded < (1 << 30))
        rounded <<= 1;
    return static_cast<float>(rounded) / 4.0f;
}

// Needs a current GL context, because glGetString returns null without one.
void ParseGLVersionString(GraphicsCaps& caps)
{
    GLESFunctions& gl = GLES2();
    caps.rendererString = TextOrUnknown(gl.glGetString(GL_RENDERER));
    caps.vendorString = TextOrUnknown(gl.glGetString(GL_VENDOR));
    caps.versionString = TextOrUnknown(gl.glGetString(GL_VERSION));
    caps.fullVersionString = caps.versionString;
    caps.driverVersionString = ExtractDriverVersion(caps.versionString.c_str());
    PrintfConsole("Renderer: %s\n", caps.rendererString.c_str());
    PrintfConsole("Vendor:   %s\n", caps.vendorString.c_str());
    PrintfConsole("Version:  %s\n", caps.versionString.c_str());
    const GLubyte* extensions = gl.glGetString(GL_EXTENSIONS);
    // The extension list can be very long, so it is printed in pieces instead of through one
    // formatted message.
    if (extensions != nullptr)
        PrintLongMessageInChunks(reinterpret_cast<const char*>(extensions), 1023);
    else
        PrintfConsole("glGetString(GL_EXTENSIONS) - failure");
    caps.videoMemoryMB = EstimateVideoMemoryMB(GetPhysicalMemoryMB());
}
