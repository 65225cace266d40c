// A visitor over object references: every reference's instance ID passes through it and may be
// replaced. Used for reference collection, cloning and unused-asset collection.
#pragma once

class GenerateIDFunctor
{
public:
    virtual int GenerateInstanceID(int instanceID, int metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};
