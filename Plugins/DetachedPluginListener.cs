using MirelEngine;

// Logs every event of the detached manager; subscribing runs the manager's initialiser.
public class DetachedPluginListener : MonoBehaviour
{
    void OnEnable()
    {
        DetachedPluginManager.sessionOpenedEvent += sessionOpened;
        DetachedPluginManager.sessionClosedEvent += sessionClosed;
        DetachedPluginManager.itemGrantedEvent += itemGranted;
        DetachedPluginManager.itemRevokedEvent += itemRevoked;
        DetachedPluginManager.messageReceivedEvent += messageReceived;
        DetachedPluginManager.requestFailedEvent += requestFailed;
        DetachedPluginManager.viewDismissedEvent += viewDismissed;
    }

    void OnDisable()
    {
        DetachedPluginManager.sessionOpenedEvent -= sessionOpened;
        DetachedPluginManager.sessionClosedEvent -= sessionClosed;
        DetachedPluginManager.itemGrantedEvent -= itemGranted;
        DetachedPluginManager.itemRevokedEvent -= itemRevoked;
        DetachedPluginManager.messageReceivedEvent -= messageReceived;
        DetachedPluginManager.requestFailedEvent -= requestFailed;
        DetachedPluginManager.viewDismissedEvent -= viewDismissed;
    }

    void sessionOpened(string text) { Debug.Log("sessionOpenedEvent: " + text); }
    void sessionClosed(string text) { Debug.Log("sessionClosedEvent: " + text); }
    void itemGranted(string text) { Debug.Log("itemGrantedEvent: " + text); }
    void itemRevoked(string text) { Debug.Log("itemRevokedEvent: " + text); }
    void messageReceived(string text) { Debug.Log("messageReceivedEvent: " + text); }
    // The same two texts the analytics listener writes for its failures and dismissals.
    void requestFailed(string text) { Debug.Log(SampleLogPrefixes.Failed + text); }
    void viewDismissed(string text) { Debug.Log(SampleLogPrefixes.Dismissed + text); }
}
