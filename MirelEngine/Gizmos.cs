using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // Debug lines in the scene. The player draws none: the calls are kept so that scripts that
    // draw their paths and lines run unchanged.
    public sealed class Gizmos
    {
        public static Color color
        {
            set { INTERNAL_set_color(ref value); }
        }

        public static void DrawLine(Vector3 from, Vector3 to)
        {
            INTERNAL_CALL_DrawLine(ref from, ref to);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_set_color(ref Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_DrawLine(ref Vector3 from, ref Vector3 to);
    }
}
