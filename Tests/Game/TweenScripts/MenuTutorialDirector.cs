using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The MenuTutorial scene's director: hands the tutorial the scene's tap gate, then logs each
    // change of the tutorial's state ("MenuTutorial frame <n> step <i> busy <b> allowA <b>
    // pointer <b>"), the window's world corners once the first step shows ("MenuTutorial window
    // <left> <bottom> <right> <top>"), and the stored flag once the tutorial has gone
    // ("MenuTutorial done TutorialDone <n>").
    public class MenuTutorialDirector : MonoBehaviour
    {
        string m_Last = "";
        bool m_WindowLogged;
        bool m_DoneLogged;
        int m_Frame;

        void Awake()
        {
            TapInput.Current = (TapInput)FindObjectOfType(typeof(TapInput));
        }

        void LateUpdate()
        {
            ++m_Frame;
            MenuTutorial tutorial = MenuTutorial.Instance;
            if (tutorial == null)
            {
                if (!m_DoneLogged)
                {
                    m_DoneLogged = true;
                    Debug.Log("MenuTutorial frame " + m_Frame + " done TutorialDone " +
                              PlayerPrefs.GetInt(GameNames.Preferences.TutorialDone, 0) + " allowA " + TapInput.Current.GetAllowA());
                    PlayerPrefs.Save();
                }
                return;
            }
            string state = "step " + tutorial.stepIndex + " busy " + tutorial.stepBusy + " allowA " +
                           TapInput.Current.GetAllowA() + " pointer " + tutorial.pointer.enabled;
            if (state != m_Last)
            {
                m_Last = state;
                Debug.Log("MenuTutorial frame " + m_Frame + " " + state);
            }
            if (!m_WindowLogged && tutorial.pointer.enabled)
            {
                m_WindowLogged = true;
                FocusOverlay overlay = tutorial.overlay;
                Vector3[] vertices = overlay.mesh.vertices;
                Vector3 topLeft = overlay.transform.TransformPoint(vertices[5]);
                Vector3 bottomRight = overlay.transform.TransformPoint(vertices[11]);
                Debug.Log("MenuTutorial window " + F(topLeft.x) + " " + F(bottomRight.y) + " " + F(bottomRight.x) + " " + F(topLeft.y));
            }
        }

        static string F(float value) { return value.ToString("F3", CultureInfo.InvariantCulture); }
    }
}
