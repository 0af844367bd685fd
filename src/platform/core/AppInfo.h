#pragma once
// What every layer knows of the application itself, written once: its name (also the name of its
// folder inside the documents and the temporary folders), the user agent of its HTTP requests,
// and the settings file that the main menu, the map window and the settings window share.
#include <QString>

namespace AppInfo {
// "Kelvora": the application's name, the creator of the files it exports, and its folder in the
// documents folder (user objects, elevation files) and in the temporary folder (tile cache).
inline QString Name() { return QStringLiteral("Kelvora"); }
inline QString FolderName() { return Name(); }
// Sent with every HTTP request.
inline QString UserAgent() { return QStringLiteral("Kelvora/1.0"); }

// "map_settings.ini" in the documents folder. Section "Map" belongs to the map window; key "Style"
// of section "Interface" holds the interface style, written by the settings window and read by
// the main menu at start.
inline QString SettingsFileName() { return QStringLiteral("map_settings.ini"); }
inline QString InterfaceSection() { return QStringLiteral("Interface"); }
inline QString StyleKey() { return QStringLiteral("Style"); }

// Support contacts offered by the settings window. Placeholders: the operator of a deployment puts
// its own mail address and Telegram channel here.
inline QString SupportMail() { return QStringLiteral("support@kelvora.example"); }
inline QString SupportTelegram() { return QStringLiteral("https://t.me/kelvora_support"); }
}
