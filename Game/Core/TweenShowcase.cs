using System.Collections.Generic;
using MirelEngine;

// Developer tool: shows the next object with five tweens on Space.
public class TweenShowcase : MonoBehaviour
{
    public List<GameObject> objects;
    public int nextIndex;
}
