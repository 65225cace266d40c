// Device program objects, and the check of which compiled program texts the running device can
// use (by the prefix that names each text's kind).
#pragma once

#include <cstdint>
#include <string>

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual void ApplyGpuProgram(int value) = 0;

    bool IsSupported() const { return !m_NotSupported; }
    int GetImplType() const { return m_ImplType; }

protected:
    int32_t m_ImplType = -1; // 6 for GLSL programs of the ES 2.0 device
    bool m_NotSupported = false;
};

// Adds the program text and one GL program per fog variant; subclasses delete the GL objects.
class GpuProgramGL : public GpuProgram
{
public:
    enum
    {
        kFogVariantCount = 4
    };

protected:
    std::string m_SourceText;
    uint32_t m_Programs[kFogVariantCount] = {0, 0, 0, 0}; // 0 = none
};

namespace Prismal
{
class ParserErrors;
class SubProgram;
} // namespace Prismal

// The device program for a usable text (GLSL programs on the ES 2.0 device), or null: unusable
// kinds silently, error texts and unknown or empty texts with a console line or an entry in `errors`.
GpuProgram* CreateGpuProgramFromText(Prismal::SubProgram& subProgram, const std::string& text,
                                     Prismal::ParserErrors& errors, int deviceRenderer);

// True when a device of that kind (GfxDeviceRenderer) can run the text.
bool CheckGpuProgramUsable(const char* text, int deviceRenderer);
// The same for the installed device.
bool CheckGpuProgramUsable(const char* text);
