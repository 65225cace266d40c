using System;
using System.Collections;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The News scene's director: points the news panel and the remote switch at the test's
    // loopback server (MIREL_TEST_NEWS, MIREL_TEST_SWITCH) before they start, then logs what the
    // panel shows once its record arrives, opens it, logs the picture and the badge, and the
    // switch's value. A clock line per whole second of real time (with the frames run so far)
    // shows that the game keeps running while a request waits.
    public class NewsSceneDirector : MonoBehaviour
    {
        NewsPanel m_Panel;
        RemoteSwitch m_Switch;
        float m_Began;
        int m_Frames;
        int m_Second;

        void Awake()
        {
            m_Panel = (NewsPanel)FindObjectOfType(typeof(NewsPanel));
            m_Switch = (RemoteSwitch)FindObjectOfType(typeof(RemoteSwitch));
            m_Panel.baseUrl = Environment.GetEnvironmentVariable("MIREL_TEST_NEWS") ?? "";
            m_Switch.url = Environment.GetEnvironmentVariable("MIREL_TEST_SWITCH") ?? "";
        }

        static void Log(string line)
        {
            Debug.Log("NewsScene " + line);
        }

        void Update()
        {
            ++m_Frames;
            int second = (int)(Time.realtimeSinceStartup - m_Began);
            if (second > m_Second)
            {
                m_Second = second;
                Log("clock " + second.ToString(CultureInfo.InvariantCulture) + " frames " + m_Frames.ToString(CultureInfo.InvariantCulture));
            }
        }

        IEnumerator WaitFor(Func<bool> done, float seconds)
        {
            float until = Time.realtimeSinceStartup + seconds;
            while (!done() && Time.realtimeSinceStartup < until)
                yield return null;
        }

        IEnumerator Start()
        {
            m_Began = Time.realtimeSinceStartup;
            yield return StartCoroutine(WaitFor(() => m_Panel.link.Length > 0, 12));
            if (m_Panel.link.Length == 0)
            {
                Log("no record");
                yield break;
            }
            Log("title " + m_Panel.titleText.text.Replace('\n', '|'));
            Log("body " + m_Panel.bodyText.text.Replace('\n', '|'));
            Log("badge " + (m_Panel.newBadge.enabled ? "on" : "off"));
            m_Panel.Toggle();
            Renderer picture = m_Panel.picture.renderer;
            yield return StartCoroutine(WaitFor(() => picture.enabled, 12));
            Texture shown = picture.material.mainTexture;
            Log("picture " + (picture.enabled && shown != null
                                  ? shown.width.ToString(CultureInfo.InvariantCulture) + "x" + shown.height.ToString(CultureInfo.InvariantCulture)
                                  : "missing"));
            yield return StartCoroutine(WaitFor(() => false, 1.5f));
            Log("badge after opening " + (m_Panel.newBadge.enabled ? "on" : "off"));
            Log("y " + m_Panel.transform.position.y.ToString("F2", CultureInfo.InvariantCulture));
            yield return StartCoroutine(WaitFor(() => m_Switch.value == 0, 12));
            Log("switch " + m_Switch.value.ToString(CultureInfo.InvariantCulture));
            Log("done");
        }
    }
}
