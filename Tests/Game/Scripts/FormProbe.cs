using System;
using System.Collections;
using MirelEngine;

namespace MirelGameTests
{
    // Posts a form to the test's loopback echo server (its address in MIREL_TEST_SERVER), logs the
    // body it got back, and quits.
    public class FormProbe : MonoBehaviour
    {
        IEnumerator Start()
        {
            string server = Environment.GetEnvironmentVariable("MIREL_TEST_SERVER");
            WWWForm form = new WWWForm();
            form.AddField("a", "x y");
            form.AddField("b", 5);
            WWW echo = new WWW(server + "/echo", form);
            yield return echo;
            if (echo.error != null)
                Debug.LogError("FormProbe failed: " + echo.error);
            else
                Debug.Log("FormProbe echoed " + echo.text);
            echo.Dispose();
            Application.Quit();
        }
    }
}
