using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MirelEngine
{
    // One GUI event as OnGUI sees it: a view of a native event record that the event owns (made
    // by its constructor, freed when it is finalised). The engine refills one master event for
    // every GUI pass and makes it current; controls read Event.current.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
        internal IntPtr m_Ptr;

        static Event s_Current;
        static Event s_MasterEvent;
        static Dictionary<string, int> s_KeyNames;

        public Event()
        {
            Init();
        }

        public Event(Event other)
        {
            if (other == null)
                throw new ArgumentException("Event to copy from is null.");
            InitCopy(other);
        }

        ~Event()
        {
            Cleanup();
        }

        // The stored type.
        public extern EventType rawType { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The type as the GUI sees it here (presses outside the clip, or with the GUI disabled,
        // read as Ignore); setting stores the type.
        public extern EventType type { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public Vector2 mousePosition
        {
            get { Vector2 value; Internal_GetMousePosition(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMousePosition(this, ref value); }
        }

        public Vector2 delta
        {
            get { Vector2 value; Internal_GetMouseDelta(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMouseDelta(this, ref value); }
        }

        // No ray stands behind GUI events here.
        public Ray mouseRay
        {
            get { return new Ray(Vector3.up, Vector3.up); }
            set { }
        }

        public extern int button { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern EventModifiers modifiers { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float pressure { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int clickCount { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern char character { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // The empty string when the record has none; null stores none.
        public extern string commandName { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // Stored in 16 bits.
        public extern KeyCode keyCode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public bool shift { get { return HasModifier(EventModifiers.Shift); } set { SetModifier(EventModifiers.Shift, value); } }
        public bool modifier2 { get { return HasModifier(EventModifiers.Modifier2); } set { SetModifier(EventModifiers.Modifier2, value); } }
        public bool modifier4 { get { return HasModifier(EventModifiers.Modifier4); } set { SetModifier(EventModifiers.Modifier4, value); } }
        public bool modifier8 { get { return HasModifier(EventModifiers.Modifier8); } set { SetModifier(EventModifiers.Modifier8, value); } }
        public bool modifier32 { get { return HasModifier(EventModifiers.Modifier32); } set { SetModifier(EventModifiers.Modifier32, value); } }
        public bool modifier16 { get { return HasModifier(EventModifiers.Modifier16); } set { SetModifier(EventModifiers.Modifier16, value); } }
        public bool functionKey { get { return HasModifier(EventModifiers.FunctionKey); } }

        public bool isKey
        {
            get { EventType t = type; return t == EventType.KeyDown || t == EventType.KeyUp; }
        }

        public bool isMouse
        {
            get
            {
                EventType t = type;
                return t == EventType.MouseDown || t == EventType.MouseUp || t == EventType.MouseMove || t == EventType.MouseDrag;
            }
        }

        // The event the controls read; setting null makes the master event current again.
        public static Event current
        {
            get { return s_Current; }
            set
            {
                s_Current = value != null ? value : s_MasterEvent;
                Internal_SetNativeEvent(s_Current != null ? s_Current.m_Ptr : IntPtr.Zero);
            }
        }

        // Counts the events the engine has handed to the GUI; the layout caches use it to tell
        // scripts that still take part in GUI passes from destroyed ones.
        internal static int passSerial;

        // Called by the engine by name before every GUI pass.
        static void Internal_MakeMasterEventCurrent()
        {
            unchecked { ++passSerial; }
            if (s_MasterEvent == null)
                s_MasterEvent = new Event();
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }

        // The type as the control of that id sees it (while a control is hot, pointer events
        // outside the clip reach only it).
        [MethodImpl(MethodImplOptions.InternalCall)] public extern EventType GetTypeForControl(int controlID);

        // Marks the event used: the pass ends after the script that used it.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Use();

        // A key-down event from a description: any of the prefixes "#" (shift), "^", "&" and "%",
        // then a key name ("a", "tab", "[enter]", "f5", ...) or a KeyCode member name.
        public static Event KeyboardEvent(string key)
        {
            Event e = new Event();
            e.type = EventType.KeyDown;
            if (string.IsNullOrEmpty(key))
                return e;
            int at = 0;
            EventModifiers modifiers = EventModifiers.None;
            for (; at < key.Length; ++at)
            {
                char c = key[at];
                if (c == '#') modifiers |= EventModifiers.Shift;
                else if (c == '^') modifiers |= EventModifiers.Modifier2;
                else if (c == '&') modifiers |= EventModifiers.Modifier4;
                else if (c == '%') modifiers |= EventModifiers.Modifier8;
                else break;
            }
            e.modifiers = modifiers;
            string name = key.Substring(at).ToLowerInvariant();
            int row;
            if (KeyNames().TryGetValue(name, out row))
            {
                ApplyKeyRow(e, row);
                return e;
            }
            if (name.Length == 1)
            {
                e.character = name[0];
                e.keyCode = (KeyCode)name[0];
                if (modifiers != EventModifiers.None)
                    e.character = '\0';
                return e;
            }
            try
            {
                e.keyCode = (KeyCode)Enum.Parse(typeof(KeyCode), name, true);
            }
            catch (ArgumentException)
            {
                Debug.LogError("Unable to find key name that matches '" + name + "' in the key description '" + key + "'");
            }
            return e;
        }

        static Dictionary<string, int> KeyNames()
        {
            if (s_KeyNames != null)
                return s_KeyNames;
            string[] names =
            {
                "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
                "[.]", "[/]", "[-]", "[+]", "[=]", "[equals]", "[enter]",
                "up", "down", "left", "right", "insert", "home", "end",
                "pgdown", "page up", "pgup", "page down",
                "backspace", "delete", "tab",
                "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15",
                "escape", "return", "space",
            };
            var table = new Dictionary<string, int>(names.Length);
            for (int i = 0; i < names.Length; ++i)
                table[names[i]] = i;
            s_KeyNames = table;
            return table;
        }

        static void ApplyKeyRow(Event e, int row)
        {
            if (row <= 9)
            {
                e.character = (char)('0' + row);
                e.keyCode = (KeyCode)(256 + row);
                return;
            }
            switch (row)
            {
                case 10: e.character = '.'; e.keyCode = (KeyCode)266; return;
                case 11: e.character = '/'; e.keyCode = (KeyCode)267; return;
                case 12: e.character = '-'; e.keyCode = (KeyCode)269; return;
                case 13: e.character = '+'; e.keyCode = (KeyCode)270; return;
                case 14:
                case 15: e.character = '='; e.keyCode = (KeyCode)272; return;
                case 16: e.character = '\n'; e.keyCode = (KeyCode)271; return;
                case 30: e.keyCode = KeyCode.Tab; return;
                case 46: e.keyCode = KeyCode.Escape; return;
                case 47: e.character = '\n'; e.keyCode = KeyCode.Return; return;
                case 48:
                    e.keyCode = KeyCode.Space;
                    e.character = ' ';
                    e.modifiers &= ~EventModifiers.FunctionKey;
                    return;
            }
            int[] functionCodes = { 273, 274, 276, 275, 277, 278, 279, 281, 280, 280, 281, 8, 127 }; // rows 17-29
            if (row >= 17 && row <= 29)
                e.keyCode = (KeyCode)functionCodes[row - 17];
            else // rows 31-45: F1 to F15
                e.keyCode = (KeyCode)(282 + row - 31);
            e.modifiers |= EventModifiers.FunctionKey;
        }

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKey)
                hash = (ushort)keyCode;
            if (isMouse)
                hash = mousePosition.GetHashCode();
            return (hash * 37) | (int)modifiers;
        }

        public override bool Equals(object other)
        {
            if (other == null)
                return false;
            if (ReferenceEquals(this, other))
                return true;
            if (other.GetType() != GetType())
                return false;
            Event e = (Event)other;
            if (type != e.type || modifiers != e.modifiers)
                return false;
            if (isKey)
                return keyCode == e.keyCode && modifiers == e.modifiers;
            if (isMouse)
                return mousePosition == e.mousePosition;
            return false;
        }

        public override string ToString()
        {
            if (isKey)
            {
                if (character == '\0')
                    return string.Format("Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}", type, modifiers, keyCode);
                return string.Format("Event:{0}   Character:{1}   Modifiers:{2}   KeyCode:{3}", type, (int)character, modifiers, keyCode);
            }
            if (isMouse)
                return string.Format("Event: {0}   Position: {1} Modifiers: {2}", type, mousePosition, modifiers);
            if (type == EventType.ExecuteCommand || type == EventType.ValidateCommand)
                return string.Format("Event: {0}  \"{1}\"", type, commandName);
            return type.ToString();
        }

        bool HasModifier(EventModifiers flag)
        {
            return (modifiers & flag) != 0;
        }

        void SetModifier(EventModifiers flag, bool on)
        {
            modifiers = on ? (modifiers | flag) : (modifiers & ~flag);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Init();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Cleanup();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitCopy(Event other);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void InitPtr(IntPtr ptr);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetMousePosition(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetMousePosition(Event self, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_GetMouseDelta(out Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_SetMouseDelta(Event self, ref Vector2 value);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void Internal_SetNativeEvent(IntPtr ptr);
    }
}
