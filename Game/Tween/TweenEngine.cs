using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using MirelEngine;
using Object = MirelEngine.Object;

[assembly: InternalsVisibleTo("MirelGameTests")]
// The scripts of the tween test scenes log the pass position and poses of the tweens they run.
[assembly: InternalsVisibleTo("MirelTweenSceneScripts")]

// One running tween: added to its target by Launch, it reads its argument table from the static
// list, waits its delay, generates its effect's values once, steps them every frame (or fixed
// step for rigidbodies), loops or ping-pongs, reports to named callbacks and removes itself.
// The static half builds, cleans and launches the tables that describe tweens.
public partial class TweenEngine : MonoBehaviour
{
    public enum LoopType
    {
        none = 0,
        loop = 1,
        pingPong = 2,
    }

    // Each member's name is the material colour property that colour tweens of renderers drive.
    public enum ColorProperty
    {
        _Color = 0,
        _SpecColor = 1,
        _Emission = 2,
        _ReflectColor = 3,
    }

    // Which wait a tween is in: the delay before its first pass or the one before a loop pass.
    internal enum Wait
    {
        None,
        Delay,
        Restart,
    }

    public delegate float EaseFunction(float start, float end, float value);
    public delegate void ApplyStep();

    // The tables of every launched tween whose component has not gone, newest first.
    internal static List<Hashtable> tweens = new List<Hashtable>();

    // Callback keys and the keys derived from them, lower-cased as cleaned tables hold them.
    const string kOnStart = "onstart";
    const string kOnUpdate = "onupdate";
    const string kOnComplete = "oncomplete";
    const string kTargetSuffix = "target";
    const string kParamsSuffix = "params";
    const string kIdAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";

    internal string id;
    internal string effectType;
    internal string effectMethod;
    internal Hashtable args;       // shared with the static list while the tween is listed; null without a table
    internal EaseFunction easeFunction;  // null when the ease type selects no curve
    internal EaseType easeCurve = EaseType.linear;   // the type of easeFunction, linear while there is none
    internal ApplyStep applyStep;        // null until the dispatch recognises the effect
    internal AudioSource audioSource;

    // Working values of the effect: entry 0 start, 1 end, 2 current.
    internal float[] floatValues;
    internal Vector2[] vector2Values;
    internal Vector3[] vectorValues;
    internal Color[,] colorValues;     // one row per driven colour, columns start, end, current
    internal Rect[] rectValues;

    internal EaseType easeType;
    internal float time;               // seconds of one pass
    internal float delay;              // seconds before the first and every loop pass; while a paused wait is
                                       // pending, the part of it still to wait
    internal float passDelay;          // the table's delay, waited in full again before every later pass
    internal Wait waiting;             // the wait in progress, or the one a pause stopped
    internal LoopType loopType;
    internal bool isRunning;
    internal bool isPaused;
    internal float runningTime;        // seconds into the current pass
    internal float percentage;         // 0 to 1, 1 to 0 when reversed
    internal float delayStartTime;     // game time at which the last delay wait began
    internal bool madeKinematic;       // this tween holds the target's body kinematic
    internal bool isLocal;
    internal bool isRestarting;
    internal bool reverse;
    internal bool resumeAfterDelay;
    internal bool physics;             // the target has a rigidbody: steps run in the fixed step
    internal Space space;
    internal ColorProperty colorProperty;
    internal float lastRealTime;       // real-time clock at the last time step, seconds
    internal bool useRealTime;

    // Not in the table: this tween has removed its table and must do nothing more.
    internal bool disposed;

    // ---- Tables ----

    // A table from alternating keys and values; null (with an error) for an odd count. A key given
    // twice raises the table's duplicate-key error.
    public static Hashtable MakeArgs(params object[] args)
    {
        if (args == null)
        {
            Debug.LogError("TweenEngine.MakeArgs: no arguments were given");
            return null;
        }
        Hashtable table = new Hashtable(args.Length / 2);
        if (args.Length % 2 != 0)
        {
            Debug.LogError("TweenEngine.MakeArgs: the arguments must come in key and value pairs; the count is odd");
            return null;
        }
        for (int i = 0; i < args.Length - 1; i += 2)
            table.Add(args[i], args[i + 1]);
        return table;
    }

