// Fingers for tests, put straight into a touch table: the frame the scripts read next holds them.
#pragma once

#include "Platform/Input/TouchTable.h"

#include <vector>

// The table's last closed input frame holds one finger per point, finger i (its identity i + 1)
// at (xs[i], ys[i]) in pixels with the origin bottom left, all in `phase`: a finger in kTouchBegan
// is new in that frame; in any other phase it began a frame before. Earlier touches are cleared.
inline void FeedTouches(TouchTable& table, const std::vector<float>& xs, const std::vector<float>& ys, int phase)
{
    table.ResetInputQueues();
    std::vector<TouchChange> changes;
    std::vector<int64_t> all;
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
    {
        const int64_t finger = int64_t(i) + 1;
        changes.push_back(TouchChange{finger, kTouchBegan, xs[i], ys[i], xs[i], ys[i], 1, 1.0});
        all.push_back(finger);
    }
    table.UpdateTouches(changes, all);
    table.EndTouchFrame();
    if (phase != kTouchBegan && !changes.empty())
    {
        for (TouchChange& change : changes)
        {
            change.phase = phase;
            change.timestamp = 1.016;
        }
        table.UpdateTouches(changes, all);
        table.EndTouchFrame();
    }
}
