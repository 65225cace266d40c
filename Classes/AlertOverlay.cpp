/*
 * Paints a system-style alert into a finished screenshot and brings the screenshot's layout report
 * into line with it. The fonts are loaded on first use and kept in globals until
 * ReleaseAlertOverlay. The text is wrapped first, since its line count sets the panel's height;
 * report items under the panel are then dropped, and only after that are the alert's own texts and
 * buttons drawn and added, as they would otherwise be dropped too. Positions are in pixels from
 * the top left, and rows are flipped only where pixels are written.
 */
#include "Classes/AlertOverlay.h"

#include "Platform/Shell/NativeAlerts.h"
#include "Runtime/Filters/Misc/SystemFontLookup.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Utilities/LogAssert.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The panel's measures in points and its colours, as a handheld's system draws its alerts.
const float kPanelWidth = 270.0f;
// These measures are in points and are multiplied by the point scale before use.
const float kPadding = 16.0f;
const float kTitleSize = 17.0f;
const float kMessageSize = 13.0f;
const float kButtonSize = 17.0f;
const float kButtonHeight = 44.0f;
const float kLineSpacing = 1.25f;
const float kPanel[3] = {0.96f, 0.96f, 0.97f};
const float kRule[3] = {0.78f, 0.78f, 0.8f};
const float kInk[3] = {0.05f, 0.05f, 0.06f};
const float kButtonInk[3] = {0.0f, 0.33f, 0.8f};

FT_Library g_Library = nullptr;
FT_Face g_Regular = nullptr;
FT_Face g_Bold = nullptr;
// Remembers a failed attempt as well as a successful one, so the font folder is scanned and an
// error logged only once until ReleaseAlertOverlay resets it.
bool g_Tried = false;

// Returns the first font file whose name is exactly baseName plus ".ttf", case included, or an
// empty string if there is none.
std::string FontFile(const std::string& baseName)
{
    std::vector<std::string> paths;
    ScanSystemFontFiles(paths);
    for (const std::string& path : paths)
    {
        const size_t slash = path.rfind('/');
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name == baseName + ".ttf")
            return path;
    }
    return std::string();
}

bool LoadFonts()
{
    if (g_Tried)
        return g_Regular && g_Bold;
    g_Tried = true;
    const std::string regular = FontFile("LiberationSans-Regular"), bold = FontFile("LiberationSans-Bold");
    // The tests run left to right and stop at the first failure, so FreeType starts only when both
    // files were found. Whatever was opened before a failure stays in the globals for
    // ReleaseAlertOverlay to free.
    if (regular.empty() || bold.empty() || FT_Init_FreeType(&g_Library) != 0 ||
        FT_New_Face(g_Library, regular.c_str(), 0, &g_Regular) != 0 || FT_New_Face(g_Library, bold.c_str(), 0, &g_Bold) != 0)
    {
        ErrorString("DrawAlertOverShot: Liberation Sans is not in the system font folder '" + GetSystemFontFolder() +
                    "'; shots show no system alert");
        return false;
    }
    return true;
}

// A run of text in one face and size, measured and drawn at a baseline (pixels, origin top left).
struct Pen
{
    FT_Face face;
    int pixels;