    // A new table with lower-case keys and every whole or double number as a float. The caller's
    // table is left as it was. Keys are lower-cased by the invariant rules, so that "LOOKTARGET"
    // is "looktarget" under every culture; two keys that differ only in case raise the
    // duplicate-key error.
    public static Hashtable CleanArgs(Hashtable args)
    {
        Hashtable cleaned = new Hashtable(args.Count);
        foreach (DictionaryEntry entry in args)
        {
            object value = entry.Value;
            if (value is int)
                value = (float)(int)value;
            else if (value is double)
                value = (float)(double)value;
            cleaned.Add(entry.Key.ToString().ToLowerInvariant(), value);
        }
        return cleaned;
    }

    // Lists the table and adds the component that runs it; the component's Awake, run inside
    // AddComponent, takes the table just listed.
    public static void Launch(GameObject target, Hashtable args)
    {
        if (target == null)
        {
            Debug.LogError("TweenEngine.Launch: the target is null or destroyed; no tween was started");
            return;
        }
        if (args == null)
        {
            Debug.LogError("TweenEngine.Launch: no argument table; no tween was started");
            return;
        }
        if (!args.Contains("id"))
            args["id"] = GenerateId();
        if (!args.Contains("target"))
            args["target"] = target;
        tweens.Insert(0, args);
        target.AddComponent("TweenEngine");
    }

    public static string GenerateId()
    {
        char[] id = new char[15];
        for (int i = 0; i < id.Length; ++i)
            id[i] = kIdAlphabet[MirelEngine.Random.Range(0, kIdAlphabet.Length)];
        return new string(id);
    }

    // The number of listed tweens.
    public static int CountAllEverywhere()
    {
        return tweens.Count;
    }

    // ---- Engine messages ----

    void Awake()
    {
        ReadArguments();
        lastRealTime = Time.realtimeSinceStartup;
    }

    // Without a delay the first pass begins now; with one, the delay coroutine begins it when
    // the wait is over, so that a pause that stops the wait leaves the start to the resumed wait.
    void Start()
    {
        if (args == null)
            return;
        if (delay > 0)
            StartCoroutine("WaitDelay");
        else
            BeginPass();
    }

    void Update()
    {
        if (isRunning && !physics)
            StepOrEnd();
    }

    void FixedUpdate()
    {
        if (isRunning && physics)
            StepOrEnd();
    }

    void LateUpdate()
    {
        // The table is asked last: its string keys are hashed at every look-up.
        if (args != null && isRunning && (effectType == "move" || effectType == "shake" || effectType == "punch") &&
            args.Contains("looktarget"))
            FollowLookTarget();
    }

    // A resumed tween goes on with the wait its pause stopped, for the time still left, and
    // begins its pass once when that wait is over.
    void OnEnable()
    {
        if (isRunning)
            MakeKinematic();
        if (isPaused)
        {
            isPaused = false;
            if (waiting == Wait.Delay)
            {
                resumeAfterDelay = true;
                RestartDelay();
            }
            else if (waiting == Wait.Restart)
                StartCoroutine("WaitAndRestart");
        }
    }

    void OnDisable()
    {
        RestoreKinematic();
    }

    // A tween whose object goes (a level switch, a destroyed object, a failed callback) leaves
    // the list with it, so that counts and the stop operations see only live tweens.
    void OnDestroy()
    {
        if (args != null)
            tweens.Remove(args);
    }

    // ---- Arguments ----

