using System.Reflection;
using System.Runtime.CompilerServices;
using MirelEngine;

namespace MirelGameTests
{
    // The test bed's read-backs of what scripts can set but not read, and the objects the
    // presentation tests draw with.
    internal static class Presentation
    {
        // A material of a shader with a main texture and a colour, named `name`.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Material MakeMaterial(string name);
        // The render queue a script gave the material; -1 where none did.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ScriptRenderQueue(Material material);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool MainTextureOffset(Material material, out Vector2 offset);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Font FontOf(TextMesh text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Font MakeFont(string name);

        public static Vector2 Offset(Material material)
        {
            Vector2 offset;
            if (!MainTextureOffset(material, out offset))
                NUnit.Framework.Assert.Fail("the material has no main texture property");
            return offset;
        }

        // A material with a main texture of that size.
        public static Material MakeSheetMaterial(string name, int width, int height)
        {
            Material material = MakeMaterial(name);
            material.mainTexture = new Texture2D(width, height, TextureFormat.ARGB32, false);
            return material;
        }

        // A device of that platform code and screen, as if the game had just started on it.
        public static void UseDevice(int platform, int width, int height)
        {
            const BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Static;
            typeof(DeviceInfo).GetField("s_Computed", flags).SetValue(null, false);
            typeof(DeviceInfo).GetField("s_DeviceType", flags).SetValue(null, 0);
            Frames.SetDevice(platform, "iPad3,4");
            Frames.SetScreen(width, height);
        }

        // The test bed's own screen and device again.
        public static void RestoreDevice() { UseDevice(8, 64, 48); }
    }
}
