using System;
using System.Collections.Generic;

namespace MirelEngine
{
    // Per-control state objects by control id, kept for the life of the process.
    internal static class GUIStateObjects
    {
        static readonly Dictionary<int, object> s_StateCache = new Dictionary<int, object>();

        // The object stored under the id when it is exactly of the type, else a new one of that
        // type that replaces whatever was there.
        internal static object GetStateObject(Type type, int controlID)
        {
            object stored;
            if (s_StateCache.TryGetValue(controlID, out stored) && stored.GetType() == type)
                return stored;
            object made = Activator.CreateInstance(type);
            s_StateCache[controlID] = made;
            return made;
        }

        // The stored object when it is of the type (or derived from it), else null; an id with no
        // entry raises the dictionary's missing-key error.
        internal static object QueryStateObject(Type type, int controlID)
        {
            object stored = s_StateCache[controlID];
            return type.IsInstanceOfType(stored) ? stored : null;
        }
    }
}
