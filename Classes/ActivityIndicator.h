// The splash's activity indicator: twelve spokes round a centre, the brightest one stepping once
// round a second with the others fading behind it, in the system spinner's three styles.
#pragma once

#include <cstdint>

struct ActivityIndicatorLook
{
    float side = 20.0f;     // points
    uint8_t grey = 255;     // the spokes' colour (white or grey)
};

// Style 0 is the large white spinner (37 points), 1 the white one, 2 (and any other) the grey one
// (20 points).
ActivityIndicatorLook ActivityIndicatorLookOfStyle(int style);

// The spoke that is brightest after `seconds`, 0 (straight up) to 11, clockwise.
int ActivityIndicatorHeadSpoke(double seconds);

// Draws the spinner over width x height RGBA pixels (rows bottom to top, as GL reads them),
// centred, `scale` pixels to the point, as it shows after `seconds`.
void DrawActivityIndicator(uint8_t* rgba, int width, int height, int style, float scale, double seconds);
