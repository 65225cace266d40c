using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The first scene of the Presentation data: its render-queue setter has run at its start, so
    // at its second update it loads the scene that draws with those materials.
    public class PresentationLoader : MonoBehaviour
    {
        int frame;

        void Update()
        {
            if (++frame == 2)
            {
                Debug.Log("Presentation loading the scene");
                Application.LoadLevel(1);
            }
        }
    }

    // The Presentation scene's director: moves the camera along +z at `speed` (the strip keeps
    // building ahead of it), lets the counter count from 0 to 5 and holds it there, shows frame 0
    // on the second sheet through Rewind, and logs what the test checks:
    //   "Presentation digit F"          each new frame of the counter
    //   "Presentation strip L M Z"      live segments, segments made, camera z, every 10th update
    public class PresentationDirector : MonoBehaviour
    {
        public Transform viewCamera;
        public float speed;             // world units per second along z
        public SheetSingleAnimation counter;
        public SheetSingleAnimation zero;
        public EndlessGroundStrip strip;

        int frame;
        int lastDigit = -1;

        void Update()
        {
            ++frame;
            viewCamera.position += new Vector3(0, 0, speed * Time.deltaTime);
            if (frame == 2)
                zero.Rewind();
            if (counter.playing && counter.frame != lastDigit)
            {
                lastDigit = counter.frame;
                Debug.Log("Presentation digit " + Text(lastDigit));
                if (lastDigit == 5)
                    counter.playing = false;
            }
            if (frame % 10 == 0)
                Debug.Log("Presentation strip " + Text(strip.LiveSegmentCount) + " " + Text(strip.segmentCount) + " " +
                          viewCamera.position.z.ToString("R", CultureInfo.InvariantCulture));
        }

        static string Text(int value) { return value.ToString(CultureInfo.InvariantCulture); }
    }
}
