namespace MirelEngine
{
    // One sizing request that a script attaches to an automatically laid out control or group:
    // a kind and a boxed number, a float for the sizes and an int for the stretch weights and the
    // spacing. Made by GUILayout.Width and Height (or by callers that build their own), never
    // changed afterwards.
    public sealed class GUILayoutOption
    {
        internal enum Type
        {
            FixedWidth = 0,
            FixedHeight = 1,
            MinWidth = 2,
            MaxWidth = 3,
            MinHeight = 4,
            MaxHeight = 5,
            StretchWidth = 6,
            StretchHeight = 7,
            // 8 to 12 are accepted and change nothing.
            Spacing = 13,
        }

        internal Type type;
        // A boxed float for kinds 0-5, a boxed int for 6, 7 and 13; a mismatch is the caller's
        // fault and surfaces as an invalid-cast error where the option is applied.
        internal object value;

        internal GUILayoutOption(Type type, object value)
        {
            this.type = type;
            this.value = value;
        }
    }
}
