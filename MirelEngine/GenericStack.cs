using System.Collections;

namespace MirelEngineInternal
{
    // The class library's last-in first-out stack; the GUI's group and scroll-view stacks.
    public class GenericStack : Stack
    {
    }
}
