/*
 * Collects layout report items in one list while a flag is on, and converts UTF-16 text to UTF-8
 * and clip-space rectangles to screen pixels. Flag and list are globals without a lock, so calls
 * must not overlap between threads.
 */
#include "Runtime/IMGUI/GUILayoutReport.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
bool g_Collecting = false;
std::vector<LayoutReportItem> g_Items;
} // namespace

void SetLayoutReportCollecting(bool on)
{
    g_Collecting = on;
    // Switching off drops the items, so read them first.
    if (!on)
        g_Items.clear();
}

bool IsLayoutReportCollecting()
{
    return g_Collecting;
}

void AddLayoutReportItem(const LayoutReportItem& item)
{
    if (g_Collecting)
        g_Items.push_back(item);
}

const std::vector<LayoutReportItem>& GetLayoutReportItems()
{
    // This is the live list: adding or clearing items changes what the caller holds.
    return g_Items;
}

void ClearLayoutReportItems()
{
    g_Items.clear();
}

std::string LayoutReportText(const std::u16string& text)
{
    std::string utf8;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        // A surrogate pair becomes one code point, and ++i consumes its second half: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80)
            utf8 += char(c);
        else if (c < 0x800)
            utf8 += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            utf8 += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            utf8 += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                     char(0x80 | (c & 0x3F))};
    }
    return utf8;
}

bool GUIRectOnScreen(const GUIState& state, const Rectf& rect, Rectf& screen)
{
    const GUIClipState& clip = state.m_Clip;
    Rectf shown = rect;
    // Cut before Unclip, while both rectangles are in the current clip's space.
    shown.ClipToRect(clip.GetVisibleRect());
    // On false, `screen` is left unwritten.
    if (shown.width <= 0 || shown.height <= 0)
        return false;
    const Rectf top = clip.Unclip(shown);
    // The GUI matrix takes top-level coordinates to the screen; a scaled or moved GUI reports
    // where its corners land.
    const Matrix4x4f& matrix = clip.GetMatrix();
    const Vector2f a = GUIClipTransformPoint(matrix, Vector2f(top.x, top.y));
    const Vector2f b = GUIClipTransformPoint(matrix, Vector2f(top.x + top.width, top.y + top.height));
    // A mirroring matrix can swap the corners: x of 30 and 10 gives left 10, width 20.
    screen = Rectf(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    return true;
}
