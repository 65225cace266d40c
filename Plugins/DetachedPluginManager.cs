using System;
using MirelEngine;

// A manager whose native half is not part of this program: its first use makes its persistent
// object below the kit's host, and each of its receivers raises its event. Nothing in the game
// uses it; only a scene holding its listener brings it to life.
public class DetachedPluginManager : PluginManagerBase
{
    // Field-like events: adding and removing handlers is already safe from any thread.
    public static event Action<string> sessionOpenedEvent;
    public static event Action<string> sessionClosedEvent;
    public static event Action<string> itemGrantedEvent;
    public static event Action<string> itemRevokedEvent;
    public static event Action<string> messageReceivedEvent;
    public static event Action<string> requestFailedEvent;
    public static event Action<string> viewDismissedEvent;

    static DetachedPluginManager()
    {
        Initialize(typeof(DetachedPluginManager));
    }

    static void Raise(Action<string> handlers, string text)
    {
        if (handlers != null)
            handlers(text);
    }

    public void sessionOpened(string text) { Raise(sessionOpenedEvent, text); }
    public void sessionClosed(string text) { Raise(sessionClosedEvent, text); }
    public void itemGranted(string text) { Raise(itemGrantedEvent, text); }
    public void itemRevoked(string text) { Raise(itemRevokedEvent, text); }
    public void messageReceived(string text) { Raise(messageReceivedEvent, text); }
    public void requestFailed(string text) { Raise(requestFailedEvent, text); }
    public void viewDismissed(string text) { Raise(viewDismissedEvent, text); }
}
