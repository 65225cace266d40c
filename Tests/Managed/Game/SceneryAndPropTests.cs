using System;
using System.Collections.Generic;
using System.Reflection;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The background tiles that follow the camera, and the texture tiler.
    [TestFixture]
    public class SceneryTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        static Bounds TileBounds(GameObject tile) { return tile.renderer.bounds; }

        [Test]
        public void TheTilesCoverTheViewAndAreReusedAsTheCameraMoves()
        {
            // A camera 20 from the row, looking across it, z to the right of the view.
            GameObject eye = m_Scene.Make("Camera");
            Camera camera = (Camera)eye.AddComponent(typeof(Camera));
            eye.transform.position = new Vector3(20, 0, 0);
            eye.transform.rotation = Quaternion.Euler(0, -90, 0);
            GameObject prefab = m_Scene.Block("Tile", new Vector3(0, 0, 5000), new Vector3(1, 4, 10));
            GameObject row = m_Scene.Make("Row");
            TiledBackdrop backdrop = row.AddComponent<TiledBackdrop>();
            backdrop.camera = camera;
            backdrop.tilePrefab = prefab;
            Frames.Run(1, 0.02);
            Assert.GreaterOrEqual(backdrop.tiles.Count, 2);
            Assert.AreEqual(10f, backdrop.TileLength(), 1e-4);

            // The view's width at the row: 2 d tan(fov / 2) times the camera's aspect (the default
            // 60 degrees).
            double width = 2.0 * 20.0 * Math.Tan(Math.PI / 6.0) * camera.pixelWidth / camera.pixelHeight;
            int needed = (int)Math.Ceiling((width + 2 * 0.05) / 10.0) + 1;
            Assert.AreEqual(needed, backdrop.NeededCount());

            for (int frame = 0; frame < 200; ++frame)
            {
                eye.transform.position = new Vector3(20, 0, frame * 1.5f);
                Frames.Run(1, 0.02);
                if (frame < 5)
                    continue;
                float centre = frame * 1.5f;
                LinkedList<GameObject> tiles = backdrop.tiles;
                Assert.LessOrEqual(tiles.Count, needed, "frame " + frame);
                Assert.LessOrEqual(TileBounds(tiles.First.Value).min.z, centre - width / 2 + 0.05 + 1.6, "left edge, frame " + frame);
                Assert.GreaterOrEqual(TileBounds(tiles.Last.Value).max.z, centre + width / 2 - 0.05, "right edge, frame " + frame);
                // Neighbours overlap by 0.01 and leave no gap.
                GameObject previous = null;
                foreach (GameObject tile in tiles)
                {
                    if (previous != null)
                        Assert.AreEqual(10f - 0.01f, tile.transform.position.z - previous.transform.position.z, 1e-3, "frame " + frame);
                    previous = tile;
                }
            }
            Assert.AreEqual(needed, backdrop.tiles.Count, "the row stopped growing once the view was covered");
            foreach (GameObject tile in backdrop.tiles)
                m_Scene.Adopt(tile);
        }

        struct TilingCase
        {
            public bool lockX, lockY, normalize;
            public float factorX;
            public Vector2 expected;
            public TilingCase(bool lockX, bool lockY, bool normalize, float factorX, Vector2 expected)
            {
                this.lockX = lockX; this.lockY = lockY; this.normalize = normalize; this.factorX = factorX; this.expected = expected;
            }
        }

        [Test]
        public void TheTilingFollowsTheScaleOnTheUnlockedAxes()
        {
            // Woken at scale (4, 2), initial tiling (1, 1), then stretched to (8, 6).
            TilingCase[] cases =
            {
                new TilingCase(false, false, true, 1f, new Vector2(2, 3)),
                new TilingCase(true, false, true, 1f, new Vector2(2, 1)),
                new TilingCase(false, true, true, 1f, new Vector2(1, 3)),
                new TilingCase(false, false, false, 0.5f, new Vector2(4, 6)),
                new TilingCase(true, false, false, 1f, new Vector2(8, 1)),
            };
            foreach (TilingCase c in cases)
            {
                GameObject piece = m_Scene.Shown("Piece", Color.white);
                piece.transform.localScale = new Vector3(4, 2, 1);
                TextureTiler tiler = piece.AddComponent<TextureTiler>();
                Assert.AreSame(tiler, TextureTiler.Instance);
                Assert.AreEqual(new Vector2(4, 2), tiler.baseScale);
                tiler.lockX = c.lockX;
                tiler.lockY = c.lockY;
                tiler.normalize = c.normalize;
                tiler.factorX = c.factorX;
                piece.transform.localScale = new Vector3(8, 6, 1);
                tiler.Apply();
                string what = "lockX " + c.lockX + " lockY " + c.lockY + " normalize " + c.normalize;
                Assert.AreEqual(c.expected, piece.renderer.material.GetTextureScale(TextureTiler.TilingProperty), what);
            }
        }
    }

    // Props: the breakable prop under real collisions, the joint anchor, and the downforce.
    [TestFixture]
    public class PropTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        // A collision as the engine hands it to the prop: the other body, its speed relative to
        // the prop and the contacts.
        static Collision Hit(Rigidbody other, Vector3 relative, int contacts)
        {
            const BindingFlags inside = BindingFlags.NonPublic | BindingFlags.Instance;
            Collision hit = new Collision();
            typeof(Collision).GetField("m_RelativeVelocity", inside).SetValue(hit, relative);
            typeof(Collision).GetField("m_Rigidbody", inside).SetValue(hit, other);
            typeof(Collision).GetField("m_Collider", inside).SetValue(hit, other.collider);
            ContactPoint[] points = new ContactPoint[contacts];
            for (int i = 0; i < contacts; ++i)
            {
                object point = new ContactPoint();
                typeof(ContactPoint).GetField("m_Point", inside).SetValue(point, other.transform.position);
                points[i] = (ContactPoint)point;
            }
            typeof(Collision).GetField("m_Contacts", inside).SetValue(hit, points);
            return hit;
        }

        struct ImpactCase
        {
            public string layer;
            public float speed;
            public int contacts;
            public bool breaks;
            public float keptSpeed;   // of the other body along z, of 10
            public ImpactCase(string layer, float speed, int contacts, bool breaks, float keptSpeed)
            {
                this.layer = layer; this.speed = speed; this.contacts = contacts; this.breaks = breaks; this.keptSpeed = keptSpeed;
            }
        }

        [Test]
        public void OnlyAHardHitByTheTruckOrAPassengerBreaksThePropAndOnlyTheTruckIsSlowed()
        {
            ImpactCase[] cases =
            {
                new ImpactCase(GameNames.Layers.Truck, 8f, 1, true, 3f),
                new ImpactCase(GameNames.Layers.Truck, 5f, 1, false, 10f),     // not strictly above
                new ImpactCase(GameNames.Layers.Truck, 8f, 0, false, 10f),     // no contact points
                new ImpactCase(GameNames.Layers.Passenger, 8f, 1, true, 10f),
                new ImpactCase(GameNames.Layers.Ground, 8f, 1, false, 10f),
            };
            foreach (ImpactCase c in cases)
            {
                GameObject prop = m_Scene.Block("Prop", new Vector3(0, 0, 0), new Vector3(2, 2, 2));
                prop.AddComponent<BoxCollider>();
                ImpactProp impact = prop.AddComponent<ImpactProp>();
                impact.threshold = 5f;
                impact.force = 10f;
                impact.radius = 3f;
                GameObject hitter = m_Scene.Make("Hitter");
                hitter.layer = LayerMask.NameToLayer(c.layer);
                hitter.transform.position = new Vector3(0, 500, -3);
                hitter.AddComponent<BoxCollider>();
                Rigidbody body = hitter.AddComponent<Rigidbody>();
                Frames.Run(1, 0.02);
                body.velocity = new Vector3(0, 0, 10);

                prop.SendMessage("OnCollisionEnter", Hit(body, new Vector3(0, 0, -c.speed), c.contacts));
                string what = c.layer + " at " + c.speed + " with " + c.contacts + " contacts";
                Assert.AreEqual(!c.breaks, prop.renderer.enabled, what);
                Assert.AreEqual(c.keptSpeed, body.velocity.z, 1e-4, what);
                if (!c.breaks)
                    continue;
                // Broken, the prop is a trigger: a body moving through it meets nothing.
                Object.DestroyImmediate(hitter);
                impact.OnPlayModeChanged(true);
                Assert.IsTrue(prop.renderer.enabled, what + ": the editor's reset shows it again");
                Assert.AreEqual(Vector3.zero, prop.transform.localPosition);
            }
        }

        [Test]
        public void ThePoolStartsWithItsEffectsAndHandsOutAFreeOne()
        {
            GameObject prefab = m_Scene.Shown("EffectPrefab", Color.white);
            prefab.AddComponent<Animation>();
            Material skin = m_Scene.Shown("Skin", Color.red).renderer.material;
            GameObject holder = m_Scene.Make("Pool");
            holder.SetActive(false);
            EffectPool pool = holder.AddComponent<EffectPool>();
            pool.effectPrefab = prefab;
            pool.skinMaterial = skin;
            pool.initialCount = 3;
            holder.SetActive(true);   // wakes with the scene's values
            Assert.AreSame(pool, EffectPool.Instance);
            Assert.AreEqual(3, pool.pool.Count);
            foreach (Animation effect in pool.pool)
            {
                m_Scene.Adopt(effect.gameObject);
                Assert.AreEqual(Color.red, effect.renderer.sharedMaterial.color, "each effect wears the skin");
            }
            // Nothing plays: the first is free, and it is the current one.
            Assert.AreSame(pool.pool[0], pool.GetFreeEffect());
            Assert.AreSame(pool.pool[0], pool.current);
            Assert.AreEqual(3, pool.pool.Count, "a free one is reused, not made");

            // Without a prefab the pool makes nothing and says so, once per try.
            pool.effectPrefab = null;
            pool.pool.Clear();
            Frames.WatchLog();
            Assert.IsNull(pool.GetFreeEffect());
            pool.PlayEffect();
            Frames.UnwatchLog();
            Assert.AreEqual(2, Frames.WatchedWarnings());
            Assert.AreEqual(0, Frames.WatchedErrors());
        }

        [Test]
        public void TheJointIsOnInPlayAndOffWhileEditing()
        {
            GameObject anchor = m_Scene.Make("Anchor");
            GameObject moving = m_Scene.Make(GameNames.Objects.JointBody);
            moving.transform.parent = anchor.transform;
            moving.transform.localPosition = new Vector3(0, 2, 0);
            moving.AddComponent<BoxCollider>();
            Rigidbody swinging = moving.AddComponent<Rigidbody>();
            GameObject fixedPart = m_Scene.Make(GameNames.Objects.JointBase);
            fixedPart.transform.parent = anchor.transform;
            fixedPart.AddComponent<BoxCollider>();
            Rigidbody held = fixedPart.AddComponent<Rigidbody>();
            held.isKinematic = true;
            JointAnchor joint = anchor.AddComponent<JointAnchor>();
            Assert.AreSame(moving, joint.jointObject);
            Assert.AreSame(fixedPart, joint.connectedObject);
            Frames.Run(1, 0.02);
            Assert.IsNotNull(moving.hingeJoint, "attached at the start of play");
            Assert.AreEqual(new Vector3(0, 2, 0), joint.savedLocalPosition);

            Frames.Run(20, 0.02);
            joint.OnPlayModeChanged(true);
            Frames.Run(1, 0.02);
            Assert.IsTrue(moving.hingeJoint == null);
            Assert.IsTrue(swinging.isKinematic);
            Assert.AreEqual(new Vector3(0, 2, 0), moving.transform.localPosition);
            Assert.Less(Quaternion.Angle(Quaternion.Euler(353, 0, 0), moving.transform.localRotation), 0.01f);

            joint.OnPlayModeChanged(false);
            Assert.IsNotNull(moving.hingeJoint);
            Assert.IsFalse(swinging.isKinematic, "the next test play swings again");
        }

        // A free body pressed by n passengers times the factor gains that much downward speed per
        // second over one without the press.
        [Test]
        public void TheDownforceGrowsWithThePassengersCarried()
        {
            int[] carried = { 0, 3 };
            foreach (int n in carried)
            {
                GameObject zone = m_Scene.Make("Zone");
                CargoZone cargo = zone.AddComponent<CargoZone>();

                GameObject pressed = m_Scene.Make("Pressed");
                pressed.transform.position = new Vector3(0, 1000, 100 * n);
                pressed.AddComponent<BoxCollider>();
                Rigidbody body = pressed.AddComponent<Rigidbody>();
                body.mass = 2f;
                DownforceApplier press = pressed.AddComponent<DownforceApplier>();
                press.source = cargo;
                press.factor = 10f;
                GameObject free = m_Scene.Make("Free");
                free.transform.position = new Vector3(50, 1000, 100 * n);
                free.AddComponent<BoxCollider>();
                Rigidbody control = free.AddComponent<Rigidbody>();
                control.mass = 2f;
                Frames.Run(1, 0.02);
                // Boarded once the zone has started (its start empties the bed).
                for (int i = 0; i < n; ++i)
                    cargo.passengers.Add(null);
                float startPressed = body.velocity.y, startFree = control.velocity.y;
                Frames.Run(50, 0.02);   // one second
                double extra = (body.velocity.y - startPressed) - (control.velocity.y - startFree);
                Assert.AreEqual(-n * 10f / 2f, extra, 0.3, n + " carried");
                Assert.AreEqual(new Vector3(0, -n * 10f, 0), press.force);
            }
        }
    }

    // The flocks that fly off as the truck passes, and the texture chosen by the level's type.
    [TestFixture]
    public class FlockAndTypeTextureTests
    {
        WorldScene m_Scene;

        [SetUp] public void SetUp() { m_Scene = new WorldScene(); }
        [TearDown] public void TearDown() { m_Scene.Dispose(); }

        SheetSingleAnimation Sprite(string name, Vector3 at)
        {
            GameObject shown = m_Scene.Shown(name, Color.white);
            shown.renderer.material.mainTexture = new Texture2D(4, 4);
            shown.transform.position = at;
            SheetSingleAnimation sprite = shown.AddComponent<SheetSingleAnimation>();
            sprite.columns = 1;
            sprite.frameCount = 1;
            sprite.frameSize = new Vector2(4, 4);
            return sprite;
        }

        Collider TruckCollider()
        {
            GameObject truck = m_Scene.Make("Truck");
            truck.layer = Layers.Truck;
            return truck.AddComponent<BoxCollider>();
        }

        [Test]
        public void AFlockRisesOnceWhenTheTruckPassesAndTheEditorPutsItBack()
        {
            SheetSingleAnimation[] sprites = { Sprite("BirdA", new Vector3(0, 2, 10)), Sprite("BirdB", new Vector3(0, 3, 12)) };
            FlyAwayGroup flock = m_Scene.Add<FlyAwayGroup>("Flock");
            flock.sprites = sprites;
            flock.riseSpeed = 5f;     // metres a second
            flock.riseHeight = 1f;
            Frames.Run(1, 0.02);
            Assert.AreEqual(new Vector3(0, 3, 12), flock.startPositions[1]);

            GameObject other = m_Scene.Make("Other");
            flock.gameObject.SendMessage("OnTriggerEnter", other.AddComponent<BoxCollider>());
            Assert.IsFalse(flock.triggered, "only the truck sets it off");
            flock.gameObject.SendMessage("OnTriggerEnter", TruckCollider());
            Assert.IsTrue(flock.triggered);
            Assert.IsTrue(sprites[0].playing);
            Frames.Run(5, 0.02);   // six steps of 0.02 s: the flight takes its first as it starts
            for (int i = 0; i < 2; ++i)
            {
                Vector3 at = sprites[i].transform.position;
                Vector3 from = flock.startPositions[i];
                Assert.AreEqual(from.y + 6 * 0.02f * 5f, at.y, 1e-4, "sprite " + i);
                Assert.LessOrEqual(Mathf.Abs(at.z - from.z), 6 * 0.02f * 10f + 1e-3f, "sprite " + i + " drifts at most 10 a second");
                Assert.IsTrue(sprites[i].renderer.enabled);
            }
            Frames.Run(10, 0.02);
            Assert.IsFalse(sprites[0].renderer.enabled, "hidden once risen its height");
            Assert.IsFalse(sprites[1].renderer.enabled);

            flock.OnPlayModeChanged(true);
            Assert.IsFalse(flock.triggered);
            for (int i = 0; i < 2; ++i)
            {
                Assert.AreEqual(flock.startPositions[i], sprites[i].transform.position);
                Assert.IsTrue(sprites[i].renderer.enabled);
                Assert.IsFalse(sprites[i].playing);
            }
        }

        [Test]
        public void ASpriteFliesToItsTargetAndVanishesThere()
        {
            SheetSingleAnimation sprite = Sprite("Bird", new Vector3(0, 0, 0));
            GameObject target = m_Scene.Make("Target");
            target.transform.position = new Vector3(0, 4, 3);
            FlyToTarget flyer = m_Scene.Add<FlyToTarget>("Flyer");
            flyer.sprite = sprite;
            flyer.target = target.transform;
            flyer.approachRate = 2f;
            Frames.Run(1, 0.02);
            flyer.gameObject.SendMessage("OnTriggerEnter", TruckCollider());
            float last = 5f;
            for (int frame = 0; frame < 100 && sprite.renderer.enabled; ++frame)
            {
                Frames.Run(1, 0.02);
                float distance = Vector3.Distance(sprite.transform.position, target.transform.position);
                Assert.LessOrEqual(distance, last + 1e-5f, "it only closes in");
                last = distance;
            }
            Assert.IsFalse(sprite.renderer.enabled);
            Assert.Less(last, 0.1f);
            flyer.OnPlayModeChanged(true);
            Assert.AreEqual(Vector3.zero, sprite.transform.position);
            Assert.IsTrue(sprite.renderer.enabled);
        }

        [Test]
        public void TheRendererTakesTheTextureOfTheLevelsType()
        {
            Texture2D[] textures = { new Texture2D(2, 2), new Texture2D(2, 2), new Texture2D(2, 2) };
            int[] types = { 0, 1, 2, 7 };
            foreach (int type in types)
            {
                LevelInfo level = new LevelInfo();
                level.theme = (LevelTheme)type;
                LevelController.CurrentLevel = level;
                GameObject shown = m_Scene.Shown("Shown", Color.white);
                Texture2D before = new Texture2D(2, 2);
                shown.renderer.sharedMaterial.mainTexture = before;
                LevelTypeTexture chooser = shown.AddComponent<LevelTypeTexture>();
                chooser.textureType0 = textures[0];
                chooser.textureType1 = textures[1];
                chooser.textureType2 = textures[2];
                Frames.Run(2, 0.02);
                Assert.AreSame(type < 3 ? textures[type] : before, shown.renderer.sharedMaterial.mainTexture, "type " + type);
                Assert.IsNull(shown.GetComponent(typeof(LevelTypeTexture)), "it goes once applied");
            }
        }
    }
}