    void ReadArguments()
    {
        args = null;
        for (int i = 0; i < tweens.Count; ++i)
        {
            object listedTarget = tweens[i]["target"];
            if (listedTarget is GameObject && (GameObject)listedTarget == gameObject)
            {
                args = tweens[i];
                break;
            }
        }
        if (args == null)
        {
            // Added other than by Launch: there is nothing to run.
            Debug.LogWarning("TweenEngine: no launched tween names this object; the component removes itself");
            disposed = true;
            Destroy(this);
            return;
        }
        id = args["id"] as string;
        effectType = args["effecttype"] as string;
        effectMethod = args["effectmethod"] as string;
        time = args.Contains("time") ? ToFloat(args["time"], TweenDefaults.time) : TweenDefaults.time;
        physics = GetComponent(typeof(Rigidbody)) != null;
        delay = args.Contains("delay") ? ToFloat(args["delay"], TweenDefaults.delay) : TweenDefaults.delay;
        passDelay = delay;
        colorProperty = ReadEnum("colorproperty", TweenDefaults.colorProperty, ColorProperty._Color,
                                 "TweenEngine: colorProperty names no colour property; the main colour is used");
        loopType = ReadEnum("looptype", LoopType.none, LoopType.none,
                            "TweenEngine: loopType names no loop type; the tween does not loop");
        easeType = ReadEnum("easetype", TweenDefaults.easeType, TweenDefaults.easeType,
                            "TweenEngine: easeType names no ease curve; easeOutExpo is used");
        space = ReadEnum("space", TweenDefaults.space, TweenDefaults.space,
                         "TweenEngine: space names no space; self is used");
        isLocal = args.Contains("islocal") ? (bool)args["islocal"] : TweenDefaults.isLocal;
        useRealTime = args.Contains("userealtime") ? (bool)args["userealtime"] : TweenDefaults.useRealTime;
        ChooseEaseFunction();
    }

    static float ToFloat(object value, float fallback)
    {
        if (value is float)
            return (float)value;
        Debug.LogError("TweenEngine: a time or delay is no number; the default is used");
        return fallback;
    }

    // The enumeration's own value, or one of its names in any letter case (compared by ordinal
    // rules, not the culture's); anything else warns and falls back.
    T ReadEnum<T>(string key, T absent, T fallback, string warning)
    {
        if (!args.Contains(key))
            return absent;
        object value = args[key];
        if (value is T)
            return (T)value;
        if (value != null)
        {
            string text = value.ToString();
            foreach (string name in Enum.GetNames(typeof(T)))
                if (string.Equals(name, text, StringComparison.OrdinalIgnoreCase))
                    return (T)Enum.Parse(typeof(T), name);
        }
        Debug.LogWarning(warning);
        return fallback;
    }

    // ---- Passes ----

    IEnumerator WaitDelay()
    {
        waiting = Wait.Delay;
        delayStartTime = Time.time;
        yield return new WaitForSeconds(delay);
        EndWait();
        resumeAfterDelay = false;
        BeginPass();
    }

    IEnumerator WaitAndRestart()
    {
        if (delay > 0)
        {
            waiting = Wait.Restart;
            delayStartTime = Time.time;
            yield return new WaitForSeconds(delay);
        }
        EndWait();
        isRestarting = true;
        BeginPass();
    }

    // A wait shortened by a pause is over: the next pass waits the whole delay again.
    void EndWait()
    {
        waiting = Wait.None;
        delay = passDelay;
    }

    void RestartDelay()
    {
        StartCoroutine("WaitDelay");
    }

    void BeginPass()
    {
        if (disposed)
            return;
        RaiseCallback(kOnStart);
        if (disposed)
            return;
        if (!isRestarting)
        {
            ResolveConflicts();
            // A duplicate has disposed of itself: it generates nothing, plays nothing, never runs.
            if (disposed)
                return;
            PrepareEffect();
            if (disposed)
                return;
        }
        if (effectType == "clip" && audioSource != null)
            audioSource.PlayOneShot(audioSource.clip);
        if (MovesTransform(effectType))
            MakeKinematic();
        isRunning = true;
    }

    // A percentage that is no number fails both tests and ends the pass.
    void StepOrEnd()
    {
        if (!reverse)
        {
            if (percentage < 1)
                StepPass();
            else
                EndPass();
        }
        else
        {
            if (percentage > 0)
                StepPass();
            else
                EndPass();
        }
    }

    void StepPass()
    {
        if (applyStep != null)
            applyStep();
        RaiseCallback(kOnUpdate);
        AdvanceTime();
    }

    void AdvanceTime()
    {
        // The real-time clock is read only by tweens that run on it.
        if (useRealTime)
        {
            float now = Time.realtimeSinceStartup;
            runningTime += now - lastRealTime;
            lastRealTime = now;
        }
        else
            runningTime += Time.deltaTime;
        // A pass of no length is over as soon as it is stepped: 0 / 0 would make the percentage
        // no number and land the pass on its start.
        if (time > 0)
            percentage = reverse ? 1 - runningTime / time : runningTime / time;
        else
            percentage = reverse ? 0 : 1;
    }

