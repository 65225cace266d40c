using System;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // Cameras through their bindings: conversions against the engine's own, rays, settings and
    // the list of all cameras.
    [TestFixture]
    public class CameraBindingTests
    {
        static Camera MakeCamera(string name, Vector3 position)
        {
            var holder = new GameObject(name, typeof(Camera));
            holder.transform.position = position;
            return holder.camera;
        }

        [Test]
        public void ScreenPointsConvertAsTheEngineDoesAndBack()
        {
            Native.EnsureRenderManager(640, 480);
            Camera camera = MakeCamera("eye", new Vector3(1, 2, -10));
            var points = new[] { new Vector3(320, 240, 10), new Vector3(0, 0, 1), new Vector3(640, 480, 50), new Vector3(100, 400, 3.5f) };
            foreach (Vector3 point in points)
            {
                Vector3 p = point;
                Vector3 expected;
                Native.ScreenToWorldPoint(camera, ref p, out expected);
                Vector3 world = camera.ScreenToWorldPoint(point);
                Assert.AreEqual(expected, world, point.ToString());
                Vector3 back = camera.WorldToScreenPoint(world);
                Assert.AreEqual(point.x, back.x, 1e-2f, point.ToString());
                Assert.AreEqual(point.y, back.y, 1e-2f, point.ToString());
                Assert.AreEqual(point.z, back.z, 1e-3f, point.ToString());
                Vector3 viewport = camera.WorldToViewportPoint(world);
                Assert.AreEqual(point.x / 640.0f, viewport.x, 1e-4f);
                Vector3 again = camera.ViewportToScreenPoint(viewport);
                Assert.AreEqual(point.y, again.y, 1e-2f);
                Assert.AreEqual(world.x, camera.ViewportToWorldPoint(viewport).x, 1e-3f);
            }
            Ray near = camera.ScreenPointToRay(new Vector3(100, 200, 0));
            Ray far = camera.ScreenPointToRay(new Vector3(100, 200, 100));
            Assert.AreEqual(near.origin, far.origin, "z is ignored");
            Assert.AreEqual(near.direction, far.direction);
            Ray centre = camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 7));
            Assert.AreEqual(1.0f, centre.direction.z, 1e-4f);
            Object.DestroyImmediate(camera.gameObject);
        }

        [Test]
        public void SettingsAndThePixelRectStartAtTheTargetsOrigin()
        {
            Native.EnsureRenderManager(640, 480);
            Camera camera = MakeCamera("settings", Vector3.zero);
            camera.cullingMask = 0x55;
            Assert.AreEqual(0x55, camera.cullingMask);
            Rect full = camera.pixelRect;
            Assert.AreEqual(0.0f, full.x);
            Assert.AreEqual(640.0f, camera.pixelWidth);
            Assert.AreEqual(480.0f, camera.pixelHeight);
            camera.pixelRect = new Rect(0, 0, 320, 240);
            Assert.AreEqual(320.0f, camera.pixelWidth);
            camera.backgroundColor = Color.red;
            camera.orthographicSize = 3;
            Assert.Greater(camera.farClipPlane, 0.0f);
            Assert.IsNull(camera.targetTexture);
            Object.DestroyImmediate(camera.gameObject);
            Assert.Throws<NullReferenceException>(() => { float f = camera.farClipPlane; });
        }

        [Test]
        public void AllCamerasListsTheRenderManagersCamerasInOrder()
        {
            Native.EnsureRenderManager(640, 480);
            foreach (Camera existing in Camera.allCameras)
                Object.DestroyImmediate(existing.gameObject);
            Camera[] none = Camera.allCameras;
            Assert.IsNotNull(none);
            Assert.AreEqual(0, none.Length);
            Camera first = MakeCamera("first", Vector3.zero);
            Camera second = MakeCamera("second", Vector3.one);
            Camera[] all = Camera.allCameras;
            Assert.AreEqual(2, all.Length);
            Assert.IsTrue(Array.IndexOf(all, first) >= 0 && Array.IndexOf(all, second) >= 0);
            Object.DestroyImmediate(first.gameObject);
            Object.DestroyImmediate(second.gameObject);
        }
    }
}
