using System.Collections.Generic;
using System.Globalization;
using MirelEngine;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // The script of the WorldDrive scene: a plain body stands in for the truck and is pushed
    // along Level02 built from the game's resources, over the ground's edge boxes, with the level
    // clock, the progress bar and the camera's follower running. It collects the level's boost
    // and uses it, a pause holds the game still for a while, and every frame each transform is
    // checked for NaN. Five shots log the body's viewport point, the clock and the progress.
    public class WorldDriveDirector : MonoBehaviour
    {
        public static readonly int[] ShotFrames = { 60, 150, 230, 310, 390 };
        const int PauseFrom = 120, PauseUntil = 160;
        const float Push = 400f;       // newtons along z, each fixed step
        // A truck's pace: pushed without a bound, the body would outrun the camera's follower
        // and leave the level's end on Level02's long straights.
        const float TopSpeed = 15f;    // metres a second along z

        int frame;
        bool reportedNaN;
        bool usedBoost;
        Rigidbody truck;
        LevelTimer clock;
        TrackProgressBar bar;
        Camera view;

        static string F(float value) { return value.ToString("F3", CultureInfo.InvariantCulture); }

        static GameObject Block(string name, Vector3 centre, Vector3 size)
        {
            GameObject made = new GameObject(name);
            Mesh mesh = new Mesh();
            Vector3 h = size * 0.5f;
            mesh.vertices = new[] { new Vector3(-h.x, -h.y, -h.z), new Vector3(h.x, h.y, h.z), new Vector3(h.x, -h.y, h.z) };
            mesh.triangles = new[] { 0, 1, 2 };
            mesh.RecalculateBounds();
            made.AddComponent<MeshFilter>().mesh = mesh;
            made.AddComponent("MeshRenderer");
            made.transform.position = centre;
            return made;
        }

        void Start()
        {
            // The body first: the level's pickups look for the truck when they wake.
            GameObject body = new GameObject(GameNames.Objects.Truck);
            body.tag = GameNames.Tags.Truck;
            body.layer = LayerMask.NameToLayer(GameNames.Layers.Truck);
            body.transform.position = new Vector3(0, 14, 8);
            body.AddComponent<BoxCollider>().size = new Vector3(2, 1.2f, 4);
            truck = body.AddComponent<Rigidbody>();
            truck.mass = 10f;
            truck.drag = 0.3f;
            body.AddComponent<TruckEffects>();

            LevelController.CurrentLevel = LevelBuilder.LoadLevelInfoFromResources(GameNames.Levels.Level02);
            LevelBuilder builder = new LevelBuilder();
            builder.Build(LevelController.CurrentLevel);
            LevelController.Builder = builder;
            GroundEdgeColliders edges = new GameObject("Edges").AddComponent<GroundEdgeColliders>();
            edges.Rebuild();
            Debug.Log("WorldDrive edges " + edges.firstBoxes.Count + " length " + F(builder.GetRendererBounds()));

            clock = new GameObject("Clock").AddComponent<LevelTimer>();
            clock.running = true;

            GameObject strip = Block("Bar", new Vector3(0, 30, 50), new Vector3(0.2f, 0.2f, 20));
            bar = strip.AddComponent<TrackProgressBar>();
            bar.bar = strip.renderer;
            bar.indicator = new GameObject("Indicator").transform;
            bar.markerPrefab = new GameObject("MarkerPrefab");
            bar.tracked = body.transform;
            bar.Build();

            view = Camera.main;
            SmoothFollower follower = view.gameObject.AddComponent<SmoothFollower>();
            follower.target = body.transform;
            follower.offset = new Vector3(70, 6, 0);
            follower.smoothTime = 0.3f;
            follower.position = view.transform.position;
        }

        void FixedUpdate()
        {
            if (truck != null && truck.velocity.z < TopSpeed)
                truck.AddForce(new Vector3(0, 0, Push));
        }

        void Update()
        {
            ++frame;
            if (frame == PauseFrom)
                Time.timeScale = 0f;
            else if (frame == PauseUntil)
                Time.timeScale = 1f;
            CheckEveryPose();
            TruckEffects effects = truck != null ? (TruckEffects)truck.GetComponent(typeof(TruckEffects)) : null;
            // The player's double tap: the touch input spends the held pickup.
            if (!usedBoost && effects != null && effects.pickup != null && effects.pickup.ready)
            {
                usedBoost = true;
                effects.pickup.UsePending();
                Debug.Log("WorldDrive boost used at frame " + frame + " centre of mass " + F(truck.centerOfMass.y));
            }
            foreach (int shot in ShotFrames)
                if (frame == shot)
                    Shot(System.Array.IndexOf(ShotFrames, shot));
        }

        void CheckEveryPose()
        {
            if (reportedNaN)
                return;
            foreach (Object found in Object.FindObjectsOfType(typeof(Transform)))
            {
                Transform pose = (Transform)found;
                Vector3 p = pose.position;
                Quaternion q = pose.rotation;
                if (float.IsNaN(p.x + p.y + p.z) || float.IsNaN(q.x + q.y + q.z + q.w))
                {
                    Debug.Log("WorldDrive NaN in " + pose.name + " at frame " + frame);
                    reportedNaN = true;
                    return;
                }
            }
        }

        void Shot(int index)
        {
            Vector3 seen = view.WorldToViewportPoint(truck.position);
            Debug.Log("WorldDrive shot " + index + " viewport " + F(seen.x) + " " + F(seen.y) + " " + F(seen.z) + " clock " +
                      clock.Format(clock.Elapsed()) + " progress " + F(bar.progress) + " z " + F(truck.position.z) + " y " +
                      F(truck.position.y));
        }
    }
}
