// The engine's "Hidden/BlitCopy" shader from its source, made known to the script mapper, for
// tests that present a frame rendered at a lower size (the shell's blit draws with it).
#pragma once

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Registration/ObjectModelStartup.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Tests/TestSupport/GoldenImage.h"

// Null when the source does not compile; the caller destroys the shader.
inline Shader* InstallBlitCopyShader()
{
    StartObjectModel();
    if (GetGameManagerIfExists(kScriptMapper) == nullptr)
        SetGameManager(kScriptMapper,
                       Object::Produce(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::GetClassIDStatic(), 0, kMemShader, kCreateObjectDefault));
    if (!shader->SetText(ReadContentShaderSource("Internal-BlitCopy.shader")))
    {
        DestroySingleObject(shader);
        return nullptr;
    }
    GetScriptMapper()->AddShader(shader, shader->GetName());
    return shader;
}
