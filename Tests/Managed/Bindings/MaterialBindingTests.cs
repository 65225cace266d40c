using System;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // Textures, materials, renderers and shaders through their bindings.
    [TestFixture]
    public class MaterialBindingTests
    {
        const string kShaderSource =
            "Shader \"Test/Tinted\" { Properties { _Color (\"Main Color\", Color) = (1,1,1,1) _MainTex (\"Base\", 2D) = \"white\" {} } " +
            "SubShader { Tags { \"ForceSupported\" = \"True\" } Pass { SetTexture[_MainTex] { constantColor [_Color] combine texture * constant } } } }";
        static Shader s_Shader;

        static Shader TintedShader()
        {
            if (s_Shader == null)
                s_Shader = Native.MakeShader(kShaderSource);
            return s_Shader;
        }

        [Test]
        public void SetPixelsOfAMipLevelWritesTheWholeLevel()
        {
            var texture = new Texture2D(100, 6);
            var colors = new Color[12];
            for (int i = 0; i < colors.Length; ++i)
                colors[i] = Color.red;
            texture.SetPixels(colors, 3);
            Assert.AreEqual(100, texture.width);
            Assert.AreEqual(6, texture.height);
            // Level 3 of 100 x 6 is 12 x 1: its first and last pixels are opaque red (bytes A, R, G, B).
            Assert.AreEqual(0x0000FFFFu, Native.TexturePixel(texture, 3, 0, 0));
            Assert.AreEqual(0x0000FFFFu, Native.TexturePixel(texture, 3, 11, 0));
            // Mip level 33 counts as level 1 for the size: 50 x 3 needs 150 colours.
            Native.WatchLog();
            texture.SetPixels(new Color[150], 33);
            Native.UnwatchLog();
            Assert.AreEqual("Invalid mip level", Native.WatchedLogMessage(), "the size of level 1, the level 33 itself refused");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public void SetPixelsRefusesBlocksTheArrayOrTheLevelCannotHold()
        {
            var texture = new Texture2D(8, 8);
            var cases = new[]
            {
                new { name = "array too short", colors = new Color[63], mip = 0, message = "Array size must be at least width*height" },
                new { name = "no level 9", colors = new Color[1], mip = 9, message = "Invalid mip level" },
                new { name = "null array", colors = (Color[])null, mip = 0, message = "Array size must be at least width*height" },
            };
            foreach (var c in cases)
            {
                Native.WatchLog();
                texture.SetPixels(c.colors, c.mip);
                Native.UnwatchLog();
                Assert.AreEqual(1, Native.WatchedLogCount(), c.name);
                Assert.AreEqual(c.message, Native.WatchedLogMessage(), c.name);
            }
            Object.DestroyImmediate(texture);
        }

        [Test]
        public void ATextureMadeUnreadableRefusesPixelWritesByName()
        {
            var texture = new Texture2D(4, 4);
            texture.name = "thumbnail";
            texture.SetPixel(1, 1, Color.white);
            texture.Apply(false, true);
            var e = Assert.Throws<MirelException>(() => texture.SetPixel(0, 0, Color.red));
            StringAssert.StartsWith("Texture 'thumbnail' is not readable", e.Message);
            Assert.Throws<MirelException>(() => texture.SetPixels(new Color[16]));
            Assert.Throws<MirelException>(() => texture.Apply());
            Object.DestroyImmediate(texture);
        }

        [Test]
        public void TextureCreationRefusesBadSizesAndLeavesNoObject()
        {
            const int kTexture2DClassID = 28;
            int before = Native.CountObjectsOfClass(kTexture2DClassID);
            var cases = new[] { new[] { 10001, 4 }, new[] { 4, 10001 }, new[] { -1, 4 } };
            foreach (int[] size in cases)
            {
                var e = Assert.Throws<MirelException>(() => new Texture2D(size[0], size[1]), size[0] + "x" + size[1]);
                Assert.AreEqual("Failed to create texture because of invalid parameters.", e.Message);
            }
            Assert.Throws<MirelException>(() => new Texture2D(4, 4, (TextureFormat)99, false));
            Assert.AreEqual(before, Native.CountObjectsOfClass(kTexture2DClassID));
            var texture = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            Assert.AreEqual(1, Native.TextureColorSpace(texture), "script textures hold gamma colours");
            Object.DestroyImmediate(texture);
        }

        [Test]
        public void SizeCallsOnANullTextureRaiseNullReference()
        {
            var texture = new Texture2D(2, 2);
            Object.DestroyImmediate(texture);
            Assert.Throws<NullReferenceException>(() => { int w = texture.width; });
        }

        // The recording device of this host builds no shader passes, so a material here has no
        // texture properties of its shader; colours live in the material's own sheet.
        [Test]
        public void MaterialColoursAreSetAndReadByName()
        {
            Material material = Native.MakeMaterial(TintedShader(), "tinted");
            material.color = new Color(0.25f, 0.5f, 0.75f, 1);
            Assert.AreEqual(new Color(0.25f, 0.5f, 0.75f, 1), material.color);
            Assert.AreEqual(new Color(0.25f, 0.5f, 0.75f, 1), material.GetColor("_Color"));
            material.SetColor("_TintColor", Color.red);
            Assert.AreEqual(Color.red, material.GetColor("_TintColor"));
            Assert.IsTrue(material.HasProperty("_TintColor"));
            Assert.IsFalse(material.HasProperty("_NoSuchProperty"));
            material.SetTexture("_MainTex", null);
            Assert.IsNull(material.mainTexture);
            Object.DestroyImmediate(material);
            Assert.Throws<NullReferenceException>(() => material.color = Color.white);
        }

        [Test]
        public void AScriptQueueSurvivesAShaderChange()
        {
            Material material = Native.MakeMaterial(TintedShader(), "queued");
            material.renderQueue = 3000;
            Assert.AreEqual(unchecked((int)0x80000BB8), Native.RawRenderQueue(material));
            material.shader = TintedShader();
            Assert.AreEqual(3000, Native.RawRenderQueue(material) & 0x7FFFFFFF);
            material.shader = null;
            Object.DestroyImmediate(material);
        }

        [Test]
        public void ShaderFindAcceptsCurrentAndOldBuiltInNames()
        {
            Shader diffuse = Native.MakeShader("Shader \"Diffuse\" { SubShader { Tags { \"ForceSupported\" = \"True\" } Pass { } } }");
            Assert.AreEqual(diffuse, Shader.Find("Diffuse"));
            Assert.AreEqual(diffuse, Shader.Find(" Diffuse"), "the old built-in name");
            Native.WatchLog();
            Assert.IsNull(Shader.Find("No/Such Shader"));
            Native.UnwatchLog();
            Assert.AreEqual(0, Native.WatchedLogCount());
        }

        [Test]
        public void RendererMaterialIsAnInstanceMadeOnce()
        {
            GameObject holder = Native.MakeRendererObject(1);
            Renderer renderer = holder.renderer;
            Assert.IsNotNull(renderer);
            Material shared = Native.MakeMaterial(TintedShader(), "Paint");
            renderer.sharedMaterial = shared;
            Assert.AreEqual(shared, renderer.sharedMaterial);
            Material instance = renderer.material;
            Assert.AreEqual("Paint (Instance)", instance.name);
            Assert.AreEqual(instance, renderer.material, "the same copy the second time");
            Assert.AreEqual("Paint (Instance)", renderer.material.name);
            Assert.AreEqual(instance, renderer.sharedMaterial, "the copy took the slot");
            Object.DestroyImmediate(holder);
            Object.DestroyImmediate(shared);
        }

        [Test]
        public void MaterialSlotWritesFollowTheSlotRules()
        {
            Material a = Native.MakeMaterial(TintedShader(), "a"), b = Native.MakeMaterial(TintedShader(), "b");
            GameObject empty = Native.MakeRendererObject(0);
            Assert.IsNull(empty.renderer.sharedMaterial, "no slots");
            empty.renderer.material = a;
            Assert.AreEqual(1, empty.renderer.materials.Length);

            GameObject three = Native.MakeRendererObject(3);
            three.renderer.materials = new[] { a, b, a };
            three.renderer.sharedMaterial = b;
            Assert.AreEqual(b.GetInstanceID(), Native.MaterialSlotID(three.renderer, 0));
            Assert.AreEqual(b.GetInstanceID(), Native.MaterialSlotID(three.renderer, 1), "only slot 0 changes");
            Assert.AreEqual(a.GetInstanceID(), Native.MaterialSlotID(three.renderer, 2));
            three.renderer.sharedMaterial = null;
            Assert.AreEqual(0, Native.MaterialSlotID(three.renderer, 0));
            Assert.AreEqual(3, three.renderer.materials.Length);
            var e = Assert.Throws<NullReferenceException>(() => three.renderer.materials = null);
            Assert.AreEqual("material array is null", e.Message);
            three.renderer.materials = new Material[0];
            Assert.AreEqual(0, three.renderer.materials.Length);
            foreach (Object o in new Object[] { empty, three, a, b })
                Object.DestroyImmediate(o);
        }

        [Test]
        public void RendererEnabledAndShortcuts()
        {
            GameObject holder = Native.MakeRendererObject(1);
            Renderer renderer = holder.renderer;
            renderer.enabled = false;
            Assert.IsFalse(renderer.enabled);
            renderer.enabled = true;
            Assert.IsTrue(renderer.enabled);
            Assert.AreEqual(renderer, holder.transform.renderer, "the component shortcut");
            Assert.IsNull(holder.camera);
            Assert.IsNull(holder.light);
            Assert.IsNull(holder.transform.camera);
            Assert.IsNull(holder.particleEmitter);
            Assert.IsNull(holder.particleSystem, "no GameObject holds a particle system");
            Object.DestroyImmediate(holder);
        }

        [Test]
        public void ALightsColourIsStoredAndReadBack()
        {
            var holder = new GameObject("lamp", typeof(Light));
            Light light = holder.light;
            Assert.IsNotNull(light);
            Assert.AreEqual(light, holder.transform.light, "the component shortcut");
            light.color = new Color(0.5f, 0.25f, 1, 0.75f);
            Assert.AreEqual(new Color(0.5f, 0.25f, 1, 0.75f), light.color);
            Object.DestroyImmediate(holder);
            Assert.Throws<NullReferenceException>(() => light.color = Color.red);
        }

        [Test]
        public void CreatePrimitiveMakesAShapeWithAFilterAndARenderer()
        {
            GameObject cube = GameObject.CreatePrimitive(PrimitiveType.Cube);
            Assert.IsNotNull(cube);
            Assert.AreEqual("Cube", cube.name);
            Assert.IsNotNull(cube.GetComponent<MeshFilter>());
            Assert.IsNotNull(cube.renderer);
            Object.DestroyImmediate(cube);
            Assert.IsNull(GameObject.CreatePrimitive((PrimitiveType)9));
        }

        [Test]
        public void AnEmittersSettingsReachTheEngineAndSizesStayAtOrAboveZero()
        {
            GameObject holder = Native.MakeEmitterObject("EllipsoidParticleEmitter", false);
            ParticleEmitter emitter = holder.particleEmitter;
            Assert.IsNotNull(emitter, "an ellipsoid emitter is a ParticleEmitter");
            var sizes = new[] { new { set = -3f, stored = 0f }, new { set = 0.5f, stored = 0.5f } };
            foreach (var c in sizes)
            {
                emitter.minSize = c.set;
                emitter.maxSize = c.set;
                Assert.AreEqual(c.stored, Native.EmitterMinSize(emitter), "minSize " + c.set);
                Assert.AreEqual(c.stored, Native.EmitterMaxSize(emitter), "maxSize " + c.set);
            }
            emitter.minEmission = 2;
            emitter.maxEmission = 5;
            Assert.AreEqual(2f, emitter.minEmission);
            Assert.AreEqual(5f, emitter.maxEmission);
            emitter.worldVelocity = new Vector3(1, 2, 3);
            Assert.AreEqual(new Vector3(1, 2, 3), emitter.worldVelocity);
            emitter.emit = false;
            Assert.IsFalse(Native.EmitterEmits(emitter));
            emitter.enabled = false;
            Assert.IsFalse(Native.EmitterEnabled(emitter));
            Object.DestroyImmediate(holder);
            Assert.Throws<NullReferenceException>(() => emitter.emit = true);
            Assert.Throws<NullReferenceException>(() => { float f = new ParticleEmitter().minEmission; });
        }

        [Test]
        public void AScriptsEmitAddsThatManyWithTheEmittersVelocityOnly()
        {
            GameObject holder = Native.MakeEmitterObject("MeshParticleEmitter", true);
            ParticleEmitter emitter = holder.particleEmitter;
            emitter.emit = false;
            emitter.worldVelocity = new Vector3(0, 4, 0);
            holder.transform.position = new Vector3(100, 0, 0); // moved: inherited nothing of it
            emitter.minEmission = emitter.maxEmission = 5;
            emitter.Emit(); // a count drawn between the two rates: 5
            Assert.AreEqual(5, Native.EmitterParticleCount(emitter));
            for (int i = 0; i < 5; ++i)
            {
                Vector3 velocity;
                Native.EmitterParticleVelocity(emitter, i, out velocity);
                Assert.AreEqual(new Vector3(0, 4, 0), velocity);
            }
            // A negative count is refused with one error and emits nothing.
            emitter.minEmission = emitter.maxEmission = -1;
            Native.WatchLog();
            emitter.Emit();
            Native.UnwatchLog();
            Assert.AreEqual(1, Native.WatchedLogCount());
            StringAssert.Contains("negative", Native.WatchedLogMessage());
            Assert.AreEqual(5, Native.EmitterParticleCount(emitter));
            Object.DestroyImmediate(holder);
        }
    }
}
