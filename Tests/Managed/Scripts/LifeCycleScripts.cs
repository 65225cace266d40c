using System;
using System.Collections;
using System.Collections.Generic;
using MirelEngine;

namespace MirelTests
{
    // Internal calls the life-cycle tests register in the host.
    public static class LifeCycleNative
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void DestroyGameObjectOf(MonoBehaviour behaviour);
    }

    // What the life-cycle scripts saw, in order; the host reads and clears it after each step.
    public static class EventLog
    {
        static List<string> s_Events = new List<string>();

        public static void Add(string text) { s_Events.Add(text); }

        public static string Take()
        {
            string joined = string.Join(",", s_Events.ToArray());
            s_Events.Clear();
            return joined;
        }
    }

    // Records every life-cycle message under its tag.
    public class LifeCycleRecorder : MonoBehaviour
    {
        public static string s_NextTag;
        string m_Tag;

        public LifeCycleRecorder() { m_Tag = s_NextTag ?? "A"; }

        void Awake() { EventLog.Add(m_Tag + ".Awake"); }
        void OnEnable() { EventLog.Add(m_Tag + ".OnEnable"); }
        void Start() { EventLog.Add(m_Tag + ".Start"); }
        void Update() { EventLog.Add(m_Tag + ".Update"); }
        void LateUpdate() { EventLog.Add(m_Tag + ".LateUpdate"); }
        void FixedUpdate() { EventLog.Add(m_Tag + ".FixedUpdate"); }
        void OnDisable() { EventLog.Add(m_Tag + ".OnDisable"); }
        void OnDestroy() { EventLog.Add(m_Tag + ".OnDestroy"); }
        void OnApplicationPause(bool paused) { EventLog.Add(m_Tag + ".OnApplicationPause(" + paused + ")"); }
        void OnApplicationQuit() { EventLog.Add(m_Tag + ".OnApplicationQuit"); }
    }

    // Main runs before Start.
    public class MainAndStart : MonoBehaviour
    {
        void Main() { EventLog.Add("Main"); }
        void Start() { EventLog.Add("Start"); }
    }

    // A Start that is a coroutine: its first step runs before the first Update.
    public class CoroutineStartRecorder : MonoBehaviour
    {
        IEnumerator Start()
        {
            EventLog.Add("Start.0");
            yield return null;
            EventLog.Add("Start.1");
        }

        void Update() { EventLog.Add("Update"); }
    }

    // Disables itself in Awake: gets neither OnEnable nor Start.
    public class DisablesInAwake : MonoBehaviour
    {
        void Awake() { EventLog.Add("Awake"); enabled = false; }
        void OnEnable() { EventLog.Add("OnEnable"); }
        void Start() { EventLog.Add("Start"); }
    }

    // Throws in Update on the first frame only.
    public class ThrowsInFirstUpdate : MonoBehaviour
    {
        int m_Frame;

        void Update()
        {
            ++m_Frame;
            EventLog.Add("Update" + m_Frame);
            if (m_Frame == 1)
                throw new InvalidOperationException("first frame fails"); // throw line
        }
    }

    // Targets of SendMessage and Invoke.
    public class MessageReceiver : MonoBehaviour
    {
        public string m_Tag = "R";

        void NoArgument() { EventLog.Add(m_Tag + ".NoArgument"); }
        void TakesString(string text) { EventLog.Add(m_Tag + ".TakesString(" + text + ")"); }
        void TakesFloat(float value) { EventLog.Add(m_Tag + ".TakesFloat(" + value.ToString("0.###") + ")"); }
        void TakesInt(int value) { EventLog.Add(m_Tag + ".TakesInt(" + value + ")"); }
        void TakesTwo(int a, int b) { EventLog.Add(m_Tag + ".TakesTwo"); }
        void Tick() { EventLog.Add(m_Tag + ".Tick"); }
        void Tock() { EventLog.Add(m_Tag + ".Tock"); }
        void Throws() { throw new ArgumentException("receiver fails"); }

        IEnumerator Routine(string text)
        {
            EventLog.Add(m_Tag + ".Routine(" + text + ").0");
            yield return null;
            EventLog.Add(m_Tag + ".Routine(" + text + ").1");
        }

        void DestroysGameObject() { EventLog.Add(m_Tag + ".DestroysGameObject"); LifeCycleNative.DestroyGameObjectOf(this); }
    }

    // Drives Invoke, InvokeRepeating and CancelInvoke from script, as games do.
    public class InvokeDriver : MonoBehaviour
    {
        public static string s_Error;

        void Tick() { EventLog.Add("Tick"); }
        void Repeat() { EventLog.Add("Repeat"); }

        public void ScheduleOnce(float delay) { Invoke("Tick", delay); }
        public void ScheduleRepeating(float delay, float rate) { InvokeRepeating("Repeat", delay, rate); }
        public void Cancel(string name) { CancelInvoke(name); }
        public void CancelAll() { CancelInvoke(); }
        public bool Pending(string name) { return IsInvoking(name); }
        public bool AnyPending() { return IsInvoking(); }

        public void TryRepeatRate(float rate)
        {
            s_Error = null;
            try { InvokeRepeating("Repeat", 1.0f, rate); }
            catch (MirelException e) { s_Error = e.Message; }
        }
    }

    // Coroutine shapes, all started from the host through the bindings.
    public class CoroutineRunner : MonoBehaviour
    {
        public static string s_Error;
        public Coroutine m_Last;

        IEnumerator Ticker(string name)
        {
            for (int i = 0; i < 3; ++i)
            {
                EventLog.Add(name + i);
                yield return null;
            }
            EventLog.Add(name + ".end");
        }

        IEnumerator Immediate()
        {
            EventLog.Add("Immediate");
            yield break;
        }

        IEnumerator Sleeper(float seconds)
        {
            EventLog.Add("Sleeper.0");
            yield return new WaitForSeconds(seconds);
            EventLog.Add("Sleeper.1");
        }

        IEnumerator Inner()
        {
            EventLog.Add("Inner.0");
            yield return null;
            EventLog.Add("Inner.1");
            yield return null;
            EventLog.Add("Inner.end");
        }

        IEnumerator Outer()
        {
            EventLog.Add("Outer.0");
            yield return StartCoroutine(Inner());
            EventLog.Add("Outer.end");
        }

        IEnumerator WaitsForEnded()
        {
            Coroutine ended = StartCoroutine(Immediate());
            EventLog.Add("ended is " + (ended == null ? "null" : "set"));
            Coroutine finished = StartCoroutine("Ticker", "T");
            yield return null;
            yield return finished;
            EventLog.Add("WaitsForEnded.end");
        }

        IEnumerator Fixed()
        {
            EventLog.Add("Fixed.0");
            yield return new WaitForFixedUpdate();
            EventLog.Add("Fixed.1");
        }

        IEnumerator EndOfFrame()
        {
            EventLog.Add("EndOfFrame.0");
            yield return new WaitForEndOfFrame();
            EventLog.Add("EndOfFrame.1");
        }

        IEnumerator ThrowsInMoveNext()
        {
            EventLog.Add("Throws.0");
            yield return null;
            throw new InvalidOperationException("coroutine fails");
        }

        IEnumerator WaitsForThrower()
        {
            yield return StartCoroutine("ThrowsInMoveNext");
            EventLog.Add("WaitsForThrower.resumed");
        }

        IEnumerator StopsAllInside()
        {
            EventLog.Add("StopsAll.0");
            StopAllCoroutines();
            yield return null;
            EventLog.Add("StopsAll.1");
        }

        void Update() { EventLog.Add("Update"); }

        public void StartByName(string name) { m_Last = StartCoroutine(name); }
        public void StartByNameWith(string name, string argument) { m_Last = StartCoroutine(name, argument); }
        public void StartSleeper(float seconds) { m_Last = StartCoroutine(Sleeper(seconds)); }
        public void StartOuter() { m_Last = StartCoroutine(Outer()); }
        public void StartTwoWaitersOn()
        {
            Coroutine inner = StartCoroutine(Inner());
            StartCoroutine(WaitOn(inner, "W1"));
            StartCoroutine(WaitOn(inner, "W2"));
        }

        IEnumerator WaitOn(Coroutine other, string name)
        {
            yield return other;
            EventLog.Add(name + ".resumed");
        }

        public void Stop(string name) { StopCoroutine(name); }
        public void StopAll() { StopAllCoroutines(); }

        public void TryStartNullRoutine()
        {
            s_Error = null;
            try { StartCoroutine((IEnumerator)null); }
            catch (NullReferenceException e) { s_Error = e.Message; }
        }

        public void TryStartByName()
        {
            s_Error = null;
            try { StartCoroutine("Immediate"); s_Error = "started"; }
            catch (NullReferenceException e) { s_Error = "NullReferenceException(" + e.Message + ")"; }
        }

        // Disables the behaviour and reads the flag back at once.
        public void DisableAndRead()
        {
            s_Error = null;
            try { enabled = false; s_Error = "enabled=" + enabled; }
            catch (NullReferenceException e) { s_Error = "NullReferenceException(" + e.Message + ")"; }
        }
    }
}

namespace MirelTests
{
    // A second script class of the recorder, given its own execution order by the tests.
    public class EarlyRecorder : LifeCycleRecorder
    {
    }

    // An Update with a parameter is refused by the method cache: only LateUpdate runs.
    public class WrongUpdateSignature : MonoBehaviour
    {
        void Update(int frame) { EventLog.Add("Update"); }
        void LateUpdate() { EventLog.Add("LateUpdate"); }
    }
}

namespace MirelTests
{
    // Shapes of the component-requirement and edit-mode attributes.
    [RequireComponent(typeof(MessageReceiver))]
    public class NeedsReceiver : MonoBehaviour
    {
        void Awake() { EventLog.Add("NeedsReceiver.Awake"); }
    }

    [RequireComponent(typeof(MessageReceiver), typeof(LifeCycleRecorder))]
    [RequireComponent(typeof(InvokeDriver))]
    public class NeedsThree : MonoBehaviour
    {
    }

    [RequireComponent(typeof(InvokeDriver))]
    public class InheritsRequirement : NeedsReceiver
    {
    }

    [ExecuteInEditMode]
    public class EditModeScript : MonoBehaviour
    {
    }

    public class DerivedFromEditModeScript : EditModeScript
    {
    }
}
