using System.Collections;
using System.Collections.Generic;
using MirelEngine;

// Stopping, pausing, resuming and counting running tweens without holding their components:
// all tweens of one object (and, when asked, of every object below it, each object before its
// own children), those whose type text begins with a given text, or every listed tween. A
// stopped tween is gone; a paused one keeps its table, its values and its place in its pass.
// Objects that have gone (a destroyed target still named by a table) are skipped, so that the
// other targets are still handled.
public partial class TweenEngine
{
    delegate void TargetOperation(GameObject target);

    // The effect type followed by the method; a tween without a method has only its type.
    static string TypeText(string type, string method)
    {
        return (type ?? "") + (method ?? "");
    }

    // The tween's type text begins with the requested one, letter case aside; an empty request
    // matches everything.
    static bool TypeMatches(string typeText, string requested)
    {
        if (requested == null)
            requested = "";
        if (typeText.Length < requested.Length)
            return false;
        return string.Equals(typeText.Substring(0, requested.Length).ToLowerInvariant(), requested.ToLowerInvariant(),
                             System.StringComparison.Ordinal);
    }

    bool MatchesType(string requested)
    {
        return TypeMatches(TypeText(effectType, effectMethod), requested);
    }

    static TweenEngine[] ComponentsOf(GameObject target)
    {
        Component[] found = target.GetComponents(typeof(TweenEngine));
        TweenEngine[] tweens = new TweenEngine[found.Length];
        for (int i = 0; i < found.Length; ++i)
            tweens[i] = (TweenEngine)found[i];
        return tweens;
    }

    // The operation on the target, then on each child's object with its children, depth first.
    static void WithChildren(GameObject target, TargetOperation operation)
    {
        if (target == null)
            return;
        operation(target);
        foreach (Transform child in target.transform)
            WithChildren(child.gameObject, operation);
    }

    // The target of every listed table, front to back, one entry per table, copied before any is
    // handled, so that what the handling does to the list does not change the walk.
    static List<GameObject> ListedTargets()
    {
        List<GameObject> targets = new List<GameObject>(tweens.Count);
        foreach (Hashtable table in tweens)
            targets.Add(table["target"] as GameObject);
        return targets;
    }

    static void ForListedTargets(TargetOperation operation)
    {
        foreach (GameObject target in ListedTargets())
            if (target != null)
                operation(target);
    }

    // ---- Stop ----

    public static void StopAll(GameObject target)
    {
        if (target == null)
            return;
        foreach (TweenEngine tween in ComponentsOf(target))
            tween.Dispose();
    }

    public static void StopAll(GameObject target, bool includeChildren)
    {
        if (includeChildren)
            WithChildren(target, StopAll);
        else
            StopAll(target);
    }

    public static void StopOfType(GameObject target, string type)
    {
        if (target == null)
            return;
        foreach (TweenEngine tween in ComponentsOf(target))
            if (tween.MatchesType(type))
                tween.Dispose();
    }

    public static void StopOfType(GameObject target, string type, bool includeChildren)
    {
        if (includeChildren)
            WithChildren(target, each => StopOfType(each, type));
        else
            StopOfType(target, type);
    }

    // Also drops the tables whose components went without disposing of themselves.
    public static void StopAllEverywhere()
    {
        ForListedTargets(StopAll);
        tweens.Clear();
    }

    public static void StopOfTypeEverywhere(string type)
    {
        ForListedTargets(target => StopOfType(target, type));
    }

    // ---- Pause ----

    // Only a tween still waiting loses the time it has waited, and only once: a second pause of
    // a paused tween changes nothing. Whichever wait is stopped, the resume continues it.
    void Pause()
    {
        if (isPaused || disposed)
            return;
        if (waiting != Wait.None)
        {
            delay -= Time.time - delayStartTime;
            if (delay < 0)
                delay = 0;
            StopCoroutine("WaitDelay");
            StopCoroutine("WaitAndRestart");
        }
        isPaused = true;
        enabled = false;
    }

    public static void PauseAll(GameObject target)
    {
        if (target == null)
            return;
        foreach (TweenEngine tween in ComponentsOf(target))
            tween.Pause();
    }

    public static void PauseAll(GameObject target, bool includeChildren)
    {
        if (includeChildren)
            WithChildren(target, PauseAll);
        else
            PauseAll(target);
    }

    public static void PauseOfType(GameObject target, string type)
    {
        if (target == null)
            return;
        foreach (TweenEngine tween in ComponentsOf(target))
            if (tween.MatchesType(type))
                tween.Pause();
    }

    public static void PauseOfType(GameObject target, string type, bool includeChildren)
    {
        if (includeChildren)
            WithChildren(target, each => PauseOfType(each, type));
        else
            PauseOfType(target, type);
    }

    // Walks the list itself, reading its length before every step.
    public static void PauseAllEverywhere()
    {
        for (int i = 0; i < tweens.Count; ++i)
        {
            GameObject target = tweens[i]["target"] as GameObject;
            if (target != null)
                PauseAll(target);
        }
    }

    public static void PauseOfTypeEverywhere(string type)
    {
        ForListedTargets(target => PauseOfType(target, type));
    }

    // ---- Resume ----

    public static void ResumeAll(GameObject target)
    {
        if (target == null)
            return;
        foreach (TweenEngine tween in ComponentsOf(target))
            tween.enabled = true;
    }

    public static void ResumeAll(GameObject target, bool includeChildren)
    {
        if (includeChildren)
            WithChildren(target, ResumeAll);
        else
            ResumeAll(target);
    }

    public static void ResumeOfType(GameObject target, string type)
    {
        if (target == null)
            return;
        foreach (TweenEngine tween in ComponentsOf(target))
            if (tween.MatchesType(type))
                tween.enabled = true;
    }

    public static void ResumeOfType(GameObject target, string type, bool includeChildren)
    {
        if (includeChildren)
            WithChildren(target, each => ResumeOfType(each, type));
        else
            ResumeOfType(target, type);
    }

    public static void ResumeAllEverywhere()
    {
        for (int i = 0; i < tweens.Count; ++i)
        {
            GameObject target = tweens[i]["target"] as GameObject;
            if (target != null)
                ResumeAll(target);
        }
    }

    public static void ResumeOfTypeEverywhere(string type)
    {
        ForListedTargets(target => ResumeOfType(target, type));
    }

    // ---- Count ----

    public static int CountAll(GameObject target)
    {
        if (target == null)
            return 0;
        return target.GetComponents(typeof(TweenEngine)).Length;
    }

    public static int CountOfType(GameObject target, string type)
    {
        if (target == null)
            return 0;
        int count = 0;
        foreach (TweenEngine tween in ComponentsOf(target))
            if (tween.MatchesType(type))
                ++count;
        return count;
    }

    public static int CountOfTypeEverywhere(string type)
    {
        int count = 0;
        for (int i = 0; i < tweens.Count; ++i)
            if (TypeMatches(TypeText(tweens[i]["effecttype"] as string, tweens[i]["effectmethod"] as string), type))
                ++count;
        return count;
    }
}