    void EndPass()
    {
        isRunning = false;
        percentage = percentage > 0.5f ? 1 : 0;
        if (applyStep != null)
            applyStep();
        if (effectType == "value")
            RaiseCallback(kOnUpdate);
        if (loopType == LoopType.none)
            Dispose();
        else
            LoopPass();
        RaiseCallback(kOnComplete);
    }

    void LoopPass()
    {
        RestoreKinematic();
        switch (loopType)
        {
            case LoopType.loop:
                percentage = 0;
                runningTime = 0;
                if (applyStep != null)
                    applyStep();
                StartCoroutine("WaitAndRestart");
                break;
            case LoopType.pingPong:
                reverse = !reverse;
                runningTime = 0;
                StartCoroutine("WaitAndRestart");
                break;
        }
    }

    // The eased value of this step; a tween whose type selects no curve runs linearly.
    internal float Ease(float start, float end)
    {
        return EaseValue(easeCurve, start, end, percentage);
    }

    // ---- Callbacks ----

    // One callback's key resolved against the table at its first raise. The table is the
    // tween's own cleaned copy and nothing rewrites its callback entries while the tween runs, so
    // the method name is checked and the receiver found once instead of at every step; the
    // receiver's liveness and the parameters (which a value tween rewrites every step) are still
    // read at each raise.
    sealed class CallbackPlan
    {
        public bool silent;          // no such key, or the tween is a child's: nothing is sent
        public bool refused;         // reported once already, never sent
        public string method;
        public bool namedReceiver;   // the table names the receiver
        public GameObject receiver;
        public bool hasParams;
    }

    CallbackPlan startPlan, updatePlan, completePlan;

    // The three callbacks' keys with the keys derived from them, built once.
    const string kOnStartTarget = kOnStart + kTargetSuffix;
    const string kOnUpdateTarget = kOnUpdate + kTargetSuffix;
    const string kOnCompleteTarget = kOnComplete + kTargetSuffix;
    const string kOnStartParams = kOnStart + kParamsSuffix;
    const string kOnUpdateParams = kOnUpdate + kParamsSuffix;
    const string kOnCompleteParams = kOnComplete + kParamsSuffix;

    // Callbacks reach game scripts only as messages, by a method name that the script wrote into
    // its table; a name that is no identifier (text from a level file or a reply has no place
    // here) is refused once and never sent.
    void RaiseCallback(string key)
    {
        if (args == null)
            return;
        CallbackPlan plan;
        string receiverKey, paramsKey;
        if (key == kOnUpdate)
        {
            plan = updatePlan;
            receiverKey = kOnUpdateTarget;
            paramsKey = kOnUpdateParams;
        }
        else if (key == kOnStart)
        {
            plan = startPlan;
            receiverKey = kOnStartTarget;
            paramsKey = kOnStartParams;
        }
        else
        {
            plan = completePlan;
            receiverKey = kOnCompleteTarget;
            paramsKey = kOnCompleteParams;
        }
        if (plan == null)
        {
            plan = PlanCallback(key, receiverKey, paramsKey);
            if (plan == null)
                return;
            if (key == kOnUpdate)
                updatePlan = plan;
            else if (key == kOnStart)
                startPlan = plan;
            else
                completePlan = plan;
        }
        if (plan.silent || plan.refused)
            return;
        GameObject receiver = plan.receiver;
        if (plan.namedReceiver && receiver == null)
        {
            plan.refused = true;
            Debug.LogError("TweenEngine: the receiver of " + key + " is no live GameObject; the callback is not sent");
            return;
        }
        if (plan.hasParams)
        {
            // A value tween's own argument is the table's entry, which only its steps write.
            object parameter = key == kOnUpdate && hasUpdateArgument ? updateArgument : args[paramsKey];
            receiver.SendMessage(plan.method, parameter, MessageOptions.DontRequireReceiver);
        }
        else
            receiver.SendMessage(plan.method, MessageOptions.DontRequireReceiver);
    }

