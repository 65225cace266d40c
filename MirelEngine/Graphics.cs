using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // Immediate drawing on the screen, used by the immediate-mode GUI.
    public sealed class Graphics
    {
        [MethodImpl(MethodImplOptions.InternalCall)] internal static extern void DrawTexture(ref InternalDrawTextureArguments arguments);
    }

    // The arguments of Graphics.DrawTexture, passed by address in this order.
    [StructLayout(LayoutKind.Sequential)]
    internal struct InternalDrawTextureArguments
    {
        public Rect screenRect;
        public Texture texture;
        public Rect sourceRect;
        public int leftBorder;
        public int rightBorder;
        public int topBorder;
        public int bottomBorder;
        public Color32 color;
        public Material mat;
    }
}
