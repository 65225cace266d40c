using System;
using System.Runtime.CompilerServices;

namespace MirelEngine
{
    // How DrawTexture fits a texture into its rect; any other value draws nothing.
    public enum ScaleMode
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2,
    }

    // The single controls: labels, boxes, buttons, repeat buttons, toggles, text fields, text
    // areas, password fields and textures. An overload without a style takes the current skin's
    // style of its kind; one that takes a string or a texture fills a shared content, which the
    // next call reuses.
    public static partial class GUI
    {
        static GUISkin s_Skin;
        // The text field that last received a press: it owns the on-screen keyboard.
        internal static int s_HotTextField = -1;

        // Control-id hints, one per family of controls that takes its ids here.
        internal static readonly int s_BoxHash = "Box".GetHashCode();
        internal static readonly int s_RepeatButtonHash = "repeatButton".GetHashCode();
        internal static readonly int s_ToggleHash = "Toggle".GetHashCode();
        internal static readonly int s_ButtonGridHash = "ButtonGrid".GetHashCode();
        internal static readonly int s_SliderHash = "Slider".GetHashCode();
        internal static readonly int s_BeginGroupHash = "BeginGroup".GetHashCode();
        internal static readonly int s_ScrollviewHash = "scrollView".GetHashCode();

        // What a password field draws instead of its text.
        static readonly GUIContent s_Masked = new GUIContent();

        // The skin every default style comes from; null (or a destroyed skin) selects the
        // built-in one.
        public static GUISkin skin
        {
            get
            {
                GUIUtility.CheckOnGUI();
                return s_Skin;
            }
            set
            {
                GUIUtility.CheckOnGUI();
                DoSetSkin(value);
            }
        }

        internal static void DoSetSkin(GUISkin newSkin)
        {
            // Every pass starts here with null: a null reference needs no asking whether a skin
            // object is alive.
            if (ReferenceEquals(newSkin, null) || !newSkin)
                newSkin = GUIUtility.GetDefaultSkin();
            s_Skin = newSkin;
            if (!ReferenceEquals(newSkin, null) && newSkin)
                newSkin.MakeCurrent();
        }

        // Always true on this platform.
        public static extern bool usePageScrollbars { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // ---- labels ----

        public static void Label(Rect position, string text) { Label(position, GUIContent.Temp(text), skin.label); }
        public static void Label(Rect position, Texture image) { Label(position, GUIContent.Temp(image), skin.label); }
        public static void Label(Rect position, GUIContent content) { Label(position, content, skin.label); }
        public static void Label(Rect position, string text, GUIStyle style) { Label(position, GUIContent.Temp(text), style); }
        public static void Label(Rect position, Texture image, GUIStyle style) { Label(position, GUIContent.Temp(image), style); }
        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            DoLabel(position, content, style.m_Ptr);
        }

        // ---- boxes ----

        public static void Box(Rect position, string text) { Box(position, GUIContent.Temp(text), skin.box); }
        public static void Box(Rect position, Texture image) { Box(position, GUIContent.Temp(image), skin.box); }
        public static void Box(Rect position, GUIContent content) { Box(position, content, skin.box); }
        public static void Box(Rect position, string text, GUIStyle style) { Box(position, GUIContent.Temp(text), style); }
        public static void Box(Rect position, Texture image, GUIStyle style) { Box(position, GUIContent.Temp(image), style); }
        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(s_BoxHash, FocusType.Passive);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        // ---- buttons ----

        public static bool Button(Rect position, string text) { return Button(position, GUIContent.Temp(text), skin.button); }
        public static bool Button(Rect position, Texture image) { return Button(position, GUIContent.Temp(image), skin.button); }
        public static bool Button(Rect position, GUIContent content) { return Button(position, content, skin.button); }
        public static bool Button(Rect position, string text, GUIStyle style) { return Button(position, GUIContent.Temp(text), style); }
        public static bool Button(Rect position, Texture image, GUIStyle style) { return Button(position, GUIContent.Temp(image), style); }
        // True on the event that completes a click.
        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return DoButton(position, content, style.m_Ptr);
        }

        // ---- repeat buttons ----

        public static bool RepeatButton(Rect position, string text) { return DoRepeatButton(position, GUIContent.Temp(text), skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, Texture image) { return DoRepeatButton(position, GUIContent.Temp(image), skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, GUIContent content) { return DoRepeatButton(position, content, skin.button, FocusType.Native); }
        public static bool RepeatButton(Rect position, string text, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(text), style, FocusType.Native); }
        public static bool RepeatButton(Rect position, Texture image, GUIStyle style) { return DoRepeatButton(position, GUIContent.Temp(image), style, FocusType.Native); }
        public static bool RepeatButton(Rect position, GUIContent content, GUIStyle style) { return DoRepeatButton(position, content, style, FocusType.Native); }

        // True on every repaint while the button is held with the pointer inside, and on the
        // release inside.
        internal static bool DoRepeatButton(Rect position, GUIContent content, GUIStyle style, FocusType focusType)
        {
            GUIUtility.CheckOnGUI();
            int id = GUIUtility.GetControlID(s_RepeatButtonHash, focusType, position);
            Event current = Event.current;
            switch (current.GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    if (position.Contains(current.mousePosition))
                    {
                        GUIUtility.hotControl = id;
                        current.Use();
                    }
                    return false;
                case EventType.MouseUp:
                    if (GUIUtility.hotControl != id)
                        return false;
                    GUIUtility.hotControl = 0;
                    current.Use();
                    return position.Contains(current.mousePosition);
                case EventType.Repaint:
                    style.Draw(position, content, id);
                    return id == GUIUtility.hotControl && position.Contains(current.mousePosition);
                default:
                    return false;
            }
        }

        // ---- toggles ----

        public static bool Toggle(Rect position, bool value, string text) { return Toggle(position, value, GUIContent.Temp(text), skin.toggle); }
        public static bool Toggle(Rect position, bool value, Texture image) { return Toggle(position, value, GUIContent.Temp(image), skin.toggle); }
        public static bool Toggle(Rect position, bool value, GUIContent content) { return Toggle(position, value, content, skin.toggle); }
        public static bool Toggle(Rect position, bool value, string text, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(text), style); }
        public static bool Toggle(Rect position, bool value, Texture image, GUIStyle style) { return Toggle(position, value, GUIContent.Temp(image), style); }
        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(s_ToggleHash, FocusType.Native, position);
            return DoToggle(position, id, value, content, style.m_Ptr);
        }

        // ---- text fields, text areas and password fields ----

        public static string TextField(Rect position, string text)
        {
            return TextFieldCore(position, text, false, -1, skin.textField);
        }

        public static string TextField(Rect position, string text, int maxLength)
        {
            return TextFieldCore(position, text, false, maxLength, skin.textField);
        }

        public static string TextField(Rect position, string text, GUIStyle style)
        {
            return TextFieldCore(position, text, false, -1, style);
        }

        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return TextFieldCore(position, text, false, maxLength, style);
        }

        public static string TextField(Rect position, GUIContent content, int maxLength, GUIStyle style)
        {
            GUIContent t = GUIContent.Temp(content.text, content.image);
            DoTextField(position, GUIUtility.GetControlID(FocusType.Keyboard, position), t, false, maxLength, style);
            return t.text;
        }

        public static string TextArea(Rect position, string text)
        {
            return TextFieldCore(position, text, true, -1, skin.textArea);
        }

        public static string TextArea(Rect position, string text, int maxLength)
        {
            return TextFieldCore(position, text, true, maxLength, skin.textArea);
        }

        public static string TextArea(Rect position, string text, GUIStyle style)
        {
            return TextFieldCore(position, text, true, -1, style);
        }

        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            return TextFieldCore(position, text, true, maxLength, style);
        }

        static string TextFieldCore(Rect position, string text, bool multiline, int maxLength, GUIStyle style)
        {
            GUIContent t = GUIContent.Temp(text);
            DoTextField(position, GUIUtility.GetControlID(FocusType.Keyboard, position), t, multiline, maxLength, style);
            return t.text;
        }

        public static string PasswordField(Rect position, string password, char maskChar)
        {
            return PasswordField(position, password, maskChar, -1, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
        {
            return PasswordField(position, password, maskChar, maxLength, skin.textField);
        }

        public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
        {
            return PasswordField(position, password, maskChar, -1, style);
        }

        // Shows the mask on Repaint and MouseDown (the password on the other events, for the field's
        // editor); returns the password unless the keyboard's edit set changed, and keeps changed set
        // if it was.
        public static string PasswordField(Rect position, string password, char maskChar, int maxLength, GUIStyle style)
        {
            if (password == null)
                password = "";
            Event current = Event.current;
            bool masked = current != null && (current.type == EventType.Repaint || current.type == EventType.MouseDown);
            GUIContent t = GUIContent.Temp(masked ? "".PadRight(password.Length, maskChar) : password);
            bool saved = changed;
            changed = false;
            int id = GUIUtility.GetControlID(FocusType.Keyboard);
            DoTextField(position, id, t, false, maxLength, style, password, maskChar);
            string result = changed ? t.text : password;
            changed = changed || saved;
            return result;
        }

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength, GUIStyle style)
        {
            DoTextField(position, id, content, multiline, maxLength, style, null, '*');
        }

        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                         GUIStyle style, string secureText)
        {
            DoTextField(position, id, content, multiline, maxLength, style, secureText, '*');
        }

        // Text comes only from the on-screen keyboard: a press inside opens it for this field, and
        // every repaint copies its text into the content until the user finishes, which sets
        // changed. A secure field draws its mask, never its text, and its editor drops the text
        // whenever the field is not being edited.
        internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                         GUIStyle style, string secureText, char maskChar)
        {
            content.text = Cut(content.text ?? "", maxLength);
            GUIUtility.CheckOnGUI();
            TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
            editor.content.text = content.text;
            editor.SaveBackup();
            editor.position = position;
            editor.style = style;
            editor.multiline = multiline;
            editor.controlId = id;
            editor.isPasswordField = secureText != null;
            editor.ClampIndices();
            if (editor.isPasswordField && !editor.hasFocus)
                editor.DropText();

            Event current = Event.current;
            switch (current.type)
            {
                case EventType.MouseDown:
                    if (!position.Contains(current.mousePosition))
                        break;
                    GUIUtility.hotControl = id;
                    if (s_HotTextField != -1 && s_HotTextField != id)
                    {
                        TextEditor previous = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), s_HotTextField);
                        previous.onScreenKeyboard = null;
                    }
                    s_HotTextField = id;
                    if (GUIUtility.keyboardControl != id)
                        GUIUtility.keyboardControl = id;
                    editor.onScreenKeyboard = TouchScreenKeyboard.Open(secureText ?? content.text, TouchScreenKeyboardType.Default,
                                                                       true, multiline, secureText != null);
                    current.Use();
                    break;
                case EventType.Repaint:
                    if (editor.onScreenKeyboard != null)
                    {
                        content.text = Cut(editor.onScreenKeyboard.text ?? "", maxLength);
                        if (editor.onScreenKeyboard.done)
                        {
                            editor.onScreenKeyboard = null;
                            changed = true;
                        }
                    }
                    if (secureText != null)
                    {
                        s_Masked.text = "".PadRight(content.text.Length, maskChar);
                        s_Masked.image = content.image;
                        style.Draw(position, s_Masked, id, false);
                        s_Masked.text = "";
                    }
                    else
                        style.Draw(position, content, id, false);
                    break;
            }
        }

        static string Cut(string text, int maxLength)
        {
            return maxLength >= 0 && text.Length > maxLength ? text.Substring(0, maxLength) : text;
        }

        // ---- textures ----

        public static void DrawTexture(Rect position, Texture image)
        {
            DrawTexture(position, image, ScaleMode.StretchToFill, true, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode)
        {
            DrawTexture(position, image, scaleMode, true, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0);
        }

        // Draws nothing outside Repaint, for a null texture (after a warning) and for an unknown
        // scale mode.
        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            if (image == null)
            {
                Debug.LogWarning("GUI.DrawTexture: the texture is null; nothing is drawn");
                return;
            }
            if (imageAspect == 0)
                imageAspect = (float)image.width / (float)image.height;
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            if (!FitTexture(position, scaleMode, imageAspect, ref arguments))
                return;
            arguments.texture = image;
            arguments.color = color;
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            Graphics.DrawTexture(ref arguments);
        }

        // The destination and the source part of a texture of aspect imageAspect drawn into
        // position; false for an unknown scale mode.
        internal static bool FitTexture(Rect position, ScaleMode scaleMode, float imageAspect, ref InternalDrawTextureArguments arguments)
        {
            float destinationAspect = position.width / position.height;
            arguments.leftBorder = arguments.rightBorder = arguments.topBorder = arguments.bottomBorder = 0;
            switch (scaleMode)
            {
                case ScaleMode.StretchToFill:
                    arguments.screenRect = position;
                    arguments.sourceRect = new Rect(0, 0, 1, 1);
                    return true;
                case ScaleMode.ScaleAndCrop:
                    arguments.screenRect = position;
                    if (imageAspect < destinationAspect)
                    {
                        float s = imageAspect / destinationAspect;
                        arguments.sourceRect = new Rect(0, (1 - s) * 0.5f, 1, s);
                    }
                    else
                    {
                        float s = destinationAspect / imageAspect;
                        arguments.sourceRect = new Rect(0.5f - s * 0.5f, 0, s, 1);
                    }
                    return true;
                case ScaleMode.ScaleToFit:
                    if (imageAspect < destinationAspect)
                    {
                        float s = imageAspect / destinationAspect;
                        arguments.screenRect = new Rect(position.x + position.width * (1 - s) * 0.5f, position.y, s * position.width, position.height);
                    }
                    else
                    {
                        float s = destinationAspect / imageAspect;
                        arguments.screenRect = new Rect(position.x, position.y + position.height * (1 - s) * 0.5f, position.width, s * position.height);
                    }
                    arguments.sourceRect = new Rect(0, 0, 1, 1);
                    return true;
                default:
                    return false;
            }
        }

        // Only on Repaint; texCoords is the part of the texture in normalised coordinates.
        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords)
        {
            DrawTextureWithTexCoords(position, image, texCoords, true);
        }

        public static void DrawTextureWithTexCoords(Rect position, Texture image, Rect texCoords, bool alphaBlend)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            InternalDrawTextureArguments arguments = new InternalDrawTextureArguments();
            arguments.texture = image;
            arguments.mat = alphaBlend ? blendMaterial : blitMaterial;
            arguments.screenRect = position;
            arguments.sourceRect = texCoords;
            arguments.color = color;
            Graphics.DrawTexture(ref arguments);
        }
    }
}
