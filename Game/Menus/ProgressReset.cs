using MirelEngine;

// Puts the player's saved progress back to its first-run state when it starts.
public class ProgressReset : MonoBehaviour
{
}
