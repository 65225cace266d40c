using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Threading;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    // The local desktop store bridge as this test bed links it: the hook's calls reach it, and
    // these controls steer and read it.
    internal static class KilnBridge
    {
        [DllImport("__Internal", EntryPoint = "KilnBridgeTest_Configure")] public static extern void Configure(string section);
        [DllImport("__Internal", EntryPoint = "KilnBridgeTest_CallCount")] public static extern ulong CallCount();
        [DllImport("__Internal", EntryPoint = "KilnBridgeTest_Setters")] static extern IntPtr SettersText();
        [DllImport("__Internal", EntryPoint = "KilnBridgeTest_OverlayFromOtherThread")] public static extern void OverlayFromOtherThread(int active);
        [DllImport("__Internal", EntryPoint = "KilnBridgeTest_Packet")] public static extern void Packet(int length, int first);
        [DllImport("__Internal", EntryPoint = "KilnBridgeTest_Queued")] public static extern int Queued();

        [DllImport("__Internal", EntryPoint = "KilnBridgeTest_TakeRequests")] static extern IntPtr TakeRequestsText();

        public static string Setters() { return Marshal.PtrToStringAnsi(SettersText()); }
        // "FindOrCreate <board> <sort> <display>", "Download <board> <start> <end>", "Score <board> <score>".
        public static string TakeRequests() { return Marshal.PtrToStringAnsi(TakeRequestsText()); }

        // A board of `count` entries P00, P01, ... with times 1000, 1010, ...
        public static string Board(string name, int count, bool known)
        {
            var entries = new List<string>();
            for (int i = 0; i < count; ++i)
                entries.Add("{\"name\": \"P" + i.ToString("00", System.Globalization.CultureInfo.InvariantCulture) +
                            "\", \"score\": " + InvariantText.Format(1000 + 10 * i) + "}");
            return "\"" + name + "\": {\"known\": " + (known ? "true" : "false") + ", \"entries\": [" + string.Join(", ", entries.ToArray()) + "]}";
        }
    }

    // The device class, the bridge's script and the objects of one test; everything goes back
    // as it was.
    internal sealed class KilnBed : IDisposable
    {
        static readonly FieldInfo s_Computed = typeof(DeviceInfo).GetField("s_Computed", BindingFlags.NonPublic | BindingFlags.Static);
        static readonly FieldInfo s_Type = typeof(DeviceInfo).GetField("s_DeviceType", BindingFlags.NonPublic | BindingFlags.Static);

        readonly object m_Computed, m_Type;
        readonly List<GameObject> m_Made = new List<GameObject>();

        public KilnBed(int deviceType, string section)
        {
            m_Computed = s_Computed.GetValue(null);
            m_Type = s_Type.GetValue(null);
            s_Computed.SetValue(null, true);
            s_Type.SetValue(null, deviceType);
            Native.AnswerEditor(false);
            Frames.Run(2, 0.1);   // lets an earlier test's destructions pass
            KilnBridge.Configure(section);
            Frames.WatchLog();
        }

        public KilnLinkHook MakeHook()
        {
            GameObject holder = Make("KilnBridge");
            return (KilnLinkHook)holder.AddComponent(typeof(KilnLinkHook));
        }

        public GameObject Make(string name)
        {
            var made = new GameObject(name);
            m_Made.Add(made);
            return made;
        }

        public void Dispose()
        {
            Frames.UnwatchLog();
            foreach (GameObject made in m_Made)
                if (made != null)
                    Object.DestroyImmediate(made);
            Frames.Run(1, 0.1);
            KilnBridge.Configure("");
            Native.AnswerEditor(false);
            s_Computed.SetValue(null, m_Computed);
            s_Type.SetValue(null, m_Type);
        }

        public static int Count(string text, string part)
        {
            int count = 0;
            for (int at = text.IndexOf(part, StringComparison.Ordinal); at >= 0; at = text.IndexOf(part, at + part.Length, StringComparison.Ordinal))
                ++count;
            return count;
        }
    }

    // The store hook over the local bridge: the device class it lives on, the callbacks it
    // registers and keeps alive, the forwards it guards, packets, lobby slots and texts.
    [TestFixture]
    public class KilnLinkHookTests
    {
        const string Ada = "{\"persona\": \"Ada\", \"id\": 76561190000000001, \"leaderboards\": {\"Level02\": {\"entries\": []}}}";

        [Test]
        public void OnlyTheDesktopClassKeepsTheHookAndOnlyThereIsTheBridgeCalled()
        {
            foreach (int type in new[] { 1, 3, 4, 7, 5 })
                using (var bed = new KilnBed(type, Ada))
                {
                    KilnLinkHook hook = bed.MakeHook();
                    Frames.Run(1, 0.1);
                    if (type == 5)
                    {
                        Assert.IsTrue(hook != null && hook.Initialised, "desktop");
                        Assert.AreSame(hook, KilnLinkHook.Current);
                        Assert.Greater(KilnBridge.CallCount(), 30ul);
                        StringAssert.Contains(KilnLinkHook.PersonaPrefix + "Ada", Frames.WatchedMessages());
                    }
                    else
                    {
                        Assert.IsTrue(hook == null, "device type " + type + ": gone in Awake");
                        Assert.IsTrue(KilnLinkHook.Current == null, "device type " + type);
                        Assert.AreEqual(0ul, KilnBridge.CallCount(), "device type " + type + ": the bridge is never reached");
                    }
                }
        }

        [Test]
        public void TheThirtyOneSettersGoInTableOrderWithTheDisconnectSetterTwice()
        {
            using (var bed = new KilnBed(5, Ada))
            {
                bed.MakeHook();
                string[] expected =
                {
                    "Message", "DataReceived", "PersonaStateChange", "LobbyChatUpdate", "LobbyDataUpdated", "LobbyCreated",
                    "LobbyEntered", "LobbyGameCreated", "BeginAuthResponse", "P2PSessionRequest", "P2PSessionConnectFail",
                    "AvatarImageLoaded", "KilnServersConnected", "KilnServersDisconnected", "KilnServerConnectFailure",
                    "ServerListRefreshComplete", "IPCFailure", "KilnShutdown", "UserStatsReceived", "UserStatsStored",
                    "FindLeaderboard", "FindOrCreateLeaderboard", "SetLeaderboardScore", "DownloadLeaderboardEntries",
                    "AchievementStored", "GameOverlay", "KilnServersDisconnected", "PolicyResponse", "GSClientApprove",
                    "GSClientDeny", "GSClientKick",
                };
                for (int i = 0; i < expected.Length; ++i)
                    expected[i] = "Set" + expected[i] + "CallbackPtr";
                Assert.AreEqual(31, expected.Length);
                Assert.AreEqual(string.Join(";", expected), KilnBridge.Setters());
            }
        }

        [Test]
        public void ARefusedStartRegistersNothingAndTheGuardedForwardsLogAndAnswerNothing()
        {
            using (var bed = new KilnBed(5, "{\"init\": false, \"persona\": \"Ada\", \"id\": 12}"))
            {
                KilnLinkHook hook = bed.MakeHook();
                Assert.IsFalse(hook.Initialised);
                Assert.AreEqual("", KilnBridge.Setters(), "no callback is registered");
                StringAssert.Contains(KilnLinkHook.InitFailedText, Frames.WatchedMessages());
                Frames.Run(3, 0.1);
                Assert.AreEqual(1ul, KilnBridge.CallCount(), "only the start: no pump, no stats request");

                var guarded = new KeyValuePair<string, Func<object>>[]
                {
                    new KeyValuePair<string, Func<object>>("FindLeaderboard", () => { hook.FindLeaderboard("Level02"); return null; }),
                    new KeyValuePair<string, Func<object>>("FindOrCreateLeaderboard", () => { hook.FindOrCreateLeaderboard("Level02"); return null; }),
                    new KeyValuePair<string, Func<object>>("FindOrCreateLeaderboardSpecific", () => { hook.FindOrCreateLeaderboardSpecific("Level02", 1, 3); return null; }),
                    new KeyValuePair<string, Func<object>>("SetLeaderboardScore", () => { hook.SetLeaderboardScore("Level02", 5); return null; }),
                    new KeyValuePair<string, Func<object>>("DownloadLeaderboardEntries", () => { hook.DownloadLeaderboardEntries("Level02", 0, 11); return null; }),
                    new KeyValuePair<string, Func<object>>("GetLeaderboardID", () => hook.GetLeaderboardID("Level02")),
                    new KeyValuePair<string, Func<object>>("StoreAchievement", () => { hook.StoreAchievement("FirstWin"); return null; }),
                    new KeyValuePair<string, Func<object>>("ClearAchievement", () => { hook.ClearAchievement("FirstWin"); return null; }),
                    new KeyValuePair<string, Func<object>>("GetAchievement", () => hook.GetAchievement("FirstWin")),
                    new KeyValuePair<string, Func<object>>("RequestCurrentStats", () => { hook.RequestCurrentStats(); return null; }),
                    new KeyValuePair<string, Func<object>>("ActivateOverlayToWebPage", () => { hook.ActivateOverlayToWebPage("https://x.invalid/"); return null; }),
                };
                foreach (var call in guarded)
                {
                    Frames.UnwatchLog();
                    Frames.WatchLog();
                    object answer = call.Value();
                    Assert.AreEqual(1, KilnBed.Count(Frames.WatchedMessages(), KilnLinkHook.NotInitialisedText), call.Key);
                    if (answer != null)
                        Assert.AreEqual(answer is bool ? (object)false : (object)0ul, answer, call.Key);
                }
                Assert.AreEqual(1ul, KilnBridge.CallCount(), "no guarded forward reached the bridge");

                // In the editor the answer is the same and nothing is logged.
                Native.AnswerEditor(true);
                Frames.UnwatchLog();
                Frames.WatchLog();
                Assert.AreEqual(0ul, hook.GetLeaderboardID("Level02"));
                Assert.AreEqual(0, KilnBed.Count(Frames.WatchedMessages(), KilnLinkHook.NotInitialisedText));

                // The plain forwards ask the bridge all the same.
                Assert.AreEqual("Ada", hook.GetPersonaName());
                Assert.AreEqual(12ul, hook.GetLocalUserKilnID());
                Assert.AreEqual(3ul, KilnBridge.CallCount());
            }
        }

        [Test]
        public void CallbacksArriveOnlyInTheHooksUpdateOnTheMainThreadWhoeverRaisedThem()
        {
            using (var bed = new KilnBed(5, Ada))
            {
                KilnLinkHook hook = bed.MakeHook();
                int mainThread = Thread.CurrentThread.ManagedThreadId;
                var heard = new List<string>();
                hook.MessageEvent += active => heard.Add("overlay " + active + " on " + (Thread.CurrentThread.ManagedThreadId == mainThread ? "main" : "other"));
                hook.LeaderboardFound += (name, found) => heard.Add("found " + name + " " + found);

                KilnBridge.OverlayFromOtherThread(1);
                hook.FindOrCreateLeaderboardSpecific("Level02", 1, 3);
                Assert.AreEqual(0, heard.Count, "nothing arrives outside the pump");
                Assert.AreEqual(2, KilnBridge.Queued());
                Frames.Run(1, 0.1);
                CollectionAssert.AreEqual(new[] { "overlay True on main", "found Level02 True" }, heard);
                Assert.AreNotEqual(0ul, hook.GetLeaderboardID("Level02"), "known once found");
            }
        }

        [Test]
        public void AfterForcedCollectionsEveryKindOfCallbackStillArrives()
        {
            using (var bed = new KilnBed(5, Ada))
            {
                KilnLinkHook hook = bed.MakeHook();
                var heard = new List<string>();
                hook.MessageEvent += active => heard.Add("overlay " + active);
                hook.LeaderboardFound += (name, found) => heard.Add("found " + name + " " + found);
                hook.EntriesDownloaded += (first, entries) => heard.Add("entries " + first + " [" + entries + "]");
                for (int i = 0; i < 3; ++i)
                {
                    GC.Collect();
                    GC.WaitForPendingFinalizers();
                }
                hook.FindOrCreateLeaderboardSpecific("Level02", 1, 3);
                hook.ActivateOverlayToWebPage("https://profiles.invalid/1/stats");
                KilnBridge.Packet(3, 7);
                Frames.Run(1, 0.1);
                hook.SetLeaderboardScore("Level02", 4321);
                hook.DownloadLeaderboardEntries("Level02", 0, 11);
                Frames.Run(2, 0.1);
                CollectionAssert.AreEqual(new[] { "found Level02 True", "overlay True", "overlay False", "entries Level02 [Ada\n4321]" }, heard);
                Assert.AreEqual(1, hook.ReceivedPackets.Count);
                CollectionAssert.AreEqual(new byte[] { 7, 8, 9 }, hook.ReceivedPackets[0]);
                string log = Frames.WatchedMessages();
                StringAssert.Contains(KilnLinkHook.ScorePrefix + "True" + KilnLinkHook.ScoreSeparator + "Level02", log);
                StringAssert.Contains(KilnLinkHook.StatsReceivedText, log);
            }
        }

        [Test]
        public void FindAnswersAndTheOverlayRaiseTheirEventsOrWithoutSubscribersOnlyLog()
        {
            foreach (bool subscribed in new[] { true, false })
                using (var bed = new KilnBed(5, "{\"findOrCreate\": \"notFound\"}"))
                {
                    KilnLinkHook hook = bed.MakeHook();
                    var heard = new List<string>();
                    if (subscribed)
                    {
                        hook.MessageEvent += active => heard.Add("overlay " + active);
                        hook.LeaderboardFound += (name, found) => heard.Add("found " + name + " " + found);
                    }
                    hook.FindOrCreateLeaderboardSpecific("Missing", 1, 3);
                    hook.ActivateOverlayToWebPage("https://profiles.invalid/1/stats");
                    Frames.Run(3, 0.1);
                    if (subscribed)
                        CollectionAssert.AreEqual(new[] { "found Missing False", "overlay True", "overlay False" }, heard);
                    string log = Frames.WatchedMessages();
                    Assert.AreEqual(1, KilnBed.Count(log, KilnLinkHook.FindOrCreatePrefix + "False"), "subscribed " + subscribed);
                    Assert.AreEqual(1, KilnBed.Count(log, KilnLinkHook.OverlayPrefix + "True"));
                    Assert.AreEqual(1, KilnBed.Count(log, KilnLinkHook.OverlayPrefix + "False"));
                    Assert.AreEqual(0, Frames.WatchedErrors());
                }
        }

        [Test]
        public void ASubscriberThatThrowsIsLoggedEachTimeAndThePumpGoesOn()
        {
            using (var bed = new KilnBed(5, Ada))
            {
                KilnLinkHook hook = bed.MakeHook();
                var found = new List<string>();
                hook.MessageEvent += active => { throw new InvalidOperationException("subscriber fault " + active); };
                hook.LeaderboardFound += (name, isFound) => found.Add(name);
                hook.ActivateOverlayToWebPage("https://profiles.invalid/1/stats");
                Frames.Run(1, 0.1);
                Assert.AreEqual(1, Frames.WatchedErrors());
                hook.FindOrCreateLeaderboardSpecific("Level02", 1, 3);
                Frames.Run(2, 0.1);
                Assert.AreEqual(2, Frames.WatchedErrors(), "the close is logged too, in its own frame");
                StringAssert.Contains("subscriber fault False", Frames.WatchedMessages());
                CollectionAssert.AreEqual(new[] { "Level02" }, found, "later callbacks still arrive");
            }
        }

        [Test]
        public void LobbySlotsFillInOrderOnceEachAndTheListIsANewOneEachTime()
        {
            using (var bed = new KilnBed(5, Ada))
            {
                KilnLinkHook hook = bed.MakeHook();
                var cases = new[]
                {
                    new { add = new ulong[] { 7, 7 }, slots = new ulong[] { 7, 0, 0, 0 } },
                    new { add = new ulong[] { 11, 12, 13, 14, 15 }, slots = new ulong[] { 11, 12, 13, 14 } },
                    new { add = new ulong[] { 21, 22, 21, 23 }, slots = new ulong[] { 21, 22, 23, 0 } },
                };
                foreach (var c in cases)
                {
                    foreach (LobbyMemberSlot slot in hook.LobbyMembers)
                        slot.KilnId = 0;
                    foreach (ulong id in c.add)
                        hook.AddLobbyMember(id);
                    var ids = new List<ulong>();
                    foreach (LobbyMemberSlot slot in hook.LobbyMembers)
                        ids.Add(slot.KilnId);
                    CollectionAssert.AreEqual(c.slots, ids, string.Join(",", Array.ConvertAll(c.add, id => id.ToString())));
                }
                List<LobbyMemberSlot> first = hook.GetLobbyMembers(), second = hook.GetLobbyMembers();
                Assert.AreNotSame(first, second);
                first.Clear();
                Assert.AreEqual(4, hook.GetLobbyMembers().Count, "the slots stay");
                Assert.AreSame(hook.LobbyMembers[2], second[2], "the slot objects are shared");
            }
        }

        [Test]
        public void PacketsAreBoundedOldestFirstAndALengthPastTheArrayIsRefused()
        {
            using (var bed = new KilnBed(5, Ada))
            {
                KilnLinkHook hook = bed.MakeHook();
                for (int i = 0; i < KilnLinkHook.MaxReceivedPackets + 44; ++i)
                    KilnLinkHook.QueuePacket(2, new byte[] { (byte)i, (byte)(i >> 8), 99 });
                Assert.AreEqual(KilnLinkHook.MaxReceivedPackets, hook.ReceivedPackets.Count);
                CollectionAssert.AreEqual(new byte[] { 44, 0 }, hook.ReceivedPackets[0], "the oldest went first");
                CollectionAssert.AreEqual(new byte[] { 43, 1 }, hook.ReceivedPackets[KilnLinkHook.MaxReceivedPackets - 1]);

                hook.ReceivedPackets.Clear();
                foreach (var bad in new[] { new { length = 4, bytes = new byte[3] }, new { length = -1, bytes = new byte[3] }, new { length = 1, bytes = (byte[])null } })
                    KilnLinkHook.QueuePacket(bad.length, bad.bytes);
                Assert.AreEqual(0, hook.ReceivedPackets.Count);
                Assert.AreEqual(3, KilnBed.Count(Frames.WatchedMessages(), KilnLinkHook.PacketRefusedPrefix));
                KilnLinkHook.QueuePacket(0, new byte[0]);
                Assert.AreEqual(1, hook.ReceivedPackets.Count, "an empty packet is still a packet");
            }
        }

        [Test]
        public void TextsFromTheBridgeAreReadNoFurtherThanTheirLimit()
        {
            int size = KilnLinkHook.MaxTextBytes + 5000;
            IntPtr unterminated = Marshal.AllocHGlobal(size);
            try
            {
                for (int i = 0; i < size; ++i)
                    Marshal.WriteByte(unterminated, i, (byte)'a');
                Assert.AreEqual(KilnLinkHook.MaxTextBytes, KilnLinkHook.ReadText(unterminated).Length);
                Marshal.WriteByte(unterminated, 3, 0);
                Assert.AreEqual("aaa", KilnLinkHook.ReadText(unterminated));
                byte[] utf8 = System.Text.Encoding.UTF8.GetBytes("Zoë\0");
                Marshal.Copy(utf8, 0, unterminated, utf8.Length);
                Assert.AreEqual("Zoë", KilnLinkHook.ReadText(unterminated));
                Assert.AreEqual("", KilnLinkHook.ReadText(IntPtr.Zero));
            }
            finally
            {
                Marshal.FreeHGlobal(unterminated);
            }
        }

        [Test]
        public void DestroyingTheHookShutsTheBridgeDownAndADuplicateNeverTouchesIt()
        {
            using (var bed = new KilnBed(5, Ada))
            {
                KilnLinkHook hook = bed.MakeHook();
                ulong calls = KilnBridge.CallCount();
                KilnLinkHook duplicate = bed.MakeHook();
                Assert.AreEqual(calls, KilnBridge.CallCount(), "a duplicate calls nothing");
                Frames.Run(1, 0.1);
                Assert.IsTrue(duplicate == null);
                Assert.AreSame(hook, KilnLinkHook.Instance);
                Object.DestroyImmediate(hook.gameObject);
                Assert.IsTrue(KilnLinkHook.Current == null);
                StringAssert.Contains(KilnLinkHook.ShutdownText, Frames.WatchedMessages());
            }
        }
    }
}
