// The menu scene's tap input: its views also switch the level list and the menu.
public class MenuTapInput : TapInput
{
    public override void ShowView(string name) { throw Unbuilt.Member("MenuTapInput", "ShowView"); }
}
