using System.Collections.Generic;
using MirelEngine;
using NUnit.Framework;
using Object = MirelEngine.Object;

namespace MirelTests
{
    // The physics API from a script: ray casts with their defaults and closed-form answers, the
    // hit's derived members, the managed Collision over a table of contact pairs, wheels, joints,
    // constant forces, the physics shortcuts, and calls on destroyed components.
    [TestFixture]
    public class PhysicsBindingTests
    {
        const float Tolerance = 1e-4f;
        readonly List<GameObject> created = new List<GameObject>();

        GameObject Make(string name, Vector3 position)
        {
            var gameObject = new GameObject(name);
            created.Add(gameObject);
            gameObject.transform.position = position;
            return gameObject;
        }

        // A unit box at the position, static unless a body is asked for.
        BoxCollider Box(string name, Vector3 position, bool withBody)
        {
            GameObject gameObject = Make(name, position);
            var box = (BoxCollider)gameObject.AddComponent(typeof(BoxCollider));
            if (withBody)
                gameObject.AddComponent(typeof(Rigidbody));
            return box;
        }

        [TearDown]
        public void DestroyCreated()
        {
            foreach (GameObject gameObject in created)
                Object.DestroyImmediate(gameObject);
            created.Clear();
        }

        static void AssertNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, Tolerance, what + " x");
            Assert.AreEqual(expected.y, actual.y, Tolerance, what + " y");
            Assert.AreEqual(expected.z, actual.z, Tolerance, what + " z");
        }

        [Test]
        public void ARaycastReportsPointNormalDistanceAndColliderOfTheNearestFace()
        {
            BoxCollider near = Box("near", new Vector3(0.0f, 0.0f, 5.0f), false);
            Box("far", new Vector3(0.0f, 0.0f, 9.0f), false);
            RaycastHit hit;
            // Direction given unnormalised: the call normalises it.
            Assert.IsTrue(Physics.Raycast(new Vector3(0.0f, 0.25f, 0.0f), new Vector3(0.0f, 0.0f, 3.0f), out hit, 100.0f, -1));
            AssertNear(new Vector3(0.0f, 0.25f, 4.5f), hit.point, "point on the near face");
            AssertNear(new Vector3(0.0f, 0.0f, -1.0f), hit.normal, "normal against the ray");
            Assert.AreEqual(4.5f, hit.distance, Tolerance);
            Assert.AreSame(near, hit.collider);
            Assert.IsNull(hit.rigidbody);
            Assert.AreSame(near.transform, hit.transform);
            Assert.IsTrue(Physics.Raycast(new Vector3(0.0f, 0.25f, 0.0f), Vector3.forward, 100.0f, -1));
            Assert.IsFalse(Physics.Raycast(new Vector3(0.0f, 0.25f, 0.0f), Vector3.forward, 4.0f, -1));
        }

        [Test]
        public void TheRayOverloadsUseAnUnlimitedDistanceAndLeaveLayerTwoOut()
        {
            BoxCollider far = Box("far", new Vector3(0.0f, 0.0f, 50000.0f), false);
            var ray = new Ray(Vector3.zero, Vector3.forward);
            RaycastHit hit;
            Assert.IsTrue(Physics.Raycast(ray, out hit));
            Assert.AreEqual(49999.5f, hit.distance, 0.01f);
            far.gameObject.layer = 2;
            Assert.IsFalse(Physics.Raycast(ray, out hit), "the default mask -5 leaves out layer 2");
            Assert.IsTrue(Physics.Raycast(ray, out hit, float.PositiveInfinity, -1));
            Assert.IsTrue(Physics.Raycast(ray, float.PositiveInfinity, 1 << 2));
        }

        [Test]
        public void AMissOrAShortDirectionLeavesANullColliderAndTheOtherFieldsAsTheyWere()
        {
            Box("target", new Vector3(0.0f, 0.0f, 5.0f), false);
            RaycastHit hit;
            Assert.IsTrue(Physics.Raycast(new Ray(Vector3.zero, Vector3.forward), out hit));
            Vector3 point = hit.point;
            Assert.IsFalse(Physics.Raycast(Vector3.zero, Vector3.up, out hit, 10.0f, -1));
            Assert.IsNull(hit.collider);
            Assert.IsNull(hit.rigidbody);
            Assert.IsNull(hit.transform);
            AssertNear(point, hit.point, "a miss writes no point");
            foreach (float length in new[] { 0.0f, 0.000001f, 0.00001f })
            {
                Assert.IsTrue(Physics.Raycast(new Ray(Vector3.zero, Vector3.forward), out hit));
                Assert.IsFalse(Physics.Raycast(Vector3.zero, new Vector3(0.0f, 0.0f, length), out hit, 10.0f, -1), "length " + length);
                Assert.IsNull(hit.collider, "length " + length);
                Assert.IsFalse(Physics.Raycast(Vector3.zero, new Vector3(0.0f, 0.0f, length), 10.0f, -1), "length " + length);
            }
        }

        [Test]
        public void AHitOnAChildColliderNamesTheBodysTransform()
        {
            GameObject truck = Make("truck", new Vector3(0.0f, 0.0f, 5.0f));
            var body = (Rigidbody)truck.AddComponent(typeof(Rigidbody));
            body.isKinematic = true;
            GameObject bed = Make("bed", new Vector3(0.0f, 0.0f, 5.0f));
            bed.transform.parent = truck.transform;
            var box = (BoxCollider)bed.AddComponent(typeof(BoxCollider));
            RaycastHit hit;
            Assert.IsTrue(Physics.Raycast(new Ray(Vector3.zero, Vector3.forward), out hit));
            Assert.AreSame(box, hit.collider);
            Assert.AreSame(body, hit.rigidbody);
            Assert.AreSame(truck.transform, hit.transform);
            Assert.AreSame(body, box.attachedRigidbody);
        }

        [Test]
        public void EachSideOfAContactPairSeesTheOtherSide()
        {
            BoxCollider ground = Box("ground", new Vector3(0.0f, -10.0f, 0.0f), false);
            BoxCollider crate = Box("crate", new Vector3(3.0f, -10.0f, 0.0f), true);
            BoxCollider barrel = Box("barrel", new Vector3(6.0f, -10.0f, 0.0f), true);
            var velocity = new Vector3(1.0f, -2.0f, 3.0f);
            var pairs = new[] { new[] { crate, ground }, new[] { ground, crate }, new[] { crate, barrel } };
            foreach (BoxCollider[] pair in pairs)
            {
                foreach (bool toSecond in new[] { false, true })
                {
                    string what = pair[0].name + "/" + pair[1].name + (toSecond ? " to the second" : " to the first");
                    BoxCollider receiver = toSecond ? pair[1] : pair[0];
                    BoxCollider other = toSecond ? pair[0] : pair[1];
                    Collision collision = Native.MakeCollision(pair[0], pair[1], ref velocity, toSecond, 2);
                    Assert.IsNotNull(collision, what);
                    AssertNear(toSecond ? velocity : -velocity, collision.relativeVelocity, what + " velocity");
                    Assert.AreSame(other, collision.collider, what);
                    Assert.AreSame(other.attachedRigidbody, collision.rigidbody, what);
                    Assert.AreSame(other.gameObject, collision.gameObject, what);
                    Assert.AreEqual(2, collision.contacts.Length, what);
                    for (int i = 0; i < 2; ++i)
                    {
                        ContactPoint contact = collision.contacts[i];
                        AssertNear(new Vector3(i, 0.0f, 0.0f), contact.point, what + " point");
                        AssertNear(toSecond ? Vector3.down : Vector3.up, contact.normal, what + " normal");
                        Assert.AreSame(receiver, contact.thisCollider, what);
                        Assert.AreSame(other, contact.otherCollider, what);
                    }
                }
            }
            var none = Native.MakeCollision(crate, ground, ref velocity, false, 0);
            Assert.IsNotNull(none.contacts);
            Assert.AreEqual(0, none.contacts.Length);
        }

        // A flat square of the given height, as a ground piece's collision strip.
        static Mesh Plate(float height)
        {
            var mesh = new Mesh();
            SetPlate(mesh, height);
            return mesh;
        }

        static void SetPlate(Mesh mesh, float height)
        {
            mesh.vertices = new[] { new Vector3(-5, height, -5), new Vector3(-5, height, 5), new Vector3(5, height, 5), new Vector3(5, height, -5) };
            mesh.triangles = new[] { 0, 2, 1, 0, 3, 2 };
        }

        static float TopUnder(Vector3 origin)
        {
            RaycastHit hit;
            Assert.IsTrue(Physics.Raycast(origin, Vector3.down, out hit, 100.0f, -1), "the ray from " + origin + " hits the mesh");
            return hit.point.y;
        }

        [Test]
        public void AMeshColliderTakesItsShapeFromTheMeshItIsGivenAndRebuildsItWhenGivenItAgainAfterNull()
        {
            Mesh mesh = Plate(1.0f);
            GameObject ground = Make("ground", Vector3.zero);
            var collider = (MeshCollider)ground.AddComponent(typeof(MeshCollider));
            collider.sharedMesh = mesh;
            Assert.AreSame(mesh, collider.sharedMesh);
            Assert.AreEqual(1.0f, TopUnder(new Vector3(0.5f, 10.0f, 0.5f)), Tolerance);

            collider.sharedMesh = null;
            Assert.IsNull(collider.sharedMesh);
            RaycastHit miss;
            Assert.IsFalse(Physics.Raycast(new Vector3(0.5f, 10.0f, 0.5f), Vector3.down, out miss, 100.0f, -1), "no mesh, no shape");

            // The editor's way of refreshing a collider after it rewrote the mesh in place.
            SetPlate(mesh, 3.0f);
            collider.sharedMesh = mesh;
            Assert.AreSame(mesh, collider.sharedMesh);
            Assert.AreEqual(3.0f, TopUnder(new Vector3(0.5f, 10.0f, 0.5f)), Tolerance);
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void WheelSettingsAreStoredAndTheGroundHitIsLeftAloneInTheAir()
        {
            GameObject car = Make("car", new Vector3(0.0f, 500.0f, 0.0f));
            car.AddComponent(typeof(Rigidbody));
            var wheel = (WheelCollider)car.AddComponent(typeof(WheelCollider));
            wheel.radius = 0.45f;
            Assert.AreEqual(0.45f, wheel.radius);
            JointSpring spring = wheel.suspensionSpring;
            spring.spring = 2500.0f;
            Assert.AreEqual(1.0f, wheel.suspensionSpring.spring, "a copy until written back");
            wheel.suspensionSpring = spring;
            Assert.AreEqual(2500.0f, wheel.suspensionSpring.spring);
            WheelFrictionCurve curve = wheel.forwardFriction;
            curve.stiffness = 0.5f;
            wheel.forwardFriction = curve;
            wheel.motorTorque = 10.0f;
            Native.StepPhysics(0.02f, 1);
            var hit = new WheelHit();
            Assert.IsFalse(wheel.GetGroundHit(out hit));
            Assert.AreEqual(0.0f, hit.force);
            Assert.Greater(wheel.rpm, 0.0f, "a free wheel spins up under its motor");
        }

        [Test]
        public void AConstantForceSetFromAScriptActsFromTheNextFixedStep()
        {
            GameObject ball = Make("ball", new Vector3(0.0f, 1000.0f, 0.0f));
            var body = (Rigidbody)ball.AddComponent(typeof(Rigidbody));
            body.mass = 2.0f;
            body.drag = 0.0f;
            var push = (ConstantForce)ball.AddComponent(typeof(ConstantForce));
            push.force = new Vector3(4.0f, 0.0f, 0.0f);
            Assert.AreEqual(0.0f, body.velocity.x, "nothing before the step");
            Native.StepPhysics(0.02f, 10);
            Assert.AreEqual(4.0f / 2.0f * 10 * 0.02f, body.velocity.x, Tolerance);
            Assert.AreSame(push, ball.constantForce);
            Assert.AreSame(body, ball.rigidbody);
            Assert.AreSame(body, push.rigidbody);
            Assert.IsNull(ball.collider);
            Assert.IsNull(ball.hingeJoint);
        }

        [Test]
        public void AnAngularDriveIsACopyUntilWrittenBack()
        {
            GameObject passenger = Make("passenger", Vector3.zero);
            passenger.AddComponent(typeof(Rigidbody));
            var joint = (ConfigurableJoint)passenger.AddComponent(typeof(ConfigurableJoint));
            JointDrive drive = joint.angularXDrive;
            drive.positionSpring = 40.0f;
            drive.mode = 3;
            Assert.AreEqual(0.0f, Native.AngularXDriveSpring(joint));
            joint.angularXDrive = drive;
            Assert.AreEqual(40.0f, Native.AngularXDriveSpring(joint));
            joint.connectedBody = null;
            joint.axis = Vector3.up;
            joint.anchor = Vector3.one;
        }

        [Test]
        public void CallsOnADestroyedComponentRaiseNullReference()
        {
            GameObject box = Make("box", Vector3.zero);
            var body = (Rigidbody)box.AddComponent(typeof(Rigidbody));
            var wheel = (WheelCollider)box.AddComponent(typeof(WheelCollider));
            Object.DestroyImmediate(body);
            Object.DestroyImmediate(wheel);
            Assert.Throws<System.NullReferenceException>(() => { Vector3 v = body.velocity; });
            Assert.Throws<System.NullReferenceException>(() => body.AddForce(Vector3.up));
            Assert.Throws<System.NullReferenceException>(() => { float r = wheel.rpm; });
        }
    }
}
