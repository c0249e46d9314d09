// PhotoImportCommand.h — the --import-photos command: fills the device photo library of the open
// container with the pictures and videos below a folder, writing one line per file and a summary.
// Run again on the folder (after a stop or not), it skips the files imported before.
#pragma once
#include <functional>
#include <ostream>
#include <string>

class PhotoImportCommand {
public:
    PhotoImportCommand() = delete;

    // Exit statuses besides 0 (every file imported) and 1 (some refused): the folder is not one.
    static constexpr int kBadFolder = 2;

    // Imports below `folder` into the album `album` ("" for none). `stopSignal`, asked before each
    // file, answers a signal number once the user asked to stop (0 until then): the import ends
    // there, the partial count is written and the status is 128 + that number. Errors go to `err`.
    static int run(const std::string& folder, const std::string& album, const std::function<int()>& stopSignal,
                   std::ostream& out, std::ostream& err);
};
