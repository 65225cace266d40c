/*
 * Keeps one process-wide list of observers and calls those with a matching name directly, on the
 * poster's thread, before PostNotification returns. The list has no lock.
 */
#include "Platform/Shell/NotificationCenter.h"

#include <vector>

namespace
{
struct Observer
{
    int token;
    std::string name;
    NotificationObserver call;
};

std::vector<Observer>& Observers()
{
    static std::vector<Observer> observers;
    return observers;
}
int s_NextToken = 1;
} // namespace

int AddNotificationObserver(const std::string& name, NotificationObserver observer)
{
    Observers().push_back({s_NextToken, name, std::move(observer)});
    return s_NextToken++;
}

// An unknown or already removed token is ignored.
void RemoveNotificationObserver(int token)
{
    std::vector<Observer>& observers = Observers();
    for (size_t i = 0; i < observers.size(); ++i)
        if (observers[i].token == token)
        {
            observers.erase(observers.begin() + long(i));
            return;
        }
}

void PostNotification(const std::string& name, const void* object)
{
    // A copy: an observer may add or remove observers while it is called.
    const std::vector<Observer> observers = Observers();
    // Changes made by an observer count from the next post: one removed during this loop is still
    // called, one added is not.
    for (const Observer& observer : observers)
        if (observer.name == name && observer.call)
            observer.call(name, object);
}
