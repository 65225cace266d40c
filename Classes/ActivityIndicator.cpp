/*
 * Paints a spinner straight into a pixel buffer from nothing but the elapsed time, keeping no
 * state between calls. The style gives size and grey, the time gives the leading spoke, and each
 * pixel near the centre is then shaded by its distance to the spokes' centre lines.
 */
#include "Classes/ActivityIndicator.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kSpokes = 12;
constexpr double kPi = 3.14159265358979323846;

// Distance from p to the segment a-b.
float SegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    // Holds the squared length, which is what the projection divides by. Clamping t rounds the
    // spokes' ends, and a segment of no length counts as its point a.
    const float length = dx * dx + dy * dy;
    float t = length > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}
} // namespace

ActivityIndicatorLook ActivityIndicatorLookOfStyle(int style)
{
    // The defaults, 20 points and grey 255, are already style 1.
    ActivityIndicatorLook look;
    if (style == 0)
        look.side = 37.0f;
    if (style != 0 && style != 1)
        look.grey = 128;
    return look;
}

int ActivityIndicatorHeadSpoke(double seconds)
{
    // Twelve steps a second: 0.5 s gives spoke 6, and 1.25 s gives step 15, so spoke 3. Negative
    // times count as 0.
    const long step = long(std::floor(std::max(seconds, 0.0) * kSpokes));
    return int(step % kSpokes);
}

void DrawActivityIndicator(uint8_t* rgba, int width, int height, int style, float scale, double seconds)
{
    if (!rgba || width <= 0 || height <= 0)
        return;
    const ActivityIndicatorLook look = ActivityIndicatorLookOfStyle(style);
    const float side = look.side * std::max(scale, 0.0f);
    const float outer = side * 0.5f, inner = side * 0.25f, halfWidth = std::max(side * 0.05f, 0.5f);
    // Screen coordinates, y down from the top; the rows are stored bottom first.
    const float cx = width * 0.5f, cy = height * 0.5f;
    const int head = ActivityIndicatorHeadSpoke(seconds);
    // One pixel of margin leaves room for the soft edge; the clamps keep a spinner larger than the
    // image inside the buffer.
    const int x0 = std::max(0, int(std::floor(cx - outer - 1))), x1 = std::min(width - 1, int(std::ceil(cx + outer + 1)));
    const int y0 = std::max(0, int(std::floor(cy - outer - 1))), y1 = std::min(height - 1, int(std::ceil(cy + outer + 1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const float px = x + 0.5f, py = y + 0.5f;
            float alpha = 0.0f;
            for (int spoke = 0; spoke < kSpokes; ++spoke)
            {
                const double angle = spoke * (2.0 * kPi / kSpokes);
                // With y pointing down, spoke 0 points up and spoke 3 right.
                const float sx = float(std::sin(angle)), sy = float(-std::cos(angle));
                const float distance = SegmentDistance(px, py, cx + sx * inner, cy + sy * inner, cx + sx * outer, cy + sy * outer);
                // One pixel of soft edge.
                const float coverage = std::clamp(halfWidth + 0.5f - distance, 0.0f, 1.0f);
                if (coverage <= 0.0f)
                    continue;
                // The head is opaque; each spoke behind it fades, the last at 1/4.
                const int behind = (head - spoke + kSpokes) % kSpokes;
                const float opacity = 1.0f - 0.75f * float(behind) / float(kSpokes - 1);
                // Taking the strongest spoke keeps overlapping edges from adding up.
                alpha = std::max(alpha, coverage * opacity);
            }
            if (alpha <= 0.0f)
                continue;
            uint8_t* out = rgba + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
            // Blends colour only; the stored alpha stays as it was.
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(std::lround(out[c] + (look.grey - out[c]) * alpha));
        }
}
