using MirelEngine;

// The persistent singletons of the service fronts: the scene's component, or one made on its own
// object that survives scene loads.
public static class ServiceObject
{
    public static T FindOrCreate<T>(string objectName) where T : Component
    {
        var found = (T)Object.FindObjectOfType(typeof(T));
        if (found != null)
            return found;
        var holder = new GameObject(objectName);
        Object.DontDestroyOnLoad(holder);
        return (T)holder.AddComponent(typeof(T));
    }
}
