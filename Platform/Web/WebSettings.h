// The web section of the player's settings file "services.json" (beside the preferences file):
// which certificate authorities a TLS peer is checked against, and how long a dead server may
// hold a request.
#pragma once

#include <string>

struct WebSettings
{
    std::string caFile;             // empty: the system's trust store
    double connectTimeout = 10.0;   // seconds until a connection must be made
    double noProgressTimeout = 30.0; // seconds without a received byte before the request fails
};

// The settings file's path: "services.json" in the folder that holds "prefs.xml" ($MIREL_HOME,
// else $XDG_CONFIG_HOME/mirel, else $HOME/.config/mirel); empty without any of them.
std::string DefaultServicesSettingsPath();

// Reads the "web" section of a settings file. A missing file gives the defaults quietly; a file
// that is not JSON, or a value of the wrong kind, logs an error and keeps the defaults for it.
WebSettings ReadWebSettings(const std::string& path);
// The same for a file's text already read; `path` only names it in errors. `parsed` tells
// whether the text was a JSON object.
WebSettings ParseWebSettings(const std::string& text, const std::string& path, bool* parsed = nullptr);

// The settings new requests use: read from the default path on first use, unless set before.
WebSettings GetWebSettings();
void SetWebSettings(const WebSettings& settings);
// Forgets set or read settings, so the next request reads the file again.
void ResetWebSettings();
