// Rectf: x, y (the minimum corner), width and height; viewports, GUI and texture rectangles.
#pragma once

#include <algorithm>
#include <cmath>

struct Rectf
{
    float x, y, width, height;

    Rectf() : x(0.0f), y(0.0f), width(0.0f), height(0.0f) {}
    Rectf(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

    void Reset() { x = y = width = height = 0.0f; }

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    float GetCenterX() const { return x + width * 0.5f; }
    float GetCenterY() const { return y + height * 0.5f; }
    // A negative size counts as empty too, not as a rectangle reaching the other way.
    bool IsEmpty() const { return width <= 0.0f || height <= 0.0f; }

    // Minimum edges inclusive, maximum edges exclusive.
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }

    // This rectangle becomes its intersection with other; width and height never go below 0.
    void ClipToRect(const Rectf& other)
    {
        // The new corner stays in locals because the old x and y are still needed for the maximum
        // edges. Clipping (0, 0, 10, 10) to (6, 4, 10, 3) gives (6, 4, 4, 3). Without an overlap
        // the corner still moves, and the size on the separated axis becomes 0.
        float newX = std::max(x, other.x);
        float newY = std::max(y, other.y);
        width = std::max(0.0f, std::min(x + width, other.x + other.width) - newX);
        height = std::max(0.0f, std::min(y + height, other.y + other.height) - newY);
        x = newX;
        y = newY;
    }

    // Exact comparison, so computed rectangles that differ by rounding are unequal.
    bool operator==(const Rectf& r) const { return x == r.x && y == r.y && width == r.width && height == r.height; }
    bool operator!=(const Rectf& r) const { return !(*this == r); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

inline bool CompareApproximately(const Rectf& a, const Rectf& b, float epsilon = 1e-5f)
{
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon &&
           std::fabs(a.width - b.width) <= epsilon && std::fabs(a.height - b.height) <= epsilon;
}
