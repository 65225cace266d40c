#pragma once
// The player's preferences on disk: the store the shell installs behind PlayerPrefs. Values live
// in memory; Sync (on pause, on quit, on a script's save) writes them to the preferences file
// atomically, so a save cut short leaves the previous file whole.

#include "Platform/Shell/PlayerPrefsFileFormat.h"
#include "Runtime/Utilities/Mutex.h"
#include "Runtime/Utilities/PlayerPrefs.h"

#include <string>

class FilePlayerPrefsStore : public PlayerPrefsStore
{
public:
    // Reads the file at `path` (empty: DefaultPath()). A missing file starts empty; a damaged or
    // unreadable one logs one error, starts empty and stays on disk untouched until a save with
    // new values replaces it.
    explicit FilePlayerPrefsStore(const std::string& path = std::string());

    // MIREL_HOME/prefs.xml when MIREL_HOME is set, else $XDG_CONFIG_HOME/mirel/prefs.xml
    // (~/.config/mirel/prefs.xml); empty when no home folder is known.
    static std::string DefaultPath();
    const std::string& GetPath() const { return m_Path; }

    // Every key is rewritten with each '@' → '_' first, so both spellings name one entry.
    bool GetInt(const std::string& key, int& value) override;
    bool GetFloat(const std::string& key, float& value);
    bool GetString(const std::string& key, std::string& value) override;
    void SetInt(const std::string& key, int value) override;
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value) override;
    bool HasKey(const std::string& key);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Save; what the shell calls on pause and quit.
    void Sync() override;
    // True when the file holds every value: written now, or nothing changed since the last read
    // or save (then nothing is written). On failure one error is logged, the previous file is
    // left as it was and the values stay unsaved for the next save.
    bool Save();
    // True when the file read at construction was refused as damaged.
    bool LoadedDamagedFile() const { return m_LoadedDamagedFile; }

private:
    void Load();
    void Store(const std::string& key, PlayerPrefsValue&& value);

    const std::string m_Path;
    Mutex m_Mutex;
    PlayerPrefsEntries m_Entries; // guarded by m_Mutex
    bool m_Dirty = false;         // values changed since the last read or save
    bool m_LoadedDamagedFile = false;
};
