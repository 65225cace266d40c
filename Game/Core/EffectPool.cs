using System;
using System.Collections.Generic;
using MirelEngine;
using Object = MirelEngine.Object;

// A pool of animated effects, played one at a time with the level's shared effect sound when a
// slow-motion passenger is delivered.
public class EffectPool : MonoBehaviour
{
    public static EffectPool Instance;
    public static Predicate<Animation> freeSearch;   // cached: an animation that is not playing

    public List<Animation> pool;
    public GameObject effectPrefab;
    public Material skinMaterial;
    public Animation current;
    public int initialCount;

    void Awake()
    {
        Instance = this;
        pool = new List<Animation>(Math.Max(initialCount, 0));
        for (int i = 0; i < initialCount; ++i)
            CreateEffect();
    }

    public void PlayEffect()
    {
        Animation effect = GetFreeEffect();
        if (effect != null)
            effect.Play();
        LevelController controller = LevelController.Instance;
        SoundManager sounds = SoundManager.Instance;
        if (controller != null && controller.sharedEffectSound != null && sounds != null)
            sounds.Play(controller.sharedEffectSound);
    }

    public Animation CreateEffect()
    {
        if (effectPrefab == null)
        {
            Debug.LogWarning("EffectPool.CreateEffect: no effect prefab");
            return null;
        }
        GameObject made = Object.Instantiate(effectPrefab) as GameObject;
        if (made == null)
            return null;
        if (made.renderer != null && skinMaterial != null)
            made.renderer.material = skinMaterial;
        Animation animation = made.animation;
        if (animation == null)
        {
            Debug.LogWarning("EffectPool.CreateEffect: the effect prefab has no animation");
            return null;
        }
        pool.Add(animation);
        return animation;
    }

    public Animation GetFreeEffect()
    {
        if (freeSearch == null)
            freeSearch = IsFree;
        if (pool == null)
            pool = new List<Animation>();
        current = pool.Find(freeSearch);
        if (current == null)
            current = CreateEffect();
        return current;
    }

    static bool IsFree(Animation effect) { return effect != null && !effect.isPlaying; }
}
