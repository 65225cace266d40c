using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelBench
{
    // A level's moving furniture: movers on kinematic bodies, rotators and blinkers, a third each,
    // as their components run them; and the same motions written as one plain loop over the
    // transforms, bodies and renderers.
    public static class LevelMotionScenes
    {
        static readonly List<GameObject> s_Made = new List<GameObject>();
        static readonly List<Rigidbody> s_Bodies = new List<Rigidbody>();
        static readonly List<bool> s_Down = new List<bool>();
        static readonly List<float> s_Tops = new List<float>();
        static readonly List<Transform> s_Turned = new List<Transform>();
        static readonly List<Renderer> s_Lamps = new List<Renderer>();
        static readonly List<float> s_LampTimes = new List<float>();

        static GameObject Make(string name, int i)
        {
            GameObject made = new GameObject(name);
            made.transform.position = new Vector3(0, 5 + (i % 7), 3 * i);
            s_Made.Add(made);
            return made;
        }

        // `count` pieces with their components (components true) or bare, for the plain loop.
        public static int MakeScene(int count, bool components)
        {
            for (int i = 0; i < count; ++i)
            {
                switch (i % 3)
                {
                case 0:
                {
                    GameObject mover = Make("Mover", i);
                    Rigidbody body = (Rigidbody)mover.AddComponent(typeof(Rigidbody));
                    body.isKinematic = true;
                    if (components)
                        mover.AddComponent(typeof(VerticalMover));
                    s_Bodies.Add(body);
                    s_Down.Add(true);
                    s_Tops.Add(body.position.y);
                    break;
                }
                case 1:
                {
                    GameObject spinner = Make("Spinner", i);
                    if (components)
                    {
                        Rotator rotator = (Rotator)spinner.AddComponent(typeof(Rotator));
                        rotator.turnAboutY = true;
                        rotator.speed = 90;
                    }
                    s_Turned.Add(spinner.transform);
                    break;
                }
                default:
                {
                    GameObject lamp = GameObject.CreatePrimitive(PrimitiveType.Cube);
                    lamp.name = "Blinker";
                    lamp.transform.position = new Vector3(0, 5, 3 * i);
                    s_Made.Add(lamp);
                    Renderer shape = lamp.renderer;
                    if (components)
                        lamp.AddComponent(typeof(RandomBlinker));
                    s_Lamps.Add(shape);
                    s_LampTimes.Add(Time.time);
                    break;
                }
                }
            }
            return s_Made.Count;
        }

        // One frame and one physics step of the three motions, as the components do them.
        public static void MoveAll(float frameTime)
        {
            for (int i = 0; i < s_Bodies.Count; ++i)
            {
                Rigidbody body = s_Bodies[i];
                Vector3 position = body.position;
                position.y += 10f * (s_Down[i] ? -1f : 1f) * 0.01f;
                body.MovePosition(position);
                float y = body.position.y;
                if ((s_Down[i] && y < s_Tops[i] - 5f) || (!s_Down[i] && y > s_Tops[i]))
                    s_Down[i] = !s_Down[i];
            }
            Vector3 step = new Vector3(0, 90f * frameTime, 0);
            foreach (Transform turned in s_Turned)
                turned.Rotate(step);
            float now = Time.time;
            for (int i = 0; i < s_Lamps.Count; ++i)
            {
                if (now - s_LampTimes[i] <= 0.02f)
                    continue;
                if (Random.Range(-10, 10) == 0)
                    s_Lamps[i].enabled = !s_Lamps[i].enabled;
                else
                    s_LampTimes[i] = now;
            }
        }

        public static void DestroyScene()
        {
            foreach (GameObject made in s_Made)
                if (made != null)
                    Object.DestroyImmediate(made);
            s_Made.Clear();
            s_Bodies.Clear();
            s_Down.Clear();
            s_Tops.Clear();
            s_Turned.Clear();
            s_Lamps.Clear();
            s_LampTimes.Clear();
        }
    }
}