    // Pens can share a face: the message and button pens both use g_Regular at different sizes.
    // The size lives in the face, so it has to be set again before each use. A width of 0 means
    // the same as the height.
    void Select() const { FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)); }
    // FreeType gives metrics in 64ths of a pixel. This and Descent read whatever size the face has
    // at the moment, so call Width or Draw of the same pen first.
    float Ascent() const { return float(face->size->metrics.ascender) / 64.0f; }
    // FreeType's descender is negative below the baseline; the sign is turned so that ascent plus
    // descent is the text's height.
    float Descent() const { return -float(face->size->metrics.descender) / 64.0f; }

    float Width(const std::string& text) const
    {
        Select();
        float width = 0.0f;
        // Adds up the advances just as Draw moves its pen, so the measured width matches the drawn
        // one. A character that fails to load adds nothing in either.
        for (unsigned char c : text)
            if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
                width += float(face->glyph->advance.x) / 64.0f;
        return width;
    }

    void Draw(Image& image, const std::string& text, float x, float baseline, const float ink[3]) const
    {
        Select();
        const int height = image.GetHeight(), width = image.GetWidth();
        float penX = x;
        for (unsigned char c : text)
        {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot glyph = face->glyph;
            const FT_Bitmap& bitmap = glyph->bitmap;
            // The glyph's bitmap offsets are counted from the pen position and upwards from the
            // baseline, hence added for the left edge but subtracted for the top.
            const int left = int(std::floor(penX)) + glyph->bitmap_left;
            const int top = int(std::floor(baseline)) - glyph->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row)
            {
                const int y = top + int(row);
                // Parts outside the image are skipped pixel by pixel, so text may run over any
                // edge.
                if (y < 0 || y >= height)
                    continue;
                // Images keep their bottom row first.
                uint8_t* line = image.GetRowPtr(height - 1 - y);
                for (unsigned column = 0; column < bitmap.width; ++column)
                {
                    const int px = left + int(column);
                    if (px < 0 || px >= width)
                        continue;
                    // Rows of the bitmap are `pitch` bytes apart, which can be more than its
                    // width.
                    const float coverage = bitmap.buffer[row * unsigned(bitmap.pitch) + column] / 255.0f;
                    uint8_t* pixel = line + size_t(px) * 4;
                    // Mixes ink and background by coverage: half-covered ink of 0 over a pixel of
                    // 200 leaves 100. The alpha byte is not touched.
                    for (int k = 0; k < 3; ++k)
                        pixel[k] = uint8_t(std::lround(pixel[k] * (1.0f - coverage) + ink[k] * 255.0f * coverage));
                }
            }
            penX += float(glyph->advance.x) / 64.0f;
        }
    }
};

// Paints a solid rectangle clipped to the image. Edges are rounded and the far one is left out, so
// two rectangles that share an edge neither overlap nor leave a gap.
void Fill(Image& image, const Rectf& rect, const float colour[3])
{
    const int height = image.GetHeight(), width = image.GetWidth();
    const int x0 = std::max(0, int(std::lround(rect.x))), x1 = std::min(width, int(std::lround(rect.x + rect.width)));
    const int y0 = std::max(0, int(std::lround(rect.y))), y1 = std::min(height, int(std::lround(rect.y + rect.height)));
    for (int y = y0; y < y1; ++y)
    {
        uint8_t* line = image.GetRowPtr(height - 1 - y);
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 3; ++k)
                line[size_t(x) * 4 + size_t(k)] = uint8_t(std::lround(colour[k] * 255.0f));
    }
}

// Lines of at most `width` pixels, broken at blanks (a word longer than the width stands alone).
std::vector<std::string> Wrap(const Pen& pen, const std::string& text, float width)
{
    std::vector<std::string> lines;
    std::string line, word;
    // Ends the current word: it joins the line if both fit, otherwise the line is finished and the
    // word starts the next. An empty word is ignored, so runs of blanks collapse into one.
    auto flushWord = [&]() {
        if (word.empty())
            return;
        const std::string joined = line.empty() ? word : line + " " + word;
        // The test for an empty line lets a word wider than the limit take a line of its own
        // instead of pushing out an empty one.
        if (!line.empty() && pen.Width(joined) > width)
        {
            lines.push_back(line);
            line = word;
        }
        else
            line = joined;
        word.clear();
    };
    for (char c : text)
    {
        if (c == ' ')
            flushWord();
        else
            word += c;
    }
    // The last word has no blank after it, so it's flushed by hand. Empty text gives no lines at
    // all.
    flushWord();
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Strict comparisons: rectangles that only touch along an edge do not overlap.
bool Overlaps(const Rectf& a, const Rectf& b)
{
    return std::min(a.x + a.width, b.x + b.width) > std::max(a.x, b.x) &&
           std::min(a.y + a.height, b.y + b.height) > std::max(a.y, b.y);
}

// `rect` is where the text itself lies and `box` the area it belongs to: the panel for title and
// message, the button for a label.
LayoutReportItem TextItem(const std::string& text, const Rectf& rect, const Rectf& box, const float ink[3])
{
    LayoutReportItem item;
    item.kind = LayoutReportItem::kText;
    item.name = text;
    item.rect = rect;
    item.box = box;
    item.color = ColorRGBAf(ink[0], ink[1], ink[2], 1.0f);
    item.colorKnown = true;
    return item;
}
} // namespace

