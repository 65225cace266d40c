using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the AnimationPlay test scene. It starts the first clip, cross-fades to the
    // second at frame 30, and after the animation step of every frame logs the frame's time and
    // the animated values (position x, rotation y and w, and its own field), so that a test can
    // replay the states' times and weights and check the values against the clips' curves.
    public class AnimationProbe : MonoBehaviour
    {
        public float value;
        int frame;
        Animation animated;

        static string R(float number) { return number.ToString("R", CultureInfo.InvariantCulture); }

        void Start()
        {
            animated = animation;
            animated.Play("Bounce");
            Debug.Log("AnimationProbe start " + R(Time.time));
        }

        void Update()
        {
            ++frame;
            if (frame == 30)
            {
                animated.CrossFade("Slide", 0.5f);
                Debug.Log("AnimationProbe crossfade " + R(Time.time));
            }
        }

        void LateUpdate()
        {
            Debug.Log("AnimationProbe frame " + frame.ToString(CultureInfo.InvariantCulture) + " " + R(Time.time) + " " +
                      R(transform.localPosition.x) + " " + R(transform.localRotation.y) + " " + R(transform.localRotation.w) + " " +
                      R(value) + " " + (animated.IsPlaying("Bounce") ? "1" : "0"));
        }

        void OnMark()
        {
            Debug.Log("AnimationProbe event " + R(Time.time));
        }
    }
}
