// BackgroundSettings.h — the settings of the screens' and the player's background pictures: the
// chosen screen background (a file of the other-background folder) and its opacity, and the list
// of player backgrounds (files of the play-background folder) with the index of the next one.
// Every write sets the value and then writes the store out; a stored name is always one plain
// file name of its folder, so that showing or deleting it never reaches outside that folder.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

class BackgroundSettings {
public:
    BackgroundSettings() = delete;

    static constexpr const char* kTransparencyKey = "SYSTEM_TRANSPARENCY";
    static constexpr const char* kOtherBackgroundKey = "SystemOtherBackgroundImage";
    static constexpr const char* kPlayBackgroundKey = "SystemPlayBackgroundImage";
    static constexpr const char* kPlayBackgroundIndexKey = "SYSTEM_PLAY_BACKGROUND_IMAGE_INDEX";

    // A stored background picture: one the program wrote itself (at the screen's size), read here
    // at once as its own, and shown at most at the screen's size (a square of its longer side).
    // Null when it cannot be read, or is no JPEG or PNG of a screen's size.
    static platform::Image storedPicture(const std::string& path);

    // ---- Screen background ----
    static bool isCustomBackgroundImage();
    // The chosen picture (isDefault false; null when unreadable), else the bundle's
    // "Background.png" with isDefault true.
    static platform::Image getOtherBackgroundImagePath(bool& isDefault);
    // A one-element list with the stored name; none when no name is stored.
    static std::optional<std::vector<std::string>> getOtherBackgroundArray();
    static void saveOtherBackgroundName(const std::string& name);
    // Forgets the stored name and deletes the picture of that name and its landscape twin.
    static void removeOtherBackgroundImage(const std::string& name);
    // Deletes "Landscape-<name>" beside the picture at `path`; nothing for a path without "/".
    static void removeBackgroundLandscape(const std::string& path);
    // Opacity of the background picture, 0 to 1; 0.5 when none. Stored as "%f" text.
    static double getSystemTransparency();
    static void saveSystemTransparency(double value);

    // ---- Player backgrounds (file names in GetPlayBackgroundDirectory, in the order added) ----
    static std::optional<std::vector<std::string>> getPlayBackgroundArray();
    // Appends the name of a picture of the background folder; any other path is not added.
    static void savePlayBackgroundName(const std::string& path);
    // Deletes the folder's picture of that name and its landscape twin, and removes every equal
    // entry; an entry that is not a plain file name ("", "..", a path) deletes nothing.
    static void removePlayBackgroundImage(const std::string& entry);
    // The picture at `index` (0 when out of range), storing the next index; the bundle picture
    // with isSystem true when there are none.
    static platform::Image getPlayBackgroundName(int64_t index, bool& isSystem);
    static int64_t getPlayBackgroundIndex();
    static void savePlayBackgoundIndex(int64_t index);
};
