// What dynamic fonts need to know of the fonts installed on the machine: the fallback family names,
// the font files of the system font folder, and a built-in table that describes the device's known
// font files by base name so that they need not be opened just to learn their names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the device keeps its fonts; kept as data for the table below. The folder actually scanned
// is the one SetSystemFontFolder gives (Debian's font folder unless a test injects another).
extern const char* const kDeviceSystemFontFolder;
extern const char* const kDefaultSystemFontFolder;

struct SystemFontInfo
{
    const char* family;
    const char* style;
    int32_t styleFlags;  // FreeType's: bit 0 italic, bit 1 bold
    int32_t faceFlags;   // FreeType's: bit 0 scalable, bit 1 fixed sizes, ... bit 6 kerning
};

void InitializeSystemFontLookup();
void CleanupSystemFontLookup();
// The 11 fallback family names, filled once.
const std::vector<std::string>& BuildDefaultFontNames();
// Every file under the system font folder (its subfolders too) ending in ttf, ttc, otf or dfont
// (case-sensitive), in sorted order; empty when the folder cannot be read.
void ScanSystemFontFiles(std::vector<std::string>& paths);
// The built-in description of a font file by base name (no folder, no extension).
bool GetSystemFontInfo(const std::string& baseName, std::string& family, std::string& style, int32_t& styleFlags,
                       int32_t& faceFlags);
// The folder ScanSystemFontFiles reads; empty restores the default.
void SetSystemFontFolder(const std::string& folder);
const std::string& GetSystemFontFolder();
