#include "Runtime/IMGUI/GUILayoutReport.h"

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIState.h"

#include <algorithm>
#include <cmath>

namespace
{
bool g_Collecting = false;
std::vector<LayoutReportItem> g_Items;
} // namespace

void SetLayoutReportCollecting(bool on)
{
    g_Collecting = on;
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
    return g_Items;
}

void ClearLayoutReportItems()
{
    g_Items.clear();
}

bool GUIRectOnScreen(const GUIState& state, const Rectf& rect, Rectf& screen)
{
    const GUIClipState& clip = state.m_Clip;
    Rectf shown = rect;
    shown.ClipToRect(clip.GetVisibleRect());
    if (shown.width <= 0 || shown.height <= 0)
        return false;
    const Rectf top = clip.Unclip(shown);
    // The GUI matrix takes top-level coordinates to the screen; a scaled or moved GUI reports
    // where its corners land.
    const Matrix4x4f& matrix = clip.GetMatrix();
    const Vector2f a = GUIClipTransformPoint(matrix, Vector2f(top.x, top.y));
    const Vector2f b = GUIClipTransformPoint(matrix, Vector2f(top.x + top.width, top.y + top.height));
    screen = Rectf(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    return true;
}
