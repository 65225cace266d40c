/*
 * Runs labels, buttons and toggles against the current event. Button and toggle share
 * PressMachine, which carries a press from one event to the next through the hot control in the
 * GUI state's control record, and both report themselves to the layout report on repaint. The
 * label takes no control ID and acts on repaint alone.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/BaseClasses/InputEvent.h"
#include "Runtime/IMGUI/GUILayoutReport.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIUtils.h"

namespace
{
// A button or toggle drawn this repaint joins the layout report under its caption.
void ReportControl(GUIState& state, const Rectf& rect, const GUIContent& content)
{
    if (!IsLayoutReportCollecting() || state.GetCurrentEvent().type != InputEvent::kRepaint)
        return;
    LayoutReportItem item;
    item.kind = LayoutReportItem::kControl;
    // A control without text is listed by whether it has an image.
    item.name = content.m_Text.empty() ? std::string(content.m_Image ? "(picture)" : "(blank)") : LayoutReportText(content.m_Text);
    // Left out of the report when its rect has no place on screen.
    if (GUIRectOnScreen(state, rect, item.rect))
        AddLayoutReportItem(item);
}

// The clip state has put the pointer into the current clip's space, the same space as rect, so no
// conversion is needed.
bool PointerInside(GUIState& state, const Rectf& rect)
{
    const Vector2f& p = state.GetCurrentEvent().mousePosition;
    return rect.Contains(p.x, p.y);
}

// The press-and-release machine that the button and the toggle share; the answer is the value
// when nothing happens and `clicked` when a press inside is released inside.
bool PressMachine(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style, int id,
                  bool value, bool clicked, bool on)
{
    InputEvent& event = state.GetCurrentEvent();
    // The control record must be set before any button or toggle runs.
    GUIControlRecord& record = *state.m_ControlRecord;
    switch (IMGUI::GetEventTypeForControl(state, event, id))
    {
    case InputEvent::kMouseDown:
        if (PointerInside(state, rect))
        {
            // From here the control owns the press: drag and release are matched by this ID, not
            // by where the pointer is.
            record.hotControl = id;
            event.type = InputEvent::kUsed;
        }
        return value;
    case InputEvent::kMouseUp:
        if (record.hotControl != id)
            return value;
        // Released before the inside test, so letting go outside also ends the press, without a
        // click.
        record.hotControl = 0;
        event.type = InputEvent::kUsed;
        if (!PointerInside(state, rect))
            return value;
        // Reached by a completed click alone; a press or a cancelled release leaves the flag
        // untouched.
        state.m_Changed = true;
        return clicked;
    case InputEvent::kMouseDrag:
        if (record.hotControl == id)
            event.type = InputEvent::kUsed;
        return value;
    case InputEvent::kRepaint:
        style.DrawWithControlID(state, rect, content, id, on);
        return value;
    default:
        return value;
    }
}
} // namespace

namespace IMGUI
{
void GUILabel(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    if (state.GetCurrentEvent().type != InputEvent::kRepaint)
        return;
    style.Draw(state, rect, content, false, false, false, false);
    // The pointer must be inside the label's rect and the clip, so a part scrolled out of view
    // shows no tooltip.
    if (!content.m_Tooltip.empty() && PointerInside(state, rect) && state.m_Clip.IsMouseInsideClip())
    {
        const Vector2f& p = state.GetCurrentEvent().mousePosition;
        if (state.m_Clip.GetVisibleRect().Contains(p.x, p.y))
            state.SetHoverTooltip(&content.m_Tooltip);
    }
}

bool GUIButton(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    // Taken on every event, not just the press, because the release is recognised by comparing
    // this ID with the hot control.
    const int id = state.GetControlID(kButtonHint, 0, rect);
    ReportControl(state, rect, content);
    return PressMachine(state, rect, content, style, id, false, true, false);
}

bool GUIToggle(GUIState& state, const Rectf& rect, bool value, const GUIContent& content, const GUIStyle& style,
               int controlID)
{
    ReportControl(state, rect, content);
    // A toggle that is on passes value true and clicked false: it draws as on and returns false
    // once, on the completed click. The caller must store the result.
    return PressMachine(state, rect, content, style, controlID, value, !value, value);
}
} // namespace IMGUI
