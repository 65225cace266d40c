using System.Globalization;
using System.Runtime.InteropServices;
using System.Threading;
using MirelEngine;

namespace MirelGameTests
{
    // Posts native messages to its own object from a worker thread at the third frame's Update and
    // logs every Update, LateUpdate, received message and application pause with its frame, so that
    // a test can see when a message arrives and how often. A pause is also kept in the preferences,
    // so that a test can see that they reach the disk at once.
    public class NativeMessageProbe : MonoBehaviour
    {
        [DllImport("__Internal")]
        static extern void PluginSendMessage(string objectName, string methodName, string message);

        int frame;

        void Update()
        {
            ++frame;
            Log("update");
            if (frame != 3)
                return;
            string self = gameObject.name;
            Thread poster = new Thread(() =>
            {
                PluginSendMessage(self, "OnNativeText", "posted at frame 3");
                PluginSendMessage(self, "OnNativeText", "");
                PluginSendMessage("NoSuchObject", "OnNativeText", "lost");
            });
            poster.Start();
            poster.Join();
        }

        void LateUpdate()
        {
            Log("lateupdate");
        }

        void OnNativeText(string text)
        {
            Log(text == null ? "received null" : "received '" + text + "'");
        }

        void OnApplicationPause(bool paused)
        {
            string what = (paused ? "paused" : "resumed") + " at frame " + frame.ToString(CultureInfo.InvariantCulture);
            PlayerPrefs.SetString("NativeMessageProbe.pause", what);
            Log(what);
        }

        void Log(string what)
        {
            Debug.Log("NativeMessageProbe " + frame.ToString(CultureInfo.InvariantCulture) + " " + what);
        }
    }
}
