using System.Collections;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // The tweening engine's curves evaluated in a loop, as the per-frame steps call them (by type).
    public static class TweenCurves
    {
        public static float Evaluate(int type, int count)
        {
            TweenEngine.EaseType curve = (TweenEngine.EaseType)type;
            float sum = 0, step = 1.0f / count;
            for (int i = 0; i < count; ++i)
                sum += TweenEngine.EaseValue(curve, 0, 10, i * step);
            return sum;
        }
    }

    // The receiver of every tween's update, and of the plain behaviour's message.
    public class TweenReceiver : MonoBehaviour
    {
        public float last;
        void Tick(object value) { last = (float)value; }
    }

    // What a value tween does each frame, written plainly: one lerp and one message.
    public class PlainLerp : MonoBehaviour
    {
        float elapsed;
        void Update()
        {
            elapsed += Time.deltaTime;
            float position = elapsed - Mathf.Floor(elapsed);
            SendMessage("Tick", Mathf.Lerp(0, 10, position), MessageOptions.DontRequireReceiver);
        }
    }

    public static class TweenScenes
    {
        static Hashtable Looping()
        {
            return TweenEngine.MakeArgs("from", 0f, "to", 10f, "time", 1f, "easetype", "linear", "looptype", "loop",
                                        "onupdate", "Tick");
        }

        // `count` objects, each with a receiver and a looping value tween or the plain behaviour.
        public static GameObject[] Make(int count, bool tweens)
        {
            GameObject[] made = new GameObject[count];
            for (int i = 0; i < count; ++i)
            {
                made[i] = new GameObject("bench");
                made[i].AddComponent(typeof(TweenReceiver));
                if (tweens)
                    TweenEngine.StartValueTween(made[i], Looping());
                else
                    made[i].AddComponent(typeof(PlainLerp));
            }
            return made;
        }

        // One object's tween goes and a new one is launched in its place.
        public static void Churn(GameObject[] made, int index, bool tweens)
        {
            GameObject target = made[index % made.Length];
            if (tweens)
            {
                Object.Destroy(target.GetComponent(typeof(TweenEngine)));
                TweenEngine.StartValueTween(target, Looping());
            }
            else
            {
                Object.Destroy(target.GetComponent(typeof(PlainLerp)));
                target.AddComponent(typeof(PlainLerp));
            }
        }

        public static void Clear(GameObject[] made)
        {
            foreach (GameObject gone in made)
                Object.DestroyImmediate(gone);
        }
    }
}

namespace MirelBench
{
    // What a looping move tween does each step, written plainly: the same linear positions,
    // written to the transform, or handed to the body in the fixed step.
    public class PlainMover : MonoBehaviour
    {
        public static readonly Vector3 kEnd = new Vector3(10, 0, 0);
        float elapsed;
        bool body;

        void Start() { body = rigidbody != null; }

        Vector3 Next(float delta)
        {
            elapsed += delta;
            return Vector3.Lerp(Vector3.zero, kEnd, elapsed - Mathf.Floor(elapsed));
        }

        void Update()
        {
            if (!body)
                transform.position = Next(Time.deltaTime);
        }

        void FixedUpdate()
        {
            if (body)
                rigidbody.MovePosition(Next(Time.deltaTime));
        }
    }

    public static class MoveScenes
    {
        // `count` objects, with rigidbodies when `bodies`, each moved by a looping move tween or
        // by the plain behaviour.
        public static GameObject[] Make(int count, bool tweens, bool bodies)
        {
            GameObject[] made = new GameObject[count];
            for (int i = 0; i < count; ++i)
            {
                made[i] = new GameObject("mover");
                if (bodies)
                    ((Rigidbody)made[i].AddComponent(typeof(Rigidbody))).isKinematic = !tweens;
                if (tweens)
                    TweenEngine.StartTransformTweenA(made[i], TweenEngine.MakeArgs(
                        "position", PlainMover.kEnd, "time", 1f, "easetype", "linear", "looptype", "loop"));
                else
                    made[i].AddComponent(typeof(PlainMover));
            }
            return made;
        }
    }

    // Points of a five-point path and its length, as a path tween and its speed option use them.
    public static class PathCurves
    {
        static readonly Vector3[] kPath =
        {
            new Vector3(0, 0, 0), new Vector3(4, 1, 0), new Vector3(4, 2, 4), new Vector3(0, 1, 4), new Vector3(-2, 0, 2),
        };

        public static float Points(int count)
        {
            Vector3[] controls = TweenEngine.PathControlPoints(kPath);
            float sum = 0, step = 1.0f / count;
            for (int i = 0; i < count; ++i)
                sum += TweenEngine.PathPoint(controls, i * step).x;
            return sum;
        }

        public static float Lengths(int count)
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += TweenEngine.PathLength(kPath);
            return sum;
        }
    }
}
