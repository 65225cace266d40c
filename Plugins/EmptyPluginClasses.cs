using MirelEngine;

// Classes of the plug-in layer whose native halves and callers are not part of this program:
// their only code is construction.
public class EmptyPluginManager : PluginManagerBase
{
}

public class EmptyPluginScript : MonoBehaviour
{
}

public class EmptyDemoScreen : DemoScreenBase
{
    void OnGUI()
    {
    }
}
