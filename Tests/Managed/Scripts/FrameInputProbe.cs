using System.Globalization;
using System.Threading;
using MirelEngine;

namespace MirelTests
{
    // The probe of the FrameInput test scene. At Start it logs the platform code and the device
    // generation the scripts see ("Device") and the screen's size ("Screen"); every Update logs the frame's clocks ("FrameTime":
    // frame, deltaTime and realtimeSinceStartup as round-trip texts) and what the input API shows
    // in that frame ("Input": mouse buttons going down or up with the mouse position, keys going
    // down or up, the touches, a changed acceleration) and, when `logTouches` is set, every frame's
    // touch table as the scripts read it ("Touches": frame, touch count, the mouse buttons 0-2
    // held, the acceleration, then per touch finger ID, phase, position, delta and delta time).
    // The Update of `sleepAtFrame` sleeps 0.1 s
    // of real time, which a fixed frame time keeps out of both clocks.
    public class FrameInputProbe : MonoBehaviour
    {
        public int sleepAtFrame;
        public bool logTouches;
        int frame;
        Vector3 lastAcceleration;

        void Start()
        {
            Debug.Log("Device platform " + Text(Application.platform) + " generation " + Text(iPhone.generation));
            Debug.Log("Screen " + Text(Screen.width) + " " + Text(Screen.height));
        }

        void Update()
        {
            ++frame;
            Debug.Log("FrameTime " + Text(frame) + " " + Text(Time.deltaTime) + " " + Text(Time.realtimeSinceStartup));
            LogInput();
            if (logTouches)
                LogTouches();
            if (frame == sleepAtFrame)
                Thread.Sleep(100);
        }

        void LogInput()
        {
            string prefix = "Input " + Text(frame) + " ";
            for (int button = 0; button < 3; ++button)
            {
                if (Input.GetMouseButtonDown(button))
                    Debug.Log(prefix + "mouse down " + Text(button) + " at " + Text(Input.mousePosition));
                if (Input.GetMouseButtonUp(button))
                    Debug.Log(prefix + "mouse up " + Text(button) + " at " + Text(Input.mousePosition));
            }
            // Keyboard keys only: the mouse buttons (323 and up) are logged above.
            for (int key = 1; key < 323; ++key)
            {
                if (Input.GetKeyDown((KeyCode)key))
                    Debug.Log(prefix + "key down " + Text(key));
                if (Input.GetKeyUp((KeyCode)key))
                    Debug.Log(prefix + "key up " + Text(key));
            }
            Touch[] touches = Input.touches;
            if (touches.Length > 0)
            {
                string line = prefix + "touches " + Text(touches.Length) + " held " + Text(Input.GetMouseButton(0)) + Text(Input.GetMouseButton(1));
                foreach (Touch touch in touches)
                    line += " [" + Text(touch.fingerId) + " " + Text((int)touch.phase) + " " + Text(touch.position.x) + " " +
                            Text(touch.position.y) + " " + Text(touch.deltaPosition.x) + " " + Text(touch.deltaPosition.y) + "]";
                Debug.Log(line);
            }
            Vector3 acceleration = Input.acceleration;
            if (acceleration != lastAcceleration)
                Debug.Log(prefix + "acceleration " + Text(acceleration));
            lastAcceleration = acceleration;
        }

        void LogTouches()
        {
            string line = "Touches " + Text(frame) + " count " + Text(Input.touchCount) + " buttons " +
                          Text(Input.GetMouseButton(0)) + Text(Input.GetMouseButton(1)) + Text(Input.GetMouseButton(2)) +
                          " accel " + Text(Input.acceleration);
            for (int i = 0; i < Input.touchCount; ++i)
            {
                Touch touch = Input.GetTouch(i);
                line += " [" + Text(touch.fingerId) + " " + Text((int)touch.phase) + " " + Text(touch.position.x) + " " +
                        Text(touch.position.y) + " " + Text(touch.deltaPosition.x) + " " + Text(touch.deltaPosition.y) + " " +
                        Text(touch.deltaTime) + "]";
            }
            Debug.Log(line);
        }

        static string Text(bool value) { return value ? "1" : "0"; }
        static string Text(int value) { return value.ToString(CultureInfo.InvariantCulture); }
        static string Text(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }
        static string Text(Vector3 value) { return Text(value.x) + " " + Text(value.y) + " " + Text(value.z); }
    }
}
