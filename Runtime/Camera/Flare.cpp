/*
 * Turns the text description of a flare into its settings and element list, and works out which
 * part of the flare texture an element shows. Parse reads line by line into a temporary Flare and
 * assigns it over the object at the very end, so a failed read changes nothing. GetFlareImageRect
 * is plain arithmetic on the layout and image numbers that Parse has accepted.
 */
#include "Runtime/Camera/Flare.h"

#include <sstream>

bool Flare::Parse(const std::string& text, std::string& error)
{
    Flare parsed;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const size_t comment = line.find('#');
        // Cutting the comment before the words are split leaves a comment-only line empty. Such
        // lines are passed over but still counted, so error messages give the true line number.
        if (comment != std::string::npos)
            line.erase(comment);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword))
            continue;
        bool ok = true;
        if (keyword == "texture")
            ok = static_cast<bool>(words >> parsed.textureName);
        else if (keyword == "layout")
            ok = static_cast<bool>(words >> parsed.textureLayout) && parsed.textureLayout >= 0;
        else if (keyword == "fog")
        {
            int fog = 0;
            ok = static_cast<bool>(words >> fog);
            parsed.useFog = fog != 0;
        }
        else if (keyword == "element")
        {
            FlareElement element;
            ok = static_cast<bool>(words >> element.imageIndex >> element.position >> element.size >> element.color.r >>
                                   element.color.g >> element.color.b >> element.color.a) &&
                 element.imageIndex >= 0;
            std::string flags;
            // The flags are a single word: "lr" sets two of them, and an unknown letter refuses
            // the line. An element without flags is valid.
            if (ok && (words >> flags))
                for (char flag : flags)
                {
                    if (flag == 'l')
                        element.useLightColor = true;
                    else if (flag == 'r')
                        element.rotate = true;
                    else if (flag == 'z')
                        element.zoom = true;
                    else if (flag == 'f')
                        element.fade = true;
                    else
                        ok = false;
                }
            if (ok)
                parsed.elements.push_back(element);
        }
        else
        {
            error = "line " + std::to_string(number) + ": unknown statement '" + keyword + "'";
            return false;
        }
        if (!ok)
        {
            error = "line " + std::to_string(number) + ": bad values for '" + keyword + "'";
            return false;
        }
    }
    *this = parsed;
    return true;
}

void GetFlareImageRect(int layout, int index, float htx, float hty, float& uMin, float& uMax, float& vMin, float& vMax)
{
    if (layout == 0)
    {
        if (index == 0)
        {
            uMin = htx, uMax = 1.0f - htx, vMin = hty, vMax = 0.5f - hty;
            return;
        }
        // Images from 1 on fill the other half in two columns. Image 3 gives k = 2, column 0, row
        // 1: u 0 to 0.5, v 0.75 to 1, before the inset.
        const int k = index - 1, col = k % 2, row = k / 2;
        uMin = col * 0.5f + htx, uMax = (col + 1) * 0.5f - htx;
        vMin = 0.5f + row * 0.25f + hty, vMax = 0.5f + (row + 1) * 0.25f - hty;
        return;
    }
    if (layout == 1)
    {
        if (index == 0)
            uMin = 0.0f, uMax = 1.0f - htx, vMin = 0.0f, vMax = 0.5f - hty;
        else if (index == 1)
            uMin = 0.0f, uMax = 0.5f - htx, vMin = 0.5f, vMax = 0.75f - hty;
        else if (index == 2)
            uMin = 0.0f, uMax = 0.5f - htx, vMin = 0.75f, vMax = 1.0f - hty;
        else
        {
            // Image 6 gives k = 3, column 1, row 1: u 0.75 to 1, v 0.625 to 0.75, before the
            // inset.
            const int k = index - 3, col = k % 2, row = k / 2;
            uMin = 0.5f + col * 0.25f + htx, uMax = 0.5f + (col + 1) * 0.25f - htx;
            vMin = 0.5f + row * 0.125f + hty, vMax = 0.5f + (row + 1) * 0.125f - hty;
        }
        return;
    }
    // Layouts 0 and 1 have returned above, so n is at least 1 and the divisions hold. Layout 5
    // gives n = 4, where image 6 is column 2, row 1.
    const int n = layout - 1, col = index % n, row = index / n;
    uMin = float(col) / n + htx, uMax = float(col + 1) / n - htx;
    vMin = float(row) / n + hty, vMax = float(row + 1) / n - hty;
}
