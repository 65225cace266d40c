using System.Runtime.InteropServices;

namespace MirelEngine
{
    // One glyph of a font: its code, where it lies in the font texture, the quad it draws and how
    // far it moves the pen.
    [StructLayout(LayoutKind.Sequential)]
    public struct CharacterInfo
    {
        public int index;
        public Rect uv;
        public Rect vert;
        public float width;
        // 0: the font's own size.
        public int size;
        public FontStyle style;
        // The glyph is stored rotated in the texture.
        public bool flipped;
    }

    public enum FontStyle
    {
        Normal = 0,
        Bold = 1,
        Italic = 2,
        BoldAndItalic = 3
    }
}
