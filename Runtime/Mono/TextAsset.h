// TextAsset: an asset holding a block of text or raw bytes from a serialized file, read by scripts
// as a string or as bytes; the base of the assets whose source is text (scripts, shaders).
#pragma once

#include <string>

#include "Runtime/BaseClasses/NamedObject.h"

class TextAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(TextAsset, NamedObject, 49, 0)
    DECLARE_OBJECT_SERIALIZE()
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Stores the text; unless kept as is, text the runtime cannot read as UTF-8 keeps only its
    // bytes below 127. Always true.
    virtual bool SetScriptText(const std::string& text, bool keepAsIs);
    // A shader replaces it to store its source and compile it.
    virtual bool SetText(const std::string& text) { return SetScriptText(text, false); }
    // The empty string; a script replaces it with its class name.
    virtual const std::string& GetScriptClassName() const;

    // Replaces the contents with the text as it stands.
    void SetScript(const std::string& text) { m_Script = text; }
    // The contents, zero bytes included.
    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& path) { m_PathName = path; }

protected:
    std::string m_Script;   // the contents, any bytes
    std::string m_PathName; // the source asset's path, kept for information
};

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", 1);
    transfer.Transfer(m_PathName, "m_PathName", 1);
}
