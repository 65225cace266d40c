/*
 * Turns orientation numbers into transforms, masks, splash names and autorotation answers with
 * functions that keep no state, and reads Info.json into a ShellInfo. ViewOrientationState holds
 * the changing part: the current and pending orientation and whether the run loop is prepared. Its
 * methods pass each effect on the screen or view to the ViewOrientationHost given in the call, so
 * the order of those effects is decided here. SyncOrientationWithController and
 * CheckOrientationChange turn the view through ApplyInterfaceOrientation, while WillRotate leaves
 * the transform to its caller.
 */
#include "Classes/ViewOrientation.h"

#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

const char* const kViewWillRotateNotification = "kMirelViewWillRotate";
const char* const kViewDidRotateNotification = "kMirelViewDidRotate";

namespace
{
const float kPi = 3.14159265358979f;

// Allowed bits start at 1 and interface masks at 2, so the two sets are one shift apart and must
// not be mixed: landscape left is 8 here and 16 in InterfaceOrientationMask.
int AllowedBit(int orientation)
{
    switch (orientation)
    {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 8;
    default: return 0;
    }
}
} // namespace

int ConvertInterfaceOrientation(int orientation, int* bit)
{
    const int converted = (orientation == 2 || orientation == 3 || orientation == 4) ? orientation : 1;
    if (bit)
        *bit = AllowedBit(converted);
    return converted;
}

int NormalizeStatusBarOrientation(int value)
{
    return value >= 1 && value <= 4 ? value : 1;
}

int InterfaceOrientationMask(int orientation)
{
    return orientation >= 1 && orientation <= 4 ? 1 << orientation : 0;
}

ViewTransform ApplyViewTransform(int orientation, const ViewBounds& screenBounds)
{
    ViewTransform transform;
    transform.bounds = screenBounds;
    switch (orientation)
    {
    case 2: transform.angle = kPi; break;
    case 3: transform.angle = kPi / 2.0f; break;
    case 4: transform.angle = -kPi / 2.0f; break;
    default: break;
    }
    // For a 768 x 1024 screen, orientation 4 gives -π/2 and 1024 x 768. The input must be the
    // portrait bounds, or the swap would undo the landscape shape.
    if (orientation == 3 || orientation == 4)
    {
        std::swap(transform.bounds.x, transform.bounds.y);
        std::swap(transform.bounds.width, transform.bounds.height);
    }
    return transform;
}

int SupportedInterfaceOrientations(int requested, int allowedBits)
{
    if (requested == 5)
    {
        // Allowed bits 12 (landscape right and left) become mask 8 | 16 = 24; no allowed bits give
        // 0.
        int mask = 0;
        for (int orientation = 1; orientation <= 4; ++orientation)
            if (allowedBits & AllowedBit(orientation))
                mask |= InterfaceOrientationMask(orientation);
        return mask;
    }
    if (requested >= 1 && requested <= 4)
        return InterfaceOrientationMask(requested);
    return 2;
}

bool ShouldAutorotate(int requested)
{
    return requested == 5;
}

bool ShouldAutorotateToInterfaceOrientation(int requested, int allowedBits, int orientation)
{
    if (requested == 5)
        return (allowedBits & AllowedBit(orientation)) != 0;
    return ConvertInterfaceOrientation(orientation) == requested;
}

bool HasShouldAutorotateToInterfaceOrientation(bool atLeast6_0)
{
    return !atLeast6_0;
}

// ---- Info.json ------------------------------------------------------------------------------

int ShellInfo::Mask() const
{
    int mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (Lists(orientation))
            mask |= InterfaceOrientationMask(orientation);
    return mask;
}

bool ShellInfo::Lists(int orientation) const
{
    switch (orientation)
    {
    case 1: return portrait;
    case 2: return upsideDown;
    case 3: return landscapeRight;
    case 4: return landscapeLeft;
    default: return false;
    }
}

