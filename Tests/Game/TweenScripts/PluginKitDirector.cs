using System.Runtime.InteropServices;
using MirelEngine;

// The manager of the PluginKit scene's test plug-in: made by the kit below its host object, with
// one event without payload and one with a text, as the plug-ins' managers have.
public class PluginKitSceneManager : PluginManagerBase
{
    static System.Action s_Answered;
    static System.Action<string> s_AnsweredWithText;

    public static event System.Action Answered
    {
        add { lock (typeof(PluginKitSceneManager)) s_Answered += value; }
        remove { lock (typeof(PluginKitSceneManager)) s_Answered -= value; }
    }

    public static event System.Action<string> AnsweredWithText
    {
        add { lock (typeof(PluginKitSceneManager)) s_AnsweredWithText += value; }
        remove { lock (typeof(PluginKitSceneManager)) s_AnsweredWithText -= value; }
    }

    public void didAnswer(string ignored)
    {
        System.Action handler = s_Answered;
        if (handler != null)
            handler();
    }

    public void didAnswerWithText(string text)
    {
        System.Action<string> handler = s_AnsweredWithText;
        if (handler != null)
            handler(text);
    }
}

namespace MirelTests
{
    // The script of the PluginKit scene: it makes the manager through the kit, subscribes to both
    // its events and, at its third update, asks the test host's plug-in half, which answers with
    // two messages two frames later. Each event is logged with the update it came in. It reads a
    // credential of the test service, and one that is not set.
    public class PluginKitDirector : MonoBehaviour
    {
        [DllImport("__Internal")] static extern void PluginKitTestAsk(string text);

        int frame;

        void Start()
        {
            PluginManagerBase.Initialize(typeof(PluginKitSceneManager));
            PluginKitSceneManager.Answered += () => Log("event Answered in update " + frame);
            PluginKitSceneManager.AnsweredWithText += text => Log("event AnsweredWithText in update " + frame + " payload '" + text + "'");
            var manager = (PluginKitSceneManager)Object.FindObjectOfType(typeof(PluginKitSceneManager));
            Log("manager " + manager.gameObject.name + " below " + manager.transform.parent.gameObject.name);
            // Credentials come from the settings file; only their length is shown here.
            Log("credential length " + ServiceSettings.Get("PluginKitTest", "ClientSecret").Length);
            ServiceSettings.Get("PluginKitTest", "ClientSecret");
            ServiceSettings.Get("PluginKitTest", "Missing");
        }

        void Update()
        {
            ++frame;
            if (frame == 3)
            {
                Log("asked in update " + frame);
                PluginKitTestAsk("{\"level\": 7, \"name\": \"\u00e9t\u00e9\"}");
            }
        }

        static void Log(string text)
        {
            Debug.Log("PluginKit " + text);
        }
    }
}
