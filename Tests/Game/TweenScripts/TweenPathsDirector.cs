using System.Collections;
using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the TweenPaths scene. At its start: a crate moves once round a closed square
    // path (linear, 1.2 s) facing its movement; the scene's rigidbody box, which gravity does not
    // pull, is punched up by 2 (1 s) and, once the punch is over, turned by 90 degrees about y
    // (linear, 0.6 s); a marker shakes by up to 0.5 along x and y (1 s). Every step of the tweens
    // is logged with the pass position it was applied at, and every frame's poses, with the frame
    // number; at frame 20 every tween is paused and at frame 30 resumed.
    public class TweenPathsDirector : MonoBehaviour
    {
        public static readonly Vector3[] kPath =
        {
            new Vector3(0, 0, 0), new Vector3(4, 0, 0), new Vector3(4, 0, 4), new Vector3(0, 0, 4), new Vector3(0, 0, 0),
        };

        int frame;
        GameObject crate, box, marker;

        void Start()
        {
            crate = new GameObject("Crate");
            box = GameObject.Find("Box");
            marker = new GameObject("Marker");
            marker.transform.position = new Vector3(10, 1, 0);
            TweenEngine.StartTransformTweenA(crate, TweenEngine.MakeArgs(
                "path", kPath, "time", 1.2f, "easetype", "linear", "facemovement", true,
                "onupdate", "CrateMoved", "onupdatetarget", gameObject));
            TweenEngine.StartPunchPositionTween(box, TweenEngine.MakeArgs(
                "amount", new Vector3(0, 2, 0), "time", 1f, "space", "world",
                "onupdate", "BoxPunched", "onupdatetarget", gameObject, "oncomplete", "Punched", "oncompletetarget", gameObject));
            TweenEngine.StartShakePositionTween(marker, TweenEngine.MakeArgs(
                "amount", new Vector3(0.5f, 0.5f, 0), "time", 1f, "space", "world",
                "onupdate", "MarkerShaken", "onupdatetarget", gameObject));
        }

        // The turn follows the punch: two tweens that hand poses to one body in the same fixed step
        // would each put the transform back, and the physics kit drops a pending kinematic move
        // when the body is placed directly.
        void Punched()
        {
            Log("punched " + frame);
            TweenEngine.StartRotateAddTween(box, TweenEngine.MakeArgs(
                "y", 90f, "time", 0.6f, "easetype", "linear", "space", "world",
                "onupdate", "BoxTurned", "onupdatetarget", gameObject));
        }

        static TweenEngine Tween(GameObject target, string type)
        {
            foreach (Component component in target.GetComponents(typeof(TweenEngine)))
            {
                TweenEngine tween = (TweenEngine)component;
                if (tween.effectType == type)
                    return tween;
            }
            return null;
        }

        void CrateMoved()
        {
            TweenEngine tween = Tween(crate, "move");
            Log("crate " + Text(tween.percentage) + " " + Text(crate.transform.position));
        }

        void BoxPunched()
        {
            TweenEngine tween = Tween(box, "punch");
            Log("punch " + Text(tween.percentage) + " " + Text(tween.poseBeforeStep) + " " + Text(tween.poseAfterStep));
        }

        void BoxTurned()
        {
            TweenEngine tween = Tween(box, "rotate");
            Log("turn " + Text(tween.percentage) + " " + Text(tween.poseAfterStep));
        }

        void MarkerShaken()
        {
            TweenEngine tween = Tween(marker, "shake");
            Log("marker " + Text(tween.percentage) + " " + Text(marker.transform.position - new Vector3(10, 1, 0)));
        }

        void Update()
        {
            ++frame;
            if (frame == 20)
            {
                TweenEngine.PauseAllEverywhere();
                Log("paused " + frame + " listed " + TweenEngine.CountAllEverywhere().ToString(CultureInfo.InvariantCulture));
            }
            else if (frame == 30)
            {
                TweenEngine.ResumeAllEverywhere();
                Log("resumed " + frame);
            }
        }

        void LateUpdate()
        {
            Rigidbody body = box.rigidbody;
            Log("frame " + frame + " crate " + Text(crate.transform.position) + " " + Text(crate.transform.forward) +
                " box " + Text(box.transform.position) + " " + Text(box.transform.eulerAngles) +
                " kinematic " + (body.isKinematic ? "1" : "0") +
                " listed " + TweenEngine.CountAllEverywhere().ToString(CultureInfo.InvariantCulture));
        }

        static string Text(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Text(Vector3 value)
        {
            return Text(value.x) + " " + Text(value.y) + " " + Text(value.z);
        }

        static void Log(string line)
        {
            Debug.Log("Tween " + line);
        }
    }
}