ShellInfo ParseShellInfo(const std::string& text, const std::string& fileName)
{
    ShellInfo info;
    // The false switches parse exceptions off, so damaged text comes back as a discarded value to
    // be tested.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
    {
        ErrorString("LoadShellInfo: " + fileName + " is not a JSON object; every orientation is listed");
        return ShellInfo();
    }
    const auto orientations = root.find("UISupportedInterfaceOrientations");
    if (orientations != root.end())
    {
        if (!orientations->is_array())
        {
            ErrorString("LoadShellInfo: " + fileName +
                        ": UISupportedInterfaceOrientations is not a list; every orientation is listed");
            return ShellInfo();
        }
        // The defaults list all four, so they are cleared first; an empty list leaves none listed,
        // a mask of 0 and a splash that starts in 1.
        info.portrait = info.upsideDown = info.landscapeRight = info.landscapeLeft = false;
        for (const nlohmann::json& entry : *orientations)
        {
            if (!entry.is_string())
                continue;
            const std::string name = entry.get<std::string>();
            if (name == "UIInterfaceOrientationPortrait")
                info.portrait = true;
            else if (name == "UIInterfaceOrientationPortraitUpsideDown")
                info.upsideDown = true;
            else if (name == "UIInterfaceOrientationLandscapeRight")
                info.landscapeRight = true;
            else if (name == "UIInterfaceOrientationLandscapeLeft")
                info.landscapeLeft = true;
        }
        // Counts raw entries, so unknown names, repeats and non-strings count too.
        info.severalListed = orientations->size() > 1;
    }
    const auto style = root.find("Mirel_LoadingActivityIndicatorStyle");
    if (style != root.end() && style->is_number_integer())
    {
        const long long value = style->get<long long>();
        // The range is checked while the value is still a long long, so a huge number cannot wrap
        // into a valid style when narrowed to int.
        info.spinnerStyle = value >= 0 && value <= 1000 ? int(value) : -1;
    }
    return info;
}

ShellInfo LoadShellInfo(const std::string& dataFolder)
{
    const std::string path = AppendPathName(dataFolder, "Info.json");
    std::string text;
    if (!IsFileCreated(path) || !ReadStringFromFile(&text, path))
        return ShellInfo();
    return ParseShellInfo(text, path);
}

// ---- splash ---------------------------------------------------------------------------------

bool SplashShouldAutorotate(const ShellInfo& info)
{
    return info.severalListed;
}

int SplashSupportedInterfaceOrientations(const ShellInfo& info)
{
    return info.Mask();
}

int SplashInitialOrientation(const ShellInfo& info, int deviceOrientation)
{
    if (info.Lists(deviceOrientation))
        return deviceOrientation;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (info.Lists(orientation))
            return orientation;
    return 1;
}

std::string SplashImageName(const SplashScreenKind& screen, const ShellInfo& info, int orientation)
{
    if (screen.desktop)
        return "Default";
    std::string orient;
    if (screen.pad)
    {
        const bool landscape = orientation == 3 || orientation == 4;
        // With both families listed the orientation decides: 4 gives "-Landscape", 1 gives
        // "-Portrait". With portrait alone, 3 still gives "-Portrait"; with no family listed the
        // result is "-Landscape".
        orient = info.AnyPortrait() && (!landscape || !info.AnyLandscape()) ? "-Portrait" : "-Landscape";
    }
    else if (std::fabs(screen.screenPointsHeight - 568.0f) < 0.5f)
        orient = "-568h";
    return "Default" + orient + (screen.scale > 1.0f ? "@2x" : "");
}

// ---- orientation state ----------------------------------------------------------------------

void ViewOrientationState::SyncOrientationWithController(int controllerOrientation, ViewOrientationHost& host)
{
    const int orientation = ConvertInterfaceOrientation(controllerOrientation);
    // Before the first sync m_Current is 0, so even portrait passes this test once and reaches the
    // screen manager.
    if (orientation == m_Current)
        return;
    m_Current = orientation;
    host.SetScreenOrientation(orientation);
    if (orientation != 1)
        ApplyInterfaceOrientation(orientation, host);
}

void ViewOrientationState::ApplyInterfaceOrientation(int orientation, ViewOrientationHost& host)
{
    if (m_RunLoopPrepared)
        host.FinishRendering();
    host.SetScreenOrientation(orientation);
    host.SetViewTransform(orientation);
    // Set after the host calls: when CheckOrientationChange led here, GetCurrentOrientation still
    // gives the old value during them.
    m_Current = orientation;
}

void ViewOrientationState::CheckOrientationChange(int requested, bool atLeast5_0, ViewOrientationHost& host)
{
    if (requested == 5)
    {
        // The order of the two tests matters: the changed flag is taken, and so cleared, on
        // systems before 5.0 too.
        if (host.TakeOrientationSettingsChanged() && atLeast5_0)
            host.AttemptRotationToDeviceOrientation();
    }
    // A pending orientation takes the whole call: with 3 pending and 1 current, 3 is applied, the
    // pending value goes back to 0, and a fixed request waits for the next call.
    if (m_Pending != 0)
    {
        if (m_Pending != m_Current)
            ApplyInterfaceOrientation(m_Pending, host);
        m_Pending = 0;
        return;
    }
    if (requested != 5 && requested != m_Current && requested >= 1 && requested <= 4)
        ApplyInterfaceOrientation(requested, host);
}

void ViewOrientationState::WillRotate(int target, ViewOrientationHost& host)
{
    // Neither finishes rendering nor turns the view; the caller must follow with SetViewTransform,
    // or the transform would stay at the old orientation.
    m_Current = ConvertInterfaceOrientation(target);
    host.SetScreenOrientation(m_Current);
}
