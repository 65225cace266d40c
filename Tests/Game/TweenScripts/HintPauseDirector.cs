using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the HintPause scene: at its first update it lays a ground, a hint trigger on it
    // and a falling box on the truck's layer above it, and a hint card 10 units in front of the
    // camera; the box drops into the trigger, which pauses the game under the card until a tap or
    // Space dismisses it. Each frame where the time scale or the card's state changes is logged.
    public class HintPauseDirector : MonoBehaviour
    {
        int frame;
        HintOverlay card;
        float lastScale = -1;
        bool lastShown;

        static string Text(float value) { return value.ToString("F3", CultureInfo.InvariantCulture); }

        void Update()
        {
            ++frame;
            if (frame == 1)
                Build();
            float scale = Time.timeScale;
            if (scale != lastScale || card.shown != lastShown)
            {
                Debug.Log("HintPause frame " + frame + " scale " + Text(scale) + " shown " + (card.shown ? 1 : 0) +
                          " real " + Text(Time.realtimeSinceStartup) + " size " + Text(card.transform.localScale.x));
                lastScale = scale;
                lastShown = card.shown;
            }
        }

        void Build()
        {
            GameObject ground = GameObject.CreatePrimitive(PrimitiveType.Cube);
            ground.name = "Ground";
            ground.layer = Layers.Ground;
            ground.transform.position = new Vector3(0, -0.5f, 80);
            ground.transform.localScale = new Vector3(4, 1, 200);

            GameObject zone = new GameObject("HintTrigger");
            zone.transform.position = new Vector3(0, 1, 80);
            BoxCollider trigger = (BoxCollider)zone.AddComponent(typeof(BoxCollider));
            trigger.isTrigger = true;
            trigger.size = new Vector3(4, 2, 4);

            Transform camera = GameObject.Find("Main Camera").transform;
            GameObject anchor = new GameObject("CardAnchor");
            anchor.transform.parent = camera;
            anchor.transform.localPosition = new Vector3(0, 0, 10);
            anchor.transform.localRotation = Quaternion.identity;
            GameObject shape = GameObject.CreatePrimitive(PrimitiveType.Cube);
            shape.name = "HintCard";
            Destroy(shape.GetComponent(typeof(BoxCollider)));
            shape.transform.parent = anchor.transform;
            shape.transform.localRotation = Quaternion.identity;
            card = (HintOverlay)shape.AddComponent(typeof(HintOverlay));
            card.desktopText = "Press Space";
            card.mobileText = "Tap";
            HintOnTruck hint = (HintOnTruck)zone.AddComponent(typeof(HintOnTruck));
            hint.card = card;

            GameObject truck = GameObject.CreatePrimitive(PrimitiveType.Cube);
            truck.name = "Truck";
            truck.layer = Layers.Truck;
            truck.transform.position = new Vector3(0, 6, 80);
            truck.AddComponent(typeof(Rigidbody));
            Debug.Log("HintPause built, size factor " + Text(HintOverlay.SizeFactor()));
        }
    }
}
