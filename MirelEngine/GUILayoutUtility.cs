using System;
using System.Collections.Generic;
using MirelEngineInternal;

namespace MirelEngine
{
    // The automatic layout's two passes. On the Layout event a script's OnGUI records one entry
    // per control and one group per group into its layout cache; GUIUtility.EndGUI then measures
    // and places them (LayoutRoot); every later event of the frame repeats the same calls, and
    // each call takes the next record of its group and gets the rect placed for it. One cache per
    // script (by instance ID) and one per GUI window (by window id); the front end works on
    // `current`, into which SelectLayoutCache copies the selected cache's references.
    internal static partial class GUILayoutUtility
    {
        internal sealed class LayoutCache
        {
            // Where new records go: the root between passes, the innermost open group in OnGUI.
            internal GUILayoutGroup topGroup = new GUILayoutGroup();
            // The open groups; the bottom one is the root.
            internal GenericStack groupStack = new GenericStack();
            // The free groups of GUILayout.BeginArea, each laid out at its own rect.
            internal GUILayoutGroup areas = new GUILayoutGroup();
            // The GUI event (Event.passSerial) at which a script's cache was last selected: a
            // script's cache matters only from its Layout pass to the end of that event.
            internal int lastSelected;

            internal LayoutCache()
            {
                groupStack.Push(topGroup);
            }
        }

        static readonly Dictionary<int, LayoutCache> s_ScriptCaches = new Dictionary<int, LayoutCache>();
        static readonly Dictionary<int, LayoutCache> s_WindowCaches = new Dictionary<int, LayoutCache>();
        internal static LayoutCache current = new LayoutCache();
        // What rect requests get on the Layout and Used events, before anything is placed.
        internal static readonly Rect placeholderRect = new Rect(0, 0, 1, 1);
        // The shared space style, null until first read; an entry with this very style is a space.
        internal static GUIStyle s_SpaceStyle;

        // Script caches whose script took no GUI pass for this many events are dropped: instance
        // IDs are never reused, so a destroyed script's cache would otherwise stay for good. A
        // cache is read only between its script's Layout pass and the end of the same event (the
        // engine gives every layout script a Layout pass before each event) and is rebuilt on
        // every Layout pass, so a dropped cache that is needed again is simply made anew; the
        // margin keeps caches of scripts that sit out a few events, such as a disabled menu.
        const int kIdleEventsBeforeDrop = 8;
        static int s_LastSweep;
        static readonly List<int> s_Dropped = new List<int>();

        internal static GUIStyle SpaceStyle
        {
            get
            {
                if (s_SpaceStyle == null)
                    s_SpaceStyle = new GUIStyle();
                s_SpaceStyle.stretchWidth = false;
                return s_SpaceStyle;
            }
        }

        internal static int scriptCacheCount { get { return s_ScriptCaches.Count; } }

        internal static LayoutCache SelectLayoutCache(int instanceID, bool isWindow)
        {
            LayoutCache cache;
            if (isWindow)
            {
                if (!s_WindowCaches.TryGetValue(instanceID, out cache))
                {
                    cache = new LayoutCache();
                    s_WindowCaches[instanceID] = cache;
                }
            }
            else
            {
                int now = Event.passSerial;
                if (now != s_LastSweep)
                    DropIdleScriptCaches(now);
                if (!s_ScriptCaches.TryGetValue(instanceID, out cache))
                {
                    cache = new LayoutCache();
                    s_ScriptCaches[instanceID] = cache;
                }
                cache.lastSelected = now;
            }
            current.topGroup = cache.topGroup;
            current.groupStack = cache.groupStack;
            current.areas = cache.areas;
            return cache;
        }

        static void DropIdleScriptCaches(int now)
        {
            s_LastSweep = now;
            foreach (KeyValuePair<int, LayoutCache> pair in s_ScriptCaches)
                if (now - pair.Value.lastSelected >= kIdleEventsBeforeDrop)
                    s_Dropped.Add(pair.Key);
            foreach (int id in s_Dropped)
                s_ScriptCaches.Remove(id);
            s_Dropped.Clear();
        }

        internal static void BeginLayout(int instanceID)
        {
            LayoutCache cache = SelectLayoutCache(instanceID, false);
            if (Event.current.type == EventType.Layout)
                StartRecording(cache);
            else
                TakeReferences(cache);
        }

        internal static void BeginWindowLayout(int windowId, GUIStyle style, GUILayoutOption[] options)
        {
            LayoutCache cache = SelectLayoutCache(windowId, true);
            if (Event.current.type == EventType.Layout)
            {
                StartRecording(cache);
                GUILayoutGroup root = cache.topGroup;
                root.style = style;
                root.windowId = windowId;
                if (options != null)
                    root.ApplyLayoutOptions(options);
            }
            else
                TakeReferences(cache);
        }

        // A fresh root and a fresh area holder, in the cache and in current alike.
        static void StartRecording(LayoutCache cache)
        {
            // Nothing outside the cache holds its groups, so the old ones serve as new ones; a
            // group of a derived kind is never a root, but is replaced rather than reset if it were.
            GUILayoutGroup root = FreshGroup(cache.topGroup);
            cache.topGroup = current.topGroup = root;
            cache.groupStack.Clear();
            cache.groupStack.Push(root);
            current.groupStack = cache.groupStack;
            cache.areas = current.areas = FreshGroup(cache.areas);
        }

