/*
 * Checks the folder, opens the shared photo library and hands the import two callbacks, one
 * printing each file's outcome and one asking whether to stop. The summary line and the exit
 * status are then worked out from the counts the import returns.
 */
#include "main/PhotoImportCommand.h"

#include <filesystem>
#include <system_error>

#include "platform/foundation/FileStatus.h"
#include "platform/photos/PhotoLibrary.h"

int PhotoImportCommand::run(const std::string& folder, const std::string& album, const std::function<int()>& stopSignal,
                            std::ostream& out, std::ostream& err) {
    if (!platform::FileStatus::leadsToFolder(folder)) {
        err << "photozelto: " << folder << " is not a folder\n";
        return kBadFolder;
    }
    auto library = platform::photos::PhotoLibrary::shared();
    if (!library) {
        err << "photozelto: the photo library cannot be opened\n";
        return 1;
    }
    using Outcome = platform::photos::PhotoLibrary::ImportOutcome;
    int signal = 0;
    auto result = library->importFolder(
        folder, album,
        [&out](const std::string& file, Outcome outcome) {
            out << (outcome == Outcome::Imported  ? "imported "
                    : outcome == Outcome::Skipped ? "skipped  "
                                                  : "refused  ")
                << file << std::endl;
        },
        [&] {
            // Kept outside the callback because the exit status needs the number once the import
            // has returned: SIGINT, 2, gives 130.
            if (stopSignal) signal = stopSignal();
            return signal != 0;
        });
    out << result.imported << " imported, " << result.failed << " refused";
    if (result.skipped) out << ", " << result.skipped << " skipped as imported before";
    if (!album.empty()) out << " into the album " << album;
    // With 10 files in total, 4 imported, 1 refused and 2 skipped, 3 are reported as not imported.
    if (result.stopped)
        out << "; stopped with " << (result.total - result.imported - result.failed - result.skipped) << " of "
            << result.total << " not imported";
    out << std::endl;
    if (result.stopped) return 128 + signal;
    // Skipped files are no failure: a repeated run that skips everything returns 0.
    return result.failed == 0 ? 0 : 1;
}
