// The online section's tutorial.
public class OnlineMenuTutorial : MenuTutorial
{
    public override void MarkDone() { throw Unbuilt.Member("OnlineMenuTutorial", "MarkDone"); }
}
