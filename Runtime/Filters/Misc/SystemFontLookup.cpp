/*
 * Provides the fallback family names, the list of font files below a folder, and a lookup from a
 * known file's base name to its family, style and flags. The names and the lookup table are copied
 * from constant arrays into one shared state object on first request and reused until that object
 * is replaced or dropped. The folder scan borrows the same object for its work list and empties it
 * again before returning. The folder setting lives outside the state, so initializing or cleaning
 * up leaves it alone. No function here locks the state, so calls must not overlap on different
 * threads.
 */
#include "Runtime/Filters/Misc/SystemFontLookup.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "Runtime/Utilities/FileUtilities.h"

const char* const kDeviceSystemFontFolder = "/System/Library/Fonts/Cache";
const char* const kDefaultSystemFontFolder = "/usr/share/fonts";

namespace
{
// A row holds pointers to string literals, so copying its info into the map copies no text and
// leaves nothing to free.
struct SystemFontRow
{
    // The exact lookup key, compared with case: "ArialBold" finds its row, "arialbold" finds none.
    const char* baseName;
    SystemFontInfo info;
};

// The device's known font files: family, style and FreeType flags of each file's first face.
const SystemFontRow kSystemFontRows[] = {
    {"AppleColorEmoji", {"Apple Color Emoji", "Regular", 0, 25}},
    {"AppleGothic", {"AppleGothic", "Regular", 0, 57}},
    {"Arial", {"Arial", "Regular", 0, 89}},
    {"ArialBold", {"Arial", "Bold", 2, 89}},
    {"ArialBoldItalic", {"Arial", "Bold Italic", 3, 89}},
    {"ArialHB", {"Arial Hebrew", "Regular", 0, 25}},
    {"ArialHBBold", {"Arial Hebrew", "Bold", 2, 25}},
    {"ArialItalic", {"Arial", "Italic", 1, 89}},
    {"ArialRoundedMTBold", {"Arial Rounded MT Bold", "Regular", 0, 89}},
    {"BanglaSangamMN", {"Bangla Sangam MN", "Regular", 0, 25}},
    {"CourierNew", {"Courier New", "Regular", 0, 31}},
    {"CourierNewBold", {"Courier New", "Bold", 2, 29}},
    {"CourierNewBoldItalic", {"Courier New", "Bold Italic", 3, 29}},
    {"CourierNewItalic", {"Courier New", "Italic", 1, 29}},
    {"DB_LCD_Temp-Black", {"DB LCD Temp", "Black", 0, 25}},
    {"DevanagariSangamMN", {"Devanagari Sangam MN", "Regular", 0, 89}},
    {"Fallback", {".PhoneFallback", "Regular", 0, 25}},
    {"GeezaPro", {"Geeza Pro", "Regular", 0, 25}},
    {"GeezaProBold", {"Geeza Pro", "Bold", 0, 25}},
    {"Georgia", {"Georgia", "Regular", 0, 25}},
    {"GeorgiaBold", {"Georgia", "Bold", 2, 25}},
    {"GeorgiaBoldItalic", {"Georgia", "Bold Italic", 3, 25}},
    {"GeorgiaItalic", {"Georgia", "Italic", 1, 25}},
    {"GujaratiSangamMN", {"Gujarati Sangam MN", "Regular", 0, 25}},
    {"GurmukhiMN", {"Gurmukhi MN", "Regular", 0, 89}},
    {"HKGPW3UI", {".HKGPW3UI", "Regular", 0, 89}},
    {"HiraginoKakuGothicProNW3", {"Hiragino Kaku Gothic ProN", "W3", 0, 57}},
    {"HiraginoKakuGothicProNW6", {"Hiragino Kaku Gothic ProN", "W6", 2, 57}},
    {"Kailasa", {"Kailasa", "Bold", 0, 89}},
    {"KannadaSangamMN", {"Kannada Sangam MN", "Regular", 0, 25}},
    {"LastResort", {".LastResort", "Regular", 0, 25}},
    {"LockClock", {".Lock Clock", "Light", 0, 89}},
    {"MalayalamSangamMN", {"Malayalam Sangam MN", "Regular", 0, 25}},
    {"OriyaSangamMN", {"Oriya Sangam MN", "Regular", 0, 25}},
    {"PhoneKeyCaps", {".PhoneKeyCaps", "Regular", 2, 89}},
    {"PhoneKeyCapsTwo", {".PhoneKeyCapsTwo", "Regular", 2, 89}},
    {"PhonepadTwo", {".PhonepadTwo", "Regular", 0, 89}},
    {"STHeiti-Light", {"Heiti TC", "Light", 0, 27}},
    {"STHeiti-Medium", {"Heiti TC", "Medium", 2, 25}},
    {"SinhalaSangamMN", {"Sinhala Sangam MN", "Regular", 0, 89}},
    {"TamilSangamMN", {"Tamil Sangam MN", "Regular", 0, 25}},
    {"TeluguSangamMN", {"Telugu Sangam MN", "Regular", 0, 25}},
    {"Thonburi", {"Thonburi", "Regular", 0, 25}},
    {"ThonburiBold", {"Thonburi", "Bold", 2, 25}},
    {"TimesNewRoman", {"Times New Roman", "Regular", 0, 89}},
    {"TimesNewRomanBold", {"Times New Roman", "Bold", 2, 89}},
    {"TimesNewRomanBoldItalic", {"Times New Roman", "Bold Italic", 3, 89}},
    {"TimesNewRomanItalic", {"Times New Roman", "Italic", 1, 89}},
    {"TrebuchetMS", {"Trebuchet MS", "Regular", 0, 89}},
    {"TrebuchetMSBold", {"Trebuchet MS", "Bold", 2, 89}},
    {"TrebuchetMSBoldItalic", {"Trebuchet MS", "Bold Italic", 3, 89}},
    {"TrebuchetMSItalic", {"Trebuchet MS", "Italic", 1, 89}},
    {"Verdana", {"Verdana", "Regular", 0, 89}},
    {"VerdanaBold", {"Verdana", "Bold", 2, 25}},
    {"VerdanaBoldItalic", {"Verdana", "Bold Italic", 3, 25}},
    {"VerdanaItalic", {"Verdana", "Italic", 1, 25}},
    {"Zapfino", {"Zapfino", "Regular", 1, 25}},
    {"_H_AmericanTypewriter", {"American Typewriter", "Regular", 0, 25}},
    {"_H_Baskerville", {"Baskerville", "Regular", 0, 25}},
    {"_H_ChalkboardSE", {"Chalkboard SE", "Light", 0, 89}},
    {"_H_Cochin", {"Cochin", "Regular", 0, 91}},
    {"_H_Courier", {"Courier", "Regular", 0, 25}},
    {"_H_Futura", {"Futura", "Medium", 0, 25}},
    {"_H_Helvetica", {"Helvetica", "Regular", 0, 25}},
    {"_H_HelveticaNeue", {"Helvetica Neue", "Regular", 0, 25}},
    {"_H_HelveticaNeueExtras", {"Helvetica Neue", "Light", 0, 25}},
    {"_H_MarkerFeltThin", {"Marker Felt", "Thin", 0, 89}},
    {"_H_MarkerFeltWide", {"Marker Felt", "Wide", 2, 89}},
    {"_H_Noteworthy", {"Noteworthy", "Light", 0, 89}},
    {"_H_Palatino", {"Palatino", "Regular", 0, 89}},
    {"_H_SnellRoundhand", {"Snell Roundhand", "Regular", 0, 89}},
    {"_H__PO_Bodoni-Ornaments", {"Bodoni Ornaments", "Regular", 0, 25}},
    {"_H__PO_Bodoni72-Book-SmallCaps", {"Bodoni 72 Smallcaps", "Book", 0, 25}},
    {"_H__PO_Bodoni72-OldStyle", {"Bodoni 72 Oldstyle", "Book", 0, 25}},
    {"_H__PO_Bodoni72", {"Bodoni 72", "Book", 0, 25}},
    {"_H__PO_BradleyHand-Bold", {"Bradley Hand", "Bold", 0, 25}},
    {"_H__PO_Didot", {"Didot", "Regular", 0, 25}},
    {"_H__PO_GillSans", {"Gill Sans", "Regular", 0, 25}},
    {"_H__PO_HoeflerText", {"Hoefler Text", "Regular", 0, 25}},
    {"_H__PO_Optima", {"Optima", "Regular", 0, 25}},
    {"_H__PO_PartyLET", {"Party LET", "Plain", 0, 25}},
    {"_H__PO_ZapfDingbats", {"Zapf Dingbats", "Regular", 0, 25}},
    {"_PO_AcademyEngraved", {"Academy Engraved LET", "Plain", 0, 25}},
    {"_PO_Chalkduster", {"Chalkduster", "Regular", 0, 89}},
    {"_PO_Copperplate", {"Copperplate", "Regular", 0, 25}},
    {"_PO_HiraginoMinchoProNW3", {"Hiragino Mincho ProN", "W3", 0, 57}},
    {"_PO_HiraginoMinchoProNW6", {"Hiragino Mincho ProN", "W6", 2, 57}},
    {"_PO_Papyrus", {"Papyrus", "Regular", 0, 25}},
    {"AcademyEngraved", {"Academy Engraved LET", "Plain", 0, 25}},
    {"Chalkduster", {"Chalkduster", "Regular", 0, 89}},
    {"Copperplate", {"Copperplate", "Regular", 0, 25}},
    {"EuphemiaCAS", {"Euphemia UCAS", "Regular", 0, 25}},
    {"HiraginoMinchoProNW3", {"Hiragino Mincho ProN", "W3", 0, 57}},
    {"HiraginoMinchoProNW6", {"Hiragino Mincho ProN", "W6", 2, 57}},
    {"Papyrus", {"Papyrus", "Regular", 0, 25}},
    {"STFangsongCore", {".STFangsongCore", "Regular", 0, 57}},
    {"STKaitiCore", {".STKaitiCore", "Regular", 0, 57}},
    {"STSongCore", {".STSongCore", "Regular", 0, 57}},
    {"_H_Bodoni-Ornaments", {"Bodoni Ornaments", "Regular", 0, 25}},
    {"_H_Bodoni72-Book-SmallCaps", {"Bodoni 72 Smallcaps", "Book", 0, 25}},
    {"_H_Bodoni72-OldStyle", {"Bodoni 72 Oldstyle", "Book", 0, 25}},
    {"_H_Bodoni72", {"Bodoni 72", "Book", 0, 25}},
    {"_H_BradleyHand-Bold", {"Bradley Hand", "Bold", 0, 25}},
    {"_H_Didot", {"Didot", "Regular", 0, 25}},
    {"_H_GillSans", {"Gill Sans", "Regular", 0, 25}},
    {"_H_HoeflerText", {"Hoefler Text", "Regular", 0, 25}},
    {"_H_Marion", {"Marion", "Regular", 0, 89}},
    {"_H_Optima", {"Optima", "Regular", 0, 25}},
    {"_H_PartyLET", {"Party LET", "Plain", 0, 25}},
    {"_H_ZapfDingbats", {"Zapf Dingbats", "Regular", 0, 25}},
    {"AppleColorEmoji@2x", {"Apple Color Emoji", "Regular", 0, 57}},
    {"AppleSDGothicNeoBold", {"Apple SD Gothic Neo", "Bold", 0, 57}},
    {"AppleSDGothicNeoMedium", {"Apple SD Gothic Neo", "Medium", 0, 57}},
    {"Symbol", {"Symbol", "Regular", 0, 27}},
    {"_H_Avenir", {"Avenir", "Book", 0, 89}},
    {"_H_AvenirNext", {"Avenir Next", "Bold", 2, 89}},
    {"_H_AvenirNextCondensed", {"Avenir Next Condensed", "Bold", 2, 89}},
};
// Stops the build when a row is added or dropped without this count being changed too. It does not
// notice a repeated base name; for that the map's emplace keeps the earlier row and ignores the
// later one.
static_assert(sizeof(kSystemFontRows) / sizeof(kSystemFontRows[0]) == 117, "system font table rows");

// BuildDefaultFontNames copies the names in this order. The array takes its length from the list,
// so the copy follows an edit by itself.
const char* const kDefaultFontNames[] = {"Arial",     "Arial Unicode MS",          "Microsoft Sans Serif",
                                         "Microsoft YaHei", "Gulim",           "MS Gothic",
                                         "Hiragino Kaku Gothic ProN", "Heiti TC", "AppleGothic",
                                         ".LastResort", "LastResort"};
// The endings carry no dot and are compared with case against the last characters of the path:
// "Vera.ttf" matches "ttf", "Vera.TTF" matches none of them.
const char* const kFontFileEndings[] = {"ttf", "ttc", "otf", "dfont"};

// The three containers live together from InitializeSystemFontLookup to CleanupSystemFontLookup;
// a use outside that span builds them on demand so that no caller meets a null.
struct SystemFontLookupState
{
    // Work list of ScanSystemFontFiles, empty between scans.
    std::vector<std::string> folders;
    // Empty means not yet filled; GetSystemFontInfo fills it in one go.
    std::map<std::string, SystemFontInfo> fileNameTable;
    std::vector<std::string> defaultNames;
};
// Null before the first use and again after clean-up; State() is the way to reach it without
// meeting the null.
std::unique_ptr<SystemFontLookupState> g_State;
// Kept apart from the state so that a folder chosen before InitializeSystemFontLookup survives
// that call.
std::string g_Folder = kDefaultSystemFontFolder;

// The reference holds until the next InitializeSystemFontLookup or CleanupSystemFontLookup, both
// of which destroy the object behind it.
SystemFontLookupState& State()
{
    if (!g_State)
        g_State.reset(new SystemFontLookupState());
    return *g_State;
}

// The length test must come first: for the path "a.c" and the ending "dfont" the unsigned
// difference 3 - 5 would wrap to a huge offset.
bool EndsWith(const std::string& path, const char* ending)
{
    const size_t length = std::char_traits<char>::length(ending);
    return path.size() >= length && path.compare(path.size() - length, length, ending) == 0;
}
} // namespace

