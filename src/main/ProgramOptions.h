// ProgramOptions.h — the executable's command line: the options, their checks and the usage text.
// Parsing only reads the arguments (no file is touched); a bad command line is reported in
// `error` and ends the program with status 2, unless -h, --help or --version asks for the usage or
// the version, which are printed whatever else the command line holds.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct ProgramOptions {
    // What the program does.
    enum class Command { Run, ImportPhotos, ResetLock };

    Command command = Command::Run;
    std::optional<std::string> home;      // --home DIR; the default container when none
    std::optional<std::string> logLevel;  // --log LEVEL, checked
    std::optional<std::string> script;    // --script FILE
    std::string touchID = "none";         // --touch-id MODE, checked
    std::string importFolder;             // --import-photos DIR
    std::optional<std::string> album;     // --album NAME
    std::optional<std::string> listen;    // --listen ADDRESS[:PORT], checked by the share server
    std::optional<bool> photoAccess;      // --photo-access yes|no, checked
    bool console = true;                  // false with --no-console
    bool version = false;                 // --version: print the version and exit 0, whatever else is given
    bool help = false;                    // -h, --help: print the usage and exit 0, whatever else is given
    std::string error;                    // the first fault of the command line; "" when it is sound

    // Reads the arguments after the program's name. "--opt VALUE" and "--opt=VALUE" are the same;
    // an empty value is a missing one.
    static ProgramOptions parse(const std::vector<std::string>& args);
    static ProgramOptions parse(int argc, char** argv);

    // The usage text: every option, one line each.
    static std::string usage();
};
