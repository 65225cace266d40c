// The reference side of the physics benchmarks: a raw Bullet world of unit boxes (1 kg) on a
// static ground box whose top is y = 0, with the solver iterations and angular damping the
// engine's bodies get (0.05 per second, as Bullet's damping factor).
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <vector>

class BulletBoxWorld
{
public:
    // awakeForever: the boxes never sleep; otherwise Bullet's thresholds match the engine's.
    template<class PositionFunction>
    BulletBoxWorld(int count, PositionFunction position, bool awakeForever)
        : m_Dispatcher(&m_Configuration), m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration),
          m_GroundShape(btVector3(200, 0.5f, 200)), m_BoxShape(btVector3(0.5f, 0.5f, 0.5f))
    {
        m_World.setGravity(btVector3(0, -9.81f, 0));
        m_World.getSolverInfo().m_numIterations = 8;
        m_Ground.setCollisionShape(&m_GroundShape);
        m_Ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        m_World.addCollisionObject(&m_Ground);
        btVector3 inertia;
        m_BoxShape.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < count; ++i)
        {
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &m_BoxShape, inertia);
            btRigidBody* body = new btRigidBody(info);
            const auto p = position(i);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            body->setDamping(0.0f, 1.0f - std::exp(-0.05f));
            if (awakeForever)
                body->setActivationState(DISABLE_DEACTIVATION);
            else
                body->setSleepingThresholds(0.15f, 0.14f);
            m_World.addRigidBody(body);
            m_Bodies.push_back(body);
        }
    }
    ~BulletBoxWorld()
    {
        for (btRigidBody* body : m_Bodies)
        {
            m_World.removeRigidBody(body);
            delete body;
        }
        m_World.removeCollisionObject(&m_Ground);
    }
    BulletBoxWorld(const BulletBoxWorld&) = delete;
    BulletBoxWorld& operator=(const BulletBoxWorld&) = delete;

    void Step(float seconds) { m_World.stepSimulation(seconds, 0, seconds); }
    const btRigidBody& FirstBody() const { return *m_Bodies.front(); }

private:
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    btSequentialImpulseConstraintSolver m_Solver;
    btDiscreteDynamicsWorld m_World;
    btBoxShape m_GroundShape;
    btCollisionObject m_Ground;
    btBoxShape m_BoxShape;
    std::vector<btRigidBody*> m_Bodies;
};