// Replaces a state that already exists, so both cached lists start empty again and references into
// the old state are dead.
void InitializeSystemFontLookup()
{
    g_State.reset(new SystemFontLookupState());
}

// Also ends the life of the vector that BuildDefaultFontNames returned. A later call simply builds
// a new state.
void CleanupSystemFontLookup()
{
    g_State.reset();
}

// Returns the cached vector itself, not a copy; callers must not hold the reference across
// initialization or clean-up.
const std::vector<std::string>& BuildDefaultFontNames()
{
    std::vector<std::string>& names = State().defaultNames;
    if (names.empty())
        names.assign(std::begin(kDefaultFontNames), std::end(kDefaultFontNames));
    return names;
}

// Walks the folders breadth first: the loop reads a folder, collects its font files and appends
// its subfolders to the list it is working through. At most 4096 folders are read, which also ends
// a walk whose folders lead back to one another.
void ScanSystemFontFiles(std::vector<std::string>& paths)
{
    paths.clear();
    std::vector<std::string>& folders = State().folders;
    folders.assign(1, g_Folder);
    // Debian keeps its fonts in a folder per package: subfolders join the list as they are found.
    for (size_t i = 0; i < folders.size() && i < 4096; ++i)
    {
        std::set<std::string> contents;
        // An unreadable folder is skipped and the walk goes on with the rest; if it is the first
        // one, the result stays empty.
        if (!GetFolderContentsAtPath(folders[i], contents))
            continue;
        for (const std::string& path : contents)
        {
            if (IsDirectoryCreated(path))
            {
                // Appending may move the vector's strings. That is harmless here because the loop
                // addresses folders by index and path refers to an element of contents.
                folders.push_back(path);
                continue;
            }
            // Leaving at the first matching ending keeps a file from being listed twice.
            for (const char* ending : kFontFileEndings)
                if (EndsWith(path, ending))
                {
                    paths.push_back(path);
                    break;
                }
        }
    }
    // The walk finds files folder by folder, so the sort is what makes the order depend on the
    // paths alone. With /f/b.ttf and /f/a/c.ttf the walk meets b.ttf first, and the sorted list
    // begins with /f/a/c.ttf.
    folders.clear();
    std::sort(paths.begin(), paths.end());
}

// Returns false and leaves all four outputs untouched when the name is unknown. "ArialBoldItalic"
// gives family "Arial", style "Bold Italic" and style flags 3, which is italic 1 plus bold 2.
bool GetSystemFontInfo(const std::string& baseName, std::string& family, std::string& style, int32_t& styleFlags,
                       int32_t& faceFlags)
{
    std::map<std::string, SystemFontInfo>& table = State().fileNameTable;
    if (table.empty())
        for (const SystemFontRow& row : kSystemFontRows)
            table.emplace(row.baseName, row.info);
    std::map<std::string, SystemFontInfo>::const_iterator found = table.find(baseName);
    if (found == table.end())
        return false;
    family = found->second.family;
    style = found->second.style;
    styleFlags = found->second.styleFlags;
    faceFlags = found->second.faceFlags;
    return true;
}

// Only stores the path; whether it exists shows at the next scan. Paths returned by an earlier
// scan are not updated.
void SetSystemFontFolder(const std::string& folder)
{
    g_Folder = folder.empty() ? std::string(kDefaultSystemFontFolder) : folder;
}

// Refers to the live setting, so a reference kept by the caller shows a later SetSystemFontFolder
// as well.
const std::string& GetSystemFontFolder()
{
    return g_Folder;
}
