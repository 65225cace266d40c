#pragma once
// The process's default notification centre: named notifications with an object, delivered at
// once, in the order the observers were added, to every observer of that name.

#include <functional>
#include <string>

typedef std::function<void(const std::string& name, const void* object)> NotificationObserver;

// Returns a token for RemoveNotificationObserver.
int AddNotificationObserver(const std::string& name, NotificationObserver observer);
void RemoveNotificationObserver(int token);
void PostNotification(const std::string& name, const void* object);
