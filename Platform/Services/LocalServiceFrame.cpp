/*
 * Keeps answers in a list, each stamped with the frame in which it falls due, and hands them to
 * the installed post from Tick. Answer only queues; Tick advances the frame count, takes out what
 * is due and posts it. One mutex guards the post, both counters and the list.
 */
#include "Platform/Services/LocalServiceFrame.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

void LocalServiceFrame::InstallPost(ServicePostFunction post)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Post = post;
}

void LocalServiceFrame::Answer(const std::string& objectName, const std::string& methodName, const std::string& text,
                               int frames)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // At least one frame, so nothing falls due in the current frame: at frame 10, `frames` 0 gives
    // due frame 11 and `frames` 3 gives 13.
    const uint64_t delay = frames < 1 ? 1u : static_cast<uint64_t>(frames);
    m_Pending.push_back(PendingAnswer{m_Frame + delay, m_NextOrder++, objectName, methodName, text});
}

void LocalServiceFrame::Tick()
{
    std::vector<PendingAnswer> due;
    ServicePostFunction post;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_Frame;
        // A copy, so an InstallPost made while this tick is posting first counts in the next one.
        post = m_Post;
        const uint64_t now = m_Frame;
        // Later answers end up behind the due ones, so the erase below removes just the part that
        // was moved out.
        auto firstLater = std::stable_partition(m_Pending.begin(), m_Pending.end(),
                                                [now](const PendingAnswer& answer) { return answer.dueFrame <= now; });
        due.assign(std::make_move_iterator(m_Pending.begin()), std::make_move_iterator(firstLater));
        m_Pending.erase(m_Pending.begin(), firstLater);
    }
    std::sort(due.begin(), due.end(), [](const PendingAnswer& a, const PendingAnswer& b) { return a.order < b.order; });
    for (const PendingAnswer& answer : due)
    {
        if (!post)
        {
            // The text is not logged: a service's answer may carry a player's data.
            WarningString("A plug-in answer " + answer.objectName + "." + answer.methodName +
                          " was dropped: no message queue is installed");
            continue;
        }
        post(answer.objectName.c_str(), answer.methodName.c_str(), answer.text.c_str());
    }
}

void LocalServiceFrame::Reset()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Pending.clear();
    // Both counters can restart because no pending answer is left that carries an old stamp.
    m_Frame = 0;
    m_NextOrder = 0;
}

size_t LocalServiceFrame::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Pending.size();
}

uint64_t LocalServiceFrame::FrameCount() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Frame;
}

LocalServiceFrame& GetLocalServiceFrame()
{
    static LocalServiceFrame frame;
    return frame;
}
