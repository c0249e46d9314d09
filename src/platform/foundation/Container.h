// Container.h — the application's own folder: Documents, Library (Application Support, Caches,
// Preferences), its temporary folder, and device/ for what the rest of the device would hold. Thread-safe.
//
// The application empties its temporary and cache folders, so they are always inside the
// container and never the system's /tmp or ~/.cache.
#pragma once
#include <filesystem>
#include <string>

#include "platform/foundation/Error.h"

namespace platform {

class Container {
public:
    Container() = delete;

    // $XDG_DATA_HOME/photozelto, or ~/.local/share/photozelto.
    static std::filesystem::path defaultHome();

    // The folder a home given as `home` is: absolute, its "." and ".." taken away by the name as
    // written, no separator at its end. A ".." after a link so names the folder that holds the
    // link, whatever the link leads to; the check of a home and its use both go through this one
    // answer, so the folder checked is the folder used.
    static std::filesystem::path homeFolder(const std::filesystem::path& home);

    // Whether `home` (as homeFolder names it) may become the container, asked before anything is
    // made or changed there: a folder that is missing, empty, or holds at its top nothing but the
    // container's own entries (Documents, Library, device, tmp). A person's own folder given by
    // mistake holds other things, and the launch would take what it finds there for its own (it
    // empties tmp, and moves pictures found in Documents into an album): false, with why in
    // `error` (naming what else it holds), and nothing touched.
    [[nodiscard]] static bool mayBecomeHome(const std::filesystem::path& home, Error* error = nullptr);

    // Makes `home` (as homeFolder names it) the container: creates its folders, removes the temporary files that writes
    // killed before their commit left in them (in Documents only those recorded; AtomicFile), and
    // opens the shared user defaults from Library/Preferences/<bundle id>.json. False when the
    // folders cannot be made.
    static bool open(const std::filesystem::path& home);
    static bool isOpen();

    // Paths below the open container (absolute, no trailing slash).
    static std::filesystem::path home();
    static std::filesystem::path documents();
    static std::filesystem::path library();
    static std::filesystem::path applicationSupport();
    static std::filesystem::path caches();
    static std::filesystem::path preferences();
    static std::filesystem::path temporary();
    static std::filesystem::path device();
    // documents() as text, "" while no container is open: one look under the lock, for what asks
    // on every request (the share server resolves each one under Documents).
    static std::string documentsText();
};

}  // namespace platform
