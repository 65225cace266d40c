// The player-services demo: nothing of its own; it draws nothing.
public class GameCenterDemoScreen : DemoScreenBase
{
}
