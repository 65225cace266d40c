using System;
using System.Collections.Generic;
using MirelEngine;

// A pool of animated effects, played one at a time with the level's shared effect sound.
public class EffectPool : MonoBehaviour
{
    public static EffectPool Instance;
    public static Predicate<Animation> freeSearch;   // cached: an animation that is not playing

    public List<Animation> pool;
    public GameObject effectPrefab;
    public Material skinMaterial;
    public Animation current;
    public int initialCount;

    public void PlayEffect() { throw Unbuilt.Member("EffectPool", "PlayEffect"); }
    public Animation CreateEffect() { throw Unbuilt.Member("EffectPool", "CreateEffect"); }
    public Animation GetFreeEffect() { throw Unbuilt.Member("EffectPool", "GetFreeEffect"); }
}
