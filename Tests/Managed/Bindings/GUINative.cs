using System.Runtime.CompilerServices;

namespace MirelTests
{
    // The host's GUI helpers: a stand-in script's pass around the test's own code, and the GUI
    // manager's passes over the scripts of the scene.
    internal static partial class Native
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIBeginPass(int type, float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIEndPass();
        // The stand-in script's state made anew: no control ids remembered from earlier passes.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUINewPassState();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GUISendEvent(int type, float x, float y, int button, int character, int modifiers);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIRepaint();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GUIKeyboardControl();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GUIClipDepth();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GUIClipVisibleWidth();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GUIClipVisibleHeight();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUISetEventDelta(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool GUIMouseUsed();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void EndAuthorizationRequest();
        // The shell's on-screen keyboard.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardType(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardBackspace();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardFinish();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardCancel();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void KeyboardReset();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void SetDeviceModel(string model);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string KeyboardView();
        // Style settings without a script setter.
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIStyleSetFixedSize(MirelEngine.GUIStyle style, float width, float height);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIPrepareSkinScript();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int GUIWindowReferencesHeld();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIStyleSetNormalBackground(MirelEngine.GUIStyle style, int textureInstanceID);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void GUIStyleSetImagePosition(MirelEngine.GUIStyle style, int position);
    }
}