    // Null when the key holds no method name: the tween has then removed itself.
    CallbackPlan PlanCallback(string key, string receiverKey, string paramsKey)
    {
        CallbackPlan plan = new CallbackPlan();
        if (!args.Contains(key) || args.Contains("ischild"))
        {
            plan.silent = true;
            return plan;
        }
        string method = args[key] as string;
        if (method == null)
        {
            Debug.LogError("TweenEngine: the callback " + key + " is no method name; the tween is removed");
            disposed = true;
            isRunning = false;
            Destroy(this);
            return null;
        }
        if (!IsMethodName(method))
        {
            plan.refused = true;
            Debug.LogError("TweenEngine: the callback " + key + " names no method ('" + method + "'); it is not sent");
            return plan;
        }
        plan.method = method;
        plan.namedReceiver = args.Contains(receiverKey);
        plan.receiver = plan.namedReceiver ? args[receiverKey] as GameObject : gameObject;
        plan.hasParams = args.Contains(paramsKey);
        return plan;
    }

    static bool IsMethodName(string name)
    {
        if (name.Length == 0 || !(char.IsLetter(name[0]) || name[0] == '_'))
            return false;
        for (int i = 1; i < name.Length; ++i)
            if (!(char.IsLetterOrDigit(name[i]) || name[i] == '_'))
                return false;
        return true;
    }

    // ---- Duplicates, rigidbodies, disposal ----

    void ResolveConflicts()
    {
        Component[] components = GetComponents(typeof(TweenEngine));
        foreach (Component component in components)
        {
            TweenEngine other = (TweenEngine)component;
            if (other.effectType == "value")
                return;
            if (!other.isRunning || other.effectType != effectType)
                continue;
            if (other.args.Count != args.Count)
            {
                TakeOver(other);
                return;
            }
            foreach (DictionaryEntry entry in args)
            {
                if (!other.args.Contains(entry.Key))
                {
                    TakeOver(other);
                    return;
                }
                if (!object.Equals(other.args[entry.Key], entry.Value) && (string)entry.Key != "id")
                {
                    TakeOver(other);
                    return;
                }
            }
            Dispose();
        }
    }

    // Replaces a running tween of the same effect. The body the replaced one held kinematic
    // stays so, held by this one from now on, so that it is freed only when this one ends.
    void TakeOver(TweenEngine replaced)
    {
        if (replaced.madeKinematic)
        {
            replaced.madeKinematic = false;
            madeKinematic = true;
        }
        replaced.Dispose();
    }

    static bool MovesTransform(string type)
    {
        return type == "move" || type == "scale" || type == "rotate" || type == "punch" || type == "shake" ||
               type == "look";
    }

    // Another tween of this object that is running and holds its body kinematic as long as it runs.
    TweenEngine OtherBodyHolder()
    {
        foreach (Component component in GetComponents(typeof(TweenEngine)))
        {
            TweenEngine other = (TweenEngine)component;
            if (other != this && !other.disposed && other.isRunning && other.enabled && MovesTransform(other.effectType))
                return other;
        }
        return null;
    }

    void MakeKinematic()
    {
        Rigidbody body = GetComponent(typeof(Rigidbody)) as Rigidbody;
        if (body != null && !body.isKinematic)
        {
            madeKinematic = true;
            body.isKinematic = true;
        }
    }

    void RestoreKinematic()
    {
        if (!madeKinematic)
            return;
        Rigidbody body = GetComponent(typeof(Rigidbody)) as Rigidbody;
        if (body != null && body.isKinematic)
        {
            madeKinematic = false;
            // A body that another running tween still moves stays kinematic; that tween frees it.
            TweenEngine heir = OtherBodyHolder();
            if (heir != null)
                heir.madeKinematic = true;
            else
            {
                body.isKinematic = false;
                SettleBody(body);
            }
        }
    }

    // Removes the table and the component. The body is handed back (or on) at once, not when the
    // component goes at the end of the frame, which would free it under a tween that holds it by then.
    internal void Dispose()
    {
        if (args != null)
            tweens.Remove(args);
        RestoreKinematic();
        isRunning = false;
        disposed = true;
        Destroy(this);
    }
}
