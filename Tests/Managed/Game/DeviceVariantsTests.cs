using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The presentation components that adapt an object to the device: which objects stay, which
    // material, scale, position, font and text they take, and the render-queue and row helpers.
    [TestFixture]
    public class DeviceVariantsTests
    {
        TweenScene m_Scene;

        [SetUp]
        public void SetUp() { m_Scene = new TweenScene(); }

        [TearDown]
        public void TearDown()
        {
            PlayerPrefs.DeleteKey(GameNames.Preferences.AlternateLook);
            Presentation.RestoreDevice();
            m_Scene.Dispose();
        }

        struct Device
        {
            public string name;
            public int platform, width, height, type;
            public Device(string name, int platform, int width, int height, int type)
            {
                this.name = name; this.platform = platform; this.width = width; this.height = height; this.type = type;
            }
        }

        static readonly Device IPad = new Device("iPad", 8, 2048, 1536, 3);
        static readonly Device Desktop = new Device("desktop 16:9", 2, 1280, 720, 5);
        static readonly Device Desktop3By2 = new Device("desktop 3:2", 2, 960, 640, 5);
        static readonly Device Desktop4By3 = new Device("desktop 4:3", 2, 1024, 768, 5);
        static readonly Device IPhone = new Device("iPhone 960x640", 8, 960, 640, 4);
        static readonly Device SmallIPhone = new Device("iPhone 480x320", 8, 480, 320, 1);
        static readonly Device TallIPhone = new Device("iPhone 1136x640", 8, 1136, 640, 7);
        static readonly Device Android16By9 = new Device("Android 16:9", 11, 1280, 720, 6);
        static readonly Device WebPlayer = new Device("web player", 3, 1024, 768, 2);

        static void Use(Device device)
        {
            Presentation.UseDevice(device.platform, device.width, device.height);
            Assert.AreEqual(device.type, DeviceInfo.GetDeviceType(), device.name);
        }

        GameObject MakeRendered(string name)
        {
            GameObject made = m_Scene.Adopt(Frames.MakeRendererObject(1, 1, 1, 1, 1));
            made.name = name;
            made.renderer.sharedMaterial = Presentation.MakeMaterial(name + " own");
            return made;
        }

        // Whether an object with the keep list survives its start on the device.
        bool Survives(System.Type component, int[] keep, Device device)
        {
            Use(device);
            GameObject made = m_Scene.Make("kept?");
            Component added = made.AddComponent(component);
            if (added is DeviceAspectVariants)
                ((DeviceAspectVariants)added).keepOnDevices = keep;
            else
                ((DeviceVariants)added).keepOnDevices = keep;
            Frames.Run(2, 0.02);
            return made != null;
        }

        [Test]
        public void TheTwoKeepListsDifferOnTheValueEleven()
        {
            Device[] devices = { IPad, Desktop, IPhone, Android16By9 };
            foreach (Device device in devices)
            {
                bool iPad = device.type == 3;
                Assert.AreEqual(iPad, Survives(typeof(DeviceAspectVariants), new[] { 3 }, device), "[3], " + device.name);
                Assert.AreEqual(iPad, Survives(typeof(DeviceVariants), new[] { 3 }, device), "[3], " + device.name);
                // 11 is no wildcard in the keep list of the per-aspect variants, and one in the other's.
                Assert.IsFalse(Survives(typeof(DeviceAspectVariants), new[] { 11 }, device), "[11], " + device.name);
                Assert.IsTrue(Survives(typeof(DeviceVariants), new[] { 11 }, device), "[11], " + device.name);
                Assert.IsTrue(Survives(typeof(DeviceAspectVariants), new int[0], device), "[], " + device.name);
                Assert.IsTrue(Survives(typeof(DeviceVariants), null, device), "none, " + device.name);
            }
        }

        struct MaterialCase
        {
            public Device device;
            public string expected;
            public MaterialCase(Device device, string expected) { this.device = device; this.expected = expected; }
        }

        [Test]
        public void AspectListsDecideOnlyOnDesktopsAndAndroid()
        {
            Material a = Presentation.MakeMaterial("A"), b = Presentation.MakeMaterial("B");
            MaterialCase[] cases =
            {
                new MaterialCase(Android16By9, "B"), new MaterialCase(Desktop, "B"), new MaterialCase(IPad, "A"),
                new MaterialCase(TallIPhone, "A"),   // 16:9, but an iPhone type
                new MaterialCase(Desktop4By3, "A"),  // no aspect entry for 4:3
            };
            foreach (MaterialCase c in cases)
            {
                Use(c.device);
                GameObject made = MakeRendered("variant");
                DeviceAspectVariants variants = (DeviceAspectVariants)made.AddComponent(typeof(DeviceAspectVariants));
                variants.EnsureLists();
                variants.materialByDevice = new[] { new MaterialByDevice(11, a) };
                variants.materialByAspect = new[] { new MaterialByAspect(169, b) };
                variants.scaleByDevice = new[] { new ScaleByDevice(c.device.type, new Vector3(2, 2, 2)) };
                variants.scaleByAspect = new[] { new ScaleByAspect(169, new Vector3(3, 3, 3)) };
                variants.positionByDevice = new[] { new PositionByDevice(11, new Vector3(1, 0, 0)) };
                variants.positionByAspect = new[] { new PositionByAspect(169, new Vector3(0, 5, 0)) };
                variants.Apply(c.device.type);
                Assert.AreEqual(c.expected, made.renderer.sharedMaterial.name, c.device.name);
                bool byAspect = c.expected == "B";
                Assert.AreEqual(byAspect ? new Vector3(3, 3, 3) : new Vector3(2, 2, 2), made.transform.localScale, c.device.name);
                Assert.AreEqual(byAspect ? new Vector3(0, 5, 0) : new Vector3(1, 0, 0), made.transform.localPosition, c.device.name);
                Object.DestroyImmediate(made);
            }
            // A 960 x 640 iPhone (3:2) ignores an aspect entry for its own aspect.
            Use(IPhone);
            GameObject phone = MakeRendered("phone");
            DeviceAspectVariants onPhone = (DeviceAspectVariants)phone.AddComponent(typeof(DeviceAspectVariants));
            onPhone.materialByDevice = new[] { new MaterialByDevice(11, a) };
            onPhone.materialByAspect = new[] { new MaterialByAspect(32, b) };
            onPhone.Apply(4);
            Assert.AreEqual("A", phone.renderer.sharedMaterial.name);
        }

        [Test]
        public void FontsAndTextsFollowTheDeviceAndARemovedObjectAppliesNothing()
        {
            Use(IPad);
            Font small = Presentation.MakeFont("Small"), large = Presentation.MakeFont("Large");
            Material smallLook = Presentation.MakeMaterial("Small look"), largeLook = Presentation.MakeMaterial("Large look");
            GameObject label = MakeRendered("label");
            TextMesh text = (TextMesh)label.AddComponent(typeof(TextMesh));
            DeviceAspectVariants variants = (DeviceAspectVariants)label.AddComponent(typeof(DeviceAspectVariants));
            variants.fontByDevice = new[] { new FontByDevice(5, small, smallLook), new FontByDevice(3, large, largeLook) };
            variants.textByDevice = new[] { new TextByDevice(11, "anywhere"), new TextByDevice(3, "iPad only") };
            Frames.Run(1, 0.02);   // Start: lists filled, then the iPad's variants
            Assert.AreEqual(large, Presentation.FontOf(text));
            Assert.AreEqual("Large look", label.renderer.sharedMaterial.name);
            Assert.AreEqual("anywhere", text.text, "the first match wins");
            Assert.IsNotNull(variants.scaleByAspect, "absent lists become empty");
            Assert.AreEqual(0, variants.scaleByAspect.Length);

            // Removed on the desktop: the variants it lists are not applied.
            GameObject gone = MakeRendered("gone");
            DeviceAspectVariants removing = (DeviceAspectVariants)gone.AddComponent(typeof(DeviceAspectVariants));
            removing.keepOnDevices = new[] { 3 };
            removing.materialByDevice = new[] { new MaterialByDevice(11, smallLook) };
            removing.EnsureLists();
            removing.Apply(5);
            Assert.AreEqual("gone own", gone.renderer.sharedMaterial.name);
            removing.ApplyVariants(5, false);
            Assert.AreEqual("Small look", gone.renderer.sharedMaterial.name, "without removal the variants apply");
            Frames.Run(1, 0.02);
            Assert.IsTrue(gone == null, "removed at the end of the frame");
        }

        [Test]
        public void DeviceVariantsTakeTheFirstMatchAndShowTheRendererAfter()
        {
            Material a = Presentation.MakeMaterial("A"), b = Presentation.MakeMaterial("B");
            Device[] devices = { IPad, Desktop };
            foreach (Device device in devices)
            {
                Use(device);
                GameObject made = MakeRendered("varied");
                made.renderer.enabled = false;
                TextMesh text = (TextMesh)made.AddComponent(typeof(TextMesh));
                DeviceVariants variants = (DeviceVariants)made.AddComponent(typeof(DeviceVariants));
                variants.materialVariants = new[] { Variant(a, 11), Variant(b, 3) };
                variants.positionVariants = new[] { Position(5, new Vector3(5, 0, 0)), Position(3, new Vector3(3, 0, 0)) };
                variants.textVariants = new[] { Text("desktop", 5), Text("iPad", 3) };
                variants.showRendererAfter = true;
                Frames.Run(1, 0.02);
                Assert.AreEqual("A", made.renderer.sharedMaterial.name, device.name);
                Assert.AreEqual(new Vector3(device.type, 0, 0), made.transform.localPosition, device.name);
                Assert.AreEqual(device.type == 3 ? "iPad" : "desktop", text.text, device.name);
                Assert.IsTrue(made.renderer.enabled, device.name);
                // Not enabled: nothing happens.
                made.renderer.enabled = false;
                variants.materialVariants = new[] { Variant(b, 11) };
                variants.Apply(false);
                Assert.AreEqual("A", made.renderer.sharedMaterial.name, device.name);
                Assert.IsFalse(made.renderer.enabled, device.name);
                Object.DestroyImmediate(made);
            }
        }

        static MaterialVariant Variant(Material material, int type)
        {
            MaterialVariant v = new MaterialVariant();
            v.material = material;
            v.deviceType = type;
            return v;
        }

        static PositionVariant Position(int type, Vector3 at)
        {
            PositionVariant v = new PositionVariant();
            v.deviceType = type;
            v.localPosition = at;
            return v;
        }

        static TextVariant Text(string text, int type)
        {
            TextVariant v = new TextVariant();
            v.text = text;
            v.deviceType = type;
            return v;
        }

        struct BackdropCase
        {
            public Device device;
            public bool alt;
            public string expected;  // the material's name; "own" where it stays
            public float scaleX;
            public BackdropCase(Device device, bool alt, string expected, float scaleX)
            {
                this.device = device; this.alt = alt; this.expected = expected; this.scaleX = scaleX;
            }
        }

        [Test]
        public void TheBackdropFollowsTheScreenShapeAndTheAlternateLook()
        {
            Device android3By2 = new Device("Android 3:2", 11, 960, 640, 6);
            Device android4By3 = new Device("Android 4:3", 11, 1024, 768, 6);
            Device android16By10 = new Device("Android 16:10", 11, 1280, 800, 6);
            Device android5By3 = new Device("Android 5:3", 11, 1200, 720, 6);
            Device android17By10 = new Device("Android 17:10", 11, 1360, 800, 6);
            BackdropCase[] cases =
            {
                new BackdropCase(Desktop3By2, false, "16x9", 1), new BackdropCase(Desktop, false, "16x9", 1),
                new BackdropCase(Desktop, true, "16x9Alt", 1), new BackdropCase(Desktop4By3, false, "default", 1),
                new BackdropCase(Desktop4By3, true, "defaultAlt", 1), new BackdropCase(IPhone, false, "3x2", 1),
                new BackdropCase(SmallIPhone, true, "3x2Alt", 1), new BackdropCase(TallIPhone, false, "16x9", 1),
                new BackdropCase(IPad, false, "4x3", 1), new BackdropCase(IPad, true, "4x3Alt", 1),
                new BackdropCase(WebPlayer, false, "own", 1),
                new BackdropCase(android3By2, false, "3x2", 135), new BackdropCase(Android16By9, false, "16x9", 160.5f),
                new BackdropCase(android4By3, false, "4x3", 120), new BackdropCase(android16By10, false, "own", 145),
                new BackdropCase(android5By3, false, "own", 160), new BackdropCase(android17By10, false, "own", 154),
            };
            string[] names = { "default", "defaultAlt", "4x3", "4x3Alt", "3x2", "3x2Alt", "16x9", "16x9Alt" };
            Material[] looks = new Material[names.Length];
            for (int i = 0; i < names.Length; ++i)
                looks[i] = Presentation.MakeMaterial(names[i]);
            foreach (BackdropCase c in cases)
            {
                string what = c.device.name + (c.alt ? " alternate" : "");
                Use(c.device);
                if (c.alt)
                    PlayerPrefs.SetInt(GameNames.Preferences.AlternateLook, 1);
                else
                    PlayerPrefs.DeleteKey(GameNames.Preferences.AlternateLook);
                GameObject backdrop = MakeRendered("backdrop");
                backdrop.transform.localScale = new Vector3(1, 2, 3);
                AspectMaterial chooser = (AspectMaterial)backdrop.AddComponent(typeof(AspectMaterial));
                chooser.defaultMaterial = looks[0];
                chooser.defaultMaterialAlt = looks[1];
                chooser.material4x3 = looks[2];
                chooser.material4x3Alt = looks[3];
                chooser.material3x2 = looks[4];
                chooser.material3x2Alt = looks[5];
                chooser.material16x9 = looks[6];
                chooser.material16x9Alt = looks[7];
                chooser.Choose();
                Assert.AreEqual(c.expected == "own" ? "backdrop own" : c.expected, backdrop.renderer.sharedMaterial.name, what);
                Assert.AreEqual(new Vector3(c.scaleX, 2, 3), backdrop.transform.localScale, what);
                Object.DestroyImmediate(backdrop);
            }
        }

        [Test]
        public void ABackdropWithoutTheChosenMaterialKeepsItsOwnAndSaysSo()
        {
            Use(Desktop);
            GameObject backdrop = MakeRendered("bare backdrop");
            AspectMaterial chooser = (AspectMaterial)backdrop.AddComponent(typeof(AspectMaterial));
            chooser.defaultMaterial = Presentation.MakeMaterial("default");
            Frames.WatchLog();
            chooser.Choose();   // the 16:9 pair is empty
            Assert.AreEqual("bare backdrop own", backdrop.renderer.sharedMaterial.name);
            Assert.AreEqual(1, Frames.WatchedErrors(), Frames.WatchedMessages());
            StringAssert.Contains("bare backdrop", Frames.WatchedMessages());
        }

        [Test]
        public void RenderQueueOnStartSetsItsOwnOrItsChildrensMaterialsOrOnlyLogs()
        {
            GameObject own = MakeRendered("own queue");
            own.AddComponent(typeof(RenderQueueOnStart));
            GameObject parent = MakeRendered("parent queue");
            GameObject[] children = { MakeRendered("child 1"), MakeRendered("child 2") };
            foreach (GameObject child in children)
                child.transform.parent = parent.transform;
            RenderQueueOnStart forChildren = (RenderQueueOnStart)parent.AddComponent(typeof(RenderQueueOnStart));
            forChildren.queue = 3100;
            forChildren.applyToChildren = true;
            GameObject bare = m_Scene.Make("no renderer here");
            bare.AddComponent(typeof(RenderQueueOnStart));
            Frames.WatchLog();
            Frames.Run(1, 0.02);
            Assert.AreEqual(3000, Presentation.ScriptRenderQueue(own.renderer.sharedMaterial), "the default queue");
            Assert.AreEqual(-1, Presentation.ScriptRenderQueue(parent.renderer.sharedMaterial), "the parent's own stays");
            foreach (GameObject child in children)
                Assert.AreEqual(3100, Presentation.ScriptRenderQueue(child.renderer.sharedMaterial), child.name);
            Assert.AreEqual(0, Frames.WatchedErrors(), Frames.WatchedMessages());
            StringAssert.Contains("no renderer here", Frames.WatchedMessages());
            Assert.AreEqual(1, Frames.WatchedMessages().Split('\n').Length - 1, Frames.WatchedMessages());
        }

        [Test]
        public void ShowToggleSwitchesTheRowsPartsTogether()
        {
            GameObject row = m_Scene.Make("row");
            ShowToggle toggle = (ShowToggle)row.AddComponent(typeof(ShowToggle));
            Assert.IsTrue(toggle.IsShown());
            toggle.SetShown(false);   // no parts yet
            Assert.IsFalse(toggle.IsShown());
            toggle.rendererA = MakeRendered("a").renderer;
            toggle.rendererB = MakeRendered("b").renderer;
            toggle.linkedObject = m_Scene.Make("linked");
            bool[] states = { false, true, false };
            foreach (bool shown in states)
            {
                toggle.SetShown(shown);
                Assert.AreEqual(shown, toggle.IsShown());
                Assert.AreEqual(shown, toggle.rendererA.enabled);
                Assert.AreEqual(shown, toggle.rendererB.enabled);
                Assert.AreEqual(shown, toggle.linkedObject.activeSelf);
            }
        }

        static RenderQueueSetter.QueueGroup Group(int queue, params Material[] materials)
        {
            RenderQueueSetter.QueueGroup group = new RenderQueueSetter.QueueGroup();
            group.queue = queue;
            group.materials = materials;
            return group;
        }

        [Test]
        public void TheQueueSetterAppliesItsGroupsInOrderAndGoes()
        {
            Material m1 = Presentation.MakeMaterial("m1"), m2 = Presentation.MakeMaterial("m2");
            GameObject holder = m_Scene.Make("queues");
            RenderQueueSetter setter = (RenderQueueSetter)holder.AddComponent(typeof(RenderQueueSetter));
            setter.groups = new[] { Group(3000, m1, null), Group(3100, m1), Group(2500, null, m2) };
            GameObject empty = m_Scene.Make("no queues");
            RenderQueueSetter idle = (RenderQueueSetter)empty.AddComponent(typeof(RenderQueueSetter));
            idle.groups = new RenderQueueSetter.QueueGroup[0];
            Frames.Run(2, 0.02);
            Assert.AreEqual(3100, Presentation.ScriptRenderQueue(m1), "the last group holding m1 wins");
            Assert.AreEqual(2500, Presentation.ScriptRenderQueue(m2));
            Assert.IsNull(holder.GetComponent(typeof(RenderQueueSetter)), "the setter removes itself");
            Assert.IsNull(empty.GetComponent(typeof(RenderQueueSetter)), "also with no groups");
            Assert.IsTrue(holder != null && empty != null, "their objects stay");
        }

        [Test]
        public void FindQueueTakesTheFirstGroupWithAMatchingNameAndSortingOrdersByQueue()
        {
            Material back = Presentation.MakeMaterial("Back Panel"), front = Presentation.MakeMaterial("Panel Front");
            RenderQueueSetter setter = (RenderQueueSetter)m_Scene.Make("finder").AddComponent(typeof(RenderQueueSetter));
            setter.groups = new[] { Group(2000, null, null), Group(3000, back), Group(3100, front, back), Group(2900) };
            string[] names = { "Panel", "Front", "", "Back Panel", "panel", "Missing" };
            int[] queues = { 3000, 3100, 3000, 3000, 0, 0 };
            for (int i = 0; i < names.Length; ++i)
                Assert.AreEqual(queues[i], setter.FindQueue(names[i]), "'" + names[i] + "'");

            RenderQueueSetter.QueueGroup low = Group(1), high = Group(2), other = Group(2);
            Assert.AreEqual(-1, RenderQueueSetter.CompareByQueue(low, high));
            Assert.AreEqual(1, RenderQueueSetter.CompareByQueue(high, low));
            Assert.AreEqual(0, RenderQueueSetter.CompareByQueue(high, other));
            setter.SortGroups();
            int[] sorted = { 2000, 2900, 3000, 3100 };
            Assert.AreEqual(sorted.Length, setter.groups.Length);
            for (int i = 0; i < sorted.Length; ++i)
                Assert.AreEqual(sorted[i], setter.groups[i].queue);
            Object.DestroyImmediate(setter);
        }
    }
}