        static GUILayoutGroup FreshGroup(GUILayoutGroup old)
        {
            if (old == null || old.GetType() != typeof(GUILayoutGroup))
                return new GUILayoutGroup();
            old.ResetAsNew();
            return old;
        }

        static void TakeReferences(LayoutCache cache)
        {
            current.topGroup = cache.topGroup;
            current.groupStack = cache.groupStack;
            current.areas = cache.areas;
        }

        // A script's root is placed at the top left and gets at most the screen; a window's root
        // is placed at its own rect.
        internal static void LayoutRoot()
        {
            GUILayoutGroup root = current.topGroup;
            if (root.windowId == -1)
                LayoutScreenRoot(root, true);
            else
                LayoutSingleGroup(root);
            LayoutFreeGroups(current.areas);
        }

        // As LayoutRoot for a script's root, but with the whole screen whatever the root's maximum.
        internal static void LayoutFullScreen()
        {
            GUILayoutGroup root = current.topGroup;
            if (root.windowId == -1)
                LayoutScreenRoot(root, false);
            else
                LayoutSingleGroup(root);
            LayoutFreeGroups(current.areas);
        }

        // At the top left, with the screen's size or, clamped, no more than the root's measured
        // maximum (a root narrower than the screen does not stretch beyond its content).
        static void LayoutScreenRoot(GUILayoutGroup root, bool clampToRoot)
        {
            root.MeasureWidth();
            root.PlaceHorizontally(0, clampToRoot ? Math.Min(Screen.width, root.maxWidth) : Screen.width);
            root.MeasureHeight();
            root.PlaceVertically(0, clampToRoot ? Math.Min(Screen.height, root.maxHeight) : Screen.height);
        }

        internal static void LayoutFreeGroups(GUILayoutGroup holder)
        {
            foreach (GUILayoutEntry item in holder.items)
                LayoutSingleGroup((GUILayoutGroup)item);
            holder.ResetCursor();
        }

        // A free group (an area, or a window's root) is placed at its own rect's corner, with the
        // size it measured clamped to what its options and its area set before measuring.
        internal static void LayoutSingleGroup(GUILayoutGroup g)
        {
            float savedMinWidth = g.minWidth, savedMaxWidth = g.maxWidth;
            g.MeasureWidth();
            g.PlaceHorizontally(g.rect.x, Mathf.Clamp(g.maxWidth, savedMinWidth, savedMaxWidth));
            float savedMinHeight = g.minHeight, savedMaxHeight = g.maxHeight;
            g.MeasureHeight();
            g.PlaceVertically(g.rect.y, Mathf.Clamp(g.maxHeight, savedMinHeight, savedMaxHeight));
        }

        internal static GUILayoutGroup CreateGroup(Type type)
        {
            if (type == null || !typeof(GUILayoutGroup).IsAssignableFrom(type))
                throw new ArgumentException("A layout group must be a GUILayoutGroup or derive from it, not " + (type == null ? "null" : type.FullName));
            return (GUILayoutGroup)Activator.CreateInstance(type);
        }

        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, Type type)
        {
            EventType eventType = Event.current.type;
            GUILayoutGroup g;
            if (eventType == EventType.Layout || eventType == EventType.Used)
            {
                g = CreateGroup(type);
                g.style = style;
                if (options != null)
                    g.ApplyLayoutOptions(options);
                current.topGroup.Add(g);
            }
            else
            {
                g = current.topGroup.GetNext() as GUILayoutGroup;
                if (g == null)
                    throw MismatchedGroup();
                g.ResetCursor();
            }
            current.groupStack.Push(g);
            current.topGroup = g;
            return g;
        }

        // The event type is not consulted: an extra end pops the root, and reading the empty
        // stack raises the class library's empty-stack error.
        internal static void EndLayoutGroup()
        {
            current.groupStack.Pop();
            current.topGroup = (GUILayoutGroup)current.groupStack.Peek();
        }

        internal static GUILayoutGroup BeginLayoutArea(GUIStyle style, Type type)
        {
            EventType eventType = Event.current.type;
            GUILayoutGroup g;
            if (eventType == EventType.Layout || eventType == EventType.Used)
            {
                g = CreateGroup(type);
                g.style = style;
                current.areas.Add(g);
            }
            else
            {
                g = current.areas.GetNext() as GUILayoutGroup;
                if (g == null)
                    throw MismatchedGroup();
                g.ResetCursor();
            }
            current.groupStack.Push(g);
            current.topGroup = g;
            return g;
        }

        static ArgumentException MismatchedGroup()
        {
            return new ArgumentException("A layout group was asked for where a control was recorded when doing " + Event.current.type +
                                         ": OnGUI must make the same layout calls on every event of a frame as on its Layout event");
        }

        internal static Rect GetLayoutRect(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUIUtility.CheckOnGUI();
            switch (Event.current.type)
            {
                case EventType.Layout:
                {
                    GUIStyleLayoutMetrics metrics;
                    style.GetLayoutMetrics(out metrics);
                    if (metrics.heightDependsOnWidth)
                        current.topGroup.Add(new GUIWordWrapSizer(style, content, options));
                    else
                    {
                        Vector2 size = style.CalcSize(content);
                        current.topGroup.Add(new GUILayoutEntry(size.x, size.x, size.y, size.y, style, options, ref metrics));
                    }
                    return placeholderRect;
                }
                case EventType.Used:
                    return placeholderRect;
                default:
                    return current.topGroup.GetNext().rect;
            }
        }
    }
}
