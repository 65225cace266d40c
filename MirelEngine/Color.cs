using System.Runtime.InteropServices;

namespace MirelEngine
{
    // A colour of four float channels, nominally 0 to 1; the engine reads r, g, b, a in place.
    [StructLayout(LayoutKind.Sequential)]
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b) : this(r, g, b, 1.0f) {}

        public override string ToString() { return MirelString.Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a); }

        public override int GetHashCode()
        {
            return FloatBits.Of(r) ^ (FloatBits.Of(g) << 2) ^ (FloatBits.Of(b) >> 2) ^ (FloatBits.Of(a) >> 1);
        }

        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color c = (Color)other;
            return r.Equals(c.r) && g.Equals(c.g) && b.Equals(c.b) && a.Equals(c.a);
        }

        public static Color red { get { return new Color(1, 0, 0, 1); } }
        public static Color white { get { return new Color(1, 1, 1, 1); } }
        public static Color black { get { return new Color(0, 0, 0, 1); } }
        public static Color clear { get { return new Color(0, 0, 0, 0); } }
        public static Color yellow { get { return new Color(1, 0.921568632f, 0.0156862754f, 1); } }

        public static implicit operator Vector4(Color c) { return new Vector4(c.r, c.g, c.b, c.a); }
    }
}
