using System.Collections;
using MirelEngine;

// A one-word remote switch fetched once per run; its value picks the interstitial-ad provider.
public class RemoteSwitch : MonoBehaviour
{
    public static RemoteSwitch Instance;

    public string url = "";
    public int value;

    public void HandleResponse(string text) { throw Unbuilt.Member("RemoteSwitch", "HandleResponse"); }
    public IEnumerator Fetch() { throw Unbuilt.Member("RemoteSwitch", "Fetch"); }
}