bool DrawAlertOverShot(const NativeAlertText& alert, float pointScale, Image& image, std::vector<LayoutReportItem>& layout)
{
    // Drawing assumes four bytes per pixel, so other formats are refused. A false return leaves
    // both image and layout as they were.
    if (image.GetFormat() != kTexFormatRGBA32 || !LoadFonts())
        return false;
    const float s = pointScale > 0.0f ? pointScale : 1.0f;
    const Pen title{g_Bold, int(std::lround(kTitleSize * s))}, message{g_Regular, int(std::lround(kMessageSize * s))};
    // At a scale of 2 the panel is 540 pixels wide with a padding of 32, which leaves 476 for
    // text.
    const float panelWidth = kPanelWidth * s, padding = kPadding * s, textWidth = panelWidth - 2 * padding;
    const std::vector<std::string> titleLines = Wrap(title, alert.title ? alert.title : "", textWidth);
    const std::vector<std::string> messageLines = Wrap(message, alert.message ? alert.message : "", textWidth);
    const float titleLine = title.pixels * kLineSpacing, messageLine = message.pixels * kLineSpacing;

    // Buttons: the cancel one and the others; two share a row, more stand one under another.
    std::vector<std::string> buttons;
    for (int i = 0; i < alert.otherButtonCount; ++i)
        buttons.push_back(alert.otherButtons[i]);
    // True for no other button or one. Cancel then comes first, on the left; in a stack it comes
    // last, at the bottom.
    const bool sideBySide = buttons.size() + 1 <= 2;
    if (sideBySide)
        buttons.insert(buttons.begin(), alert.cancelButton);
    else
        buttons.push_back(alert.cancelButton);
    const float buttonHeight = kButtonHeight * s;
    // The gap of 4 points exists only when there is a message, and the drawing below has to skip
    // it under the same condition.
    const float textHeight = titleLines.size() * titleLine + (messageLines.empty() ? 0.0f : 4 * s + messageLines.size() * messageLine);
    const float buttonsHeight = sideBySide ? buttonHeight : buttons.size() * buttonHeight;
    const float panelHeight = padding + textHeight + padding + buttonsHeight;
    // With one title line, one message line and a scale of 1, the height is 16 + (21.25 + 4 +
    // 16.25) + 16 + 44 = 117.5. In a 320 x 480 image the panel then starts at x = 25, y = 181; the
    // floor puts its corner on a whole pixel.
    const Rectf panel(std::floor((image.GetWidth() - panelWidth) / 2), std::floor((image.GetHeight() - panelHeight) / 2), panelWidth,
                      panelHeight);

    // What the panel covers is not seen, nor pressed, while it is up.
    layout.erase(std::remove_if(layout.begin(), layout.end(), [&](const LayoutReportItem& item) { return Overlaps(item.rect, panel); }),
                 layout.end());
    Fill(image, panel, kPanel);
    // A hairline round the panel parts it from a pale screen behind.
    const float rule = std::max(1.0f, s);
    Fill(image, Rectf(panel.x, panel.y, panelWidth, rule), kRule);
    Fill(image, Rectf(panel.x, panel.y + panelHeight - rule, panelWidth, rule), kRule);
    Fill(image, Rectf(panel.x, panel.y, rule, panelHeight), kRule);
    Fill(image, Rectf(panel.x + panelWidth - rule, panel.y, rule, panelHeight), kRule);

    float y = panel.y + padding;
    for (const std::string& line : titleLines)
    {
        const float width = title.Width(line), x = panel.x + (panelWidth - width) / 2;
        // Centres the glyphs' height within the taller line. Width has just selected this pen's
        // size, which Ascent and Descent depend on.
        const float top = y + (titleLine - title.Ascent() - title.Descent()) / 2;
        title.Draw(image, line, x, top + title.Ascent(), kInk);
        layout.push_back(TextItem(line, Rectf(x, top, width, title.Ascent() + title.Descent()), panel, kInk));
        y += titleLine;
    }
    if (!messageLines.empty())
        y += 4 * s;
    for (const std::string& line : messageLines)
    {
        const float width = message.Width(line), x = panel.x + (panelWidth - width) / 2;
        const float top = y + (messageLine - message.Ascent() - message.Descent()) / 2;
        message.Draw(image, line, x, top + message.Ascent(), kInk);
        layout.push_back(TextItem(line, Rectf(x, top, width, message.Ascent() + message.Descent()), panel, kInk));
        y += messageLine;
    }

    // Measured up from the panel's bottom edge, so the buttons end flush with it.
    const float buttonsTop = panel.y + panel.height - buttonsHeight;
    Fill(image, Rectf(panel.x, buttonsTop, panelWidth, rule), kRule);
    const Pen label{g_Regular, int(std::lround(kButtonSize * s))};
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        Rectf button;
        if (sideBySide)
        {
            // Two buttons get half the panel each; a lone cancel button takes the full width.
            const float width = panelWidth / float(buttons.size());
            button = Rectf(panel.x + width * float(i), buttonsTop, width, buttonHeight);
            // The rule above the first button is already drawn, so only later buttons draw a
            // separator: upright in a row, level in a stack.
            if (i > 0)
                Fill(image, Rectf(button.x, buttonsTop, rule, buttonHeight), kRule);
        }
        else
        {
            button = Rectf(panel.x, buttonsTop + buttonHeight * float(i), panelWidth, buttonHeight);
            if (i > 0)
                Fill(image, Rectf(panel.x, button.y, panelWidth, rule), kRule);
        }
        LayoutReportItem control;
        control.kind = LayoutReportItem::kControl;
        control.name = buttons[i];
        // The separating rules belong to neither neighbour.
        control.rect = Rectf(button.x + (sideBySide && i > 0 ? s : 0), button.y + s, button.width - (sideBySide && i > 0 ? s : 0),
                             button.height - s);
        // The control goes into the report ahead of its label, whose box is this same rectangle.
        layout.push_back(control);
        // Measuring first also switches the shared regular face from the message's size to the
        // label's.
        const float width = label.Width(buttons[i]), x = button.x + (button.width - width) / 2;
        const float top = button.y + (buttonHeight - label.Ascent() - label.Descent()) / 2;
        label.Draw(image, buttons[i], x, top + label.Ascent(), kButtonInk);
        layout.push_back(TextItem(buttons[i], Rectf(x, top, width, label.Ascent() + label.Descent()), control.rect, kButtonInk));
    }
    return true;
}

// Can be called at any time, even if no font was ever loaded; the next alert then loads them
// afresh.
void ReleaseAlertOverlay()
{
    // Faces go before the library, because FT_Done_FreeType destroys the faces it still owns and
    // would leave these pointers dangling.
    if (g_Regular)
        FT_Done_Face(g_Regular);
    if (g_Bold)
        FT_Done_Face(g_Bold);
    if (g_Library)
        FT_Done_FreeType(g_Library);
    g_Regular = g_Bold = nullptr;
    g_Library = nullptr;
    // Without this reset LoadFonts would not try again, and no further alert would be drawn.
    g_Tried = false;
}
