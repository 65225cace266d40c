// The layout report: while it is on, the immediate-mode GUI notes every control it draws and every
// text it lays out, in screen pixels (origin top left), for the frame being drawn. The program
// adds the scene's own 3D controls and texts and writes the whole at the frames it takes shots of
// (MIREL_LAYOUT_REPORT), so that a developer or a test can see where each thing ended up.
#pragma once

#include "Runtime/Utilities/Color.h"
#include "Runtime/Utilities/Rect.h"

#include <string>
#include <vector>

class GUIState;

struct LayoutReportItem
{
    enum Kind
    {
        kControl, // something a player presses: its whole hit rectangle
        kText     // a text: where its glyphs were laid out, and the box it was given
    };
    Kind kind = kControl;
    Rectf rect;            // screen pixels, origin top left
    Rectf box;             // texts only: the rectangle the text was laid out in
    ColorRGBAf color;      // texts only: the colour the glyphs are drawn in
    bool colorKnown = false;
    std::string name;      // a control's id or caption; a text's characters
};

void SetLayoutReportCollecting(bool on);
bool IsLayoutReportCollecting();
void AddLayoutReportItem(const LayoutReportItem& item);
const std::vector<LayoutReportItem>& GetLayoutReportItems();
void ClearLayoutReportItems();

// A GUI content's text as UTF-8, for the report.
std::string LayoutReportText(const std::u16string& text);

// A rectangle of the GUI's current clip space in screen pixels, cut to what the clip shows; false
// when none of it is visible.
bool GUIRectOnScreen(const GUIState& state, const Rectf& rect, Rectf& screen);
