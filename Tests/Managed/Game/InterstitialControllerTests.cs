using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelGameTests
{
    [TestFixture]
    public class InterstitialControllerTests
    {
        AdServicesBed bed;

        [SetUp]
        public void Open() { bed = new AdServicesBed(); }

        [TearDown]
        public void Close() { bed.Dispose(); }

        [Test]
        public void TheServiceIsSetUpOnceAndOnlyOnceTheProviderSwitchExists()
        {
            AdServiceCalls.UseDeviceType(3);
            InterstitialController early = bed.Make<InterstitialController>();
            Assert.AreSame(early, InterstitialController.Instance);
            Assert.IsFalse(InterstitialController.Initialised, "no switch yet: nothing is set up");
            early.ShowPlacementA();
            early.ShowPlacementB();
            CollectionAssert.IsEmpty(AdServiceCalls.TakeLines());
            Assert.IsNull(early.RequesterA);
            Assert.IsNull(early.RequesterB);

            bed.Provider(0);
            InterstitialController later = bed.Make<InterstitialController>();
            Assert.AreSame(later, InterstitialController.Instance, "the most recently awakened controller is the one used");
            Assert.IsTrue(InterstitialController.Initialised);
            CollectionAssert.AreEqual(new[] { "_adBurstInit|" + AdServicesBed.PadId + "|" + AdServicesBed.PadSignature },
                                      AdServiceCalls.TakeLines());
            InterstitialController again = bed.Make<InterstitialController>();   // the menu loaded again
            early.InitService();
            CollectionAssert.IsEmpty(AdServiceCalls.TakeLines(), "set up once a process");
            Assert.AreSame(again, InterstitialController.Instance);
            Assert.IsNull(later.ServiceComponent, "no manager is made on the controller's object");
            StringAssert.Contains("InterstitialController: setting up interstitials for an iPad", Frames.WatchedMessages());
            AdServicesBed.AssertNoSecretLogged();
        }

        [Test]
        public void InitServiceCountsEveryDeviceButAnIPhoneAsAnIPad()
        {
            var cases = new[] { new { type = 1, pad = false }, new { type = 4, pad = false }, new { type = 7, pad = false },
                                new { type = 3, pad = true }, new { type = 5, pad = true }, new { type = 6, pad = true },
                                new { type = 2, pad = true } };
            bed.Provider(0);
            foreach (var c in cases)
            {
                AdServiceCalls.UseDeviceType(c.type);
                InterstitialController.Initialised = false;   // as a new process
                InterstitialController controller = bed.Make<InterstitialController>();
                string expected = "_adBurstInit|" + (c.pad ? AdServicesBed.PadId + "|" + AdServicesBed.PadSignature
                                                           : AdServicesBed.PhoneId + "|" + AdServicesBed.PhoneSignature);
                CollectionAssert.AreEqual(new[] { expected }, AdServiceCalls.TakeLines(), "device type " + c.type);
                Object.DestroyImmediate(controller.gameObject);
            }
            AdServicesBed.AssertNoSecretLogged();
        }

        [Test]
        public void WithInterstitialsTheButtonShowsNothingAfterALevelAnInterstitialAndStartUpPlacementsStillAsk()
        {
            AdServiceCalls.UseDeviceType(1);
            bed.Provider(0);
            InterstitialController controller = bed.Make<InterstitialController>();
            AdServiceCalls.TakeLines();

            controller.ShowPlacementA();
            controller.ShowButtonPlacement();
            Assert.IsNull(controller.RequesterA);
            CollectionAssert.IsEmpty(AdServiceCalls.TakeLines());

            controller.ShowPlacementB();
            controller.Show();
            CollectionAssert.AreEqual(new[] { "_adBurstShowInterstitial|LevelEnd", "_adBurstShowInterstitial|LevelEnd" },
                                      AdServiceCalls.TakeLines());
            Assert.IsNull(controller.RequesterB);
            StringAssert.Contains("InterstitialController: after the level, provider 0", Frames.WatchedMessages());

            controller.ShowPlacementC();
            controller.ShowPlacementD();
            Assert.AreEqual("game_launch", controller.RequesterC.placement);
            Assert.AreEqual("game_launch_quiet", controller.RequesterD.placement);
            Assert.AreEqual(1, controller.RequesterC.RequestCount);
            Assert.AreEqual(1, controller.RequesterD.RequestCount);
            Assert.AreEqual(2, controller.GetComponents(typeof(PromoNestPlacementRequester)).Length);
        }

        [Test]
        public void WithPlacementsEachPointMakesItsRequesterOnceAndAsksItAgainOnEveryShow()
        {
            AdServiceCalls.UseDeviceType(3);
            bed.Provider(1);
            InterstitialController controller = bed.Make<InterstitialController>();
            Assert.IsTrue(InterstitialController.Initialised);
            CollectionAssert.IsEmpty(AdServiceCalls.TakeLines(), "placements need no interstitial set-up");

            controller.ShowPlacementA();
            controller.ShowPlacementB();
            PromoNestPlacementRequester first = controller.RequesterB;
            controller.ShowPlacementB();
            controller.Show();
            controller.ShowPlacementC();
            CollectionAssert.IsEmpty(AdServiceCalls.TakeLines(), "no interstitial is shown");
            Assert.AreSame(first, controller.RequesterB, "the second show reuses the requester");
            Assert.AreEqual(3, controller.RequesterB.RequestCount);
            Assert.AreEqual(1, controller.RequesterA.RequestCount);
            Assert.AreEqual("level_select", controller.RequesterA.placement);
            Assert.AreEqual("level_end", controller.RequesterB.placement);
            Assert.AreEqual(3, controller.GetComponents(typeof(PromoNestPlacementRequester)).Length, "A, B and C, one each");
        }
    }
}
