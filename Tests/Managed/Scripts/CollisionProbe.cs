using System.Globalization;
using MirelEngine;

namespace MirelTests
{
    // The script of the collision-drop test scenes: it logs each collision message with the other
    // party and the first contact's point and normal, and its object's height every frame.
    public class CollisionProbe : MonoBehaviour
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        void OnCollisionEnter(Collision collision)
        {
            ContactPoint contact = collision.contacts[0];
            Debug.Log("CollisionProbe enter " + collision.gameObject.name + " " + collision.contacts.Length.ToString(CultureInfo.InvariantCulture) +
                      " " + F(contact.point.x) + " " + F(contact.point.y) + " " + F(contact.point.z) + " " + F(contact.normal.x) +
                      " " + F(contact.normal.y) + " " + F(contact.normal.z) + " " + (contact.thisCollider.gameObject == gameObject ? "own" : "other"));
        }

        void Update()
        {
            Debug.Log("CollisionProbe height " + F(transform.position.y));
        }
    }

    // Throws in every collision message: the physics step must log it and go on.
    public class ThrowingCollisionProbe : MonoBehaviour
    {
        void OnCollisionEnter(Collision collision)
        {
            throw new System.InvalidOperationException("ThrowingCollisionProbe " + collision.gameObject.name);
        }
    }
}
