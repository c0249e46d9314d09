/*
 * Turns the arguments into a ProgramOptions in one pass driven by the kSpecs table, then checks
 * which of the options seen may stand together. A fault is recorded rather than thrown and the
 * pass goes on, so a --help or --version further along is still noticed. The usage text lists its
 * options from the same table, but its synopsis is written by hand: a new option needs an Id, a
 * table row, a case in the switch and a place in the synopsis.
 */
#include "main/ProgramOptions.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/foundation/Log.h"

namespace {

enum class Id {
    Home,
    Log,
    NoConsole,
    Script,
    TouchID,
    PhotoAccess,
    Listen,
    ImportPhotos,
    Album,
    ResetLock,
    Version,
    Help
};

// One row drives both parsing and usage: `value` is the placeholder shown to the user and, by
// being empty or not, decides whether the option takes a value. The strings must not be null,
// since their first character is read to test for emptiness.
struct Spec {
    Id id;
    const char* name;
    const char* shortName;  // "" when none
    const char* value;      // "" for a switch
    const char* help;
};

// Every option, in the order the usage lists them.
constexpr Spec kSpecs[] = {
    {Id::Home, "--home", "", "DIR",
     "the application's container (default: $XDG_DATA_HOME/photozelto or ~/.local/share/photozelto)"},
    {Id::Log, "--log", "", "LEVEL", "debug, info, warning (default), error or off; log lines go to standard error"},
    {Id::NoConsole, "--no-console", "", "", "run without the console, until Ctrl-C or SIGTERM"},
    {Id::Script, "--script", "", "FILE",
     "read the console's commands from FILE; the program ends at its end or on quit"},
    {Id::TouchID, "--touch-id", "", "MODE",
     "the Touch ID stand-in: none (default), approve, deny or ask (the console asks)"},
    {Id::PhotoAccess, "--photo-access", "", "yes|no",
     "the answer to the photo-library access question, kept as the device keeps it; without the "
     "console, where nobody can answer, no unless given"},
    {Id::Listen, "--listen", "", "ADDRESS[:PORT]",
     "the Wi-Fi share server listens on this address only (127.0.0.1 for this machine; [::1]:PORT for "
     "IPv6); PORT 0 takes a free port (default: every IPv4 address, 41491)"},
    {Id::ImportPhotos, "--import-photos", "", "DIR",
     "fill the device photo library with the pictures and videos below DIR, and exit"},
    {Id::Album, "--album", "", "NAME", "with --import-photos: into the album NAME (made when missing)"},
    {Id::ResetLock, "--reset-lock", "", "",
     "remove the stored lock password and automatic login after confirmation on the terminal, and exit"},
    {Id::Version, "--version", "", "", "print the name and version, and exit"},
    {Id::Help, "--help", "-h", "", "print this text, and exit"},
};

const char* nameOf(Id id) {
    for (const auto& s : kSpecs)
        if (s.id == id) return s.name;
    return "";
}

// Matches whole names only, without abbreviations. The short name is tested for emptiness first,
// or an empty argument would match the first option that has none.
const Spec* findSpec(std::string_view name) {
    for (const auto& s : kSpecs)
        if (name == s.name || (*s.shortName && name == s.shortName)) return &s;
    return nullptr;
}

// True for an empty text as well. The characters are taken as unsigned because std::isspace is
// undefined for negative values, which bytes of UTF-8 text can be.
bool onlyBlanks(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

ProgramOptions ProgramOptions::parse(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parse(args);
}

ProgramOptions ProgramOptions::parse(const std::vector<std::string>& args) {
    ProgramOptions o;
    // Later messages are dropped, so the order of the checks decides which fault the user reads.
    auto fail = [&o](std::string message) {
        if (o.error.empty()) o.error = std::move(message);
    };
    std::vector<Id> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only long options are split, at the first "=": "--home=/a=b" gives the name "--home" and
        // the value "/a=b", while "-h=x" stays whole and is unknown. Without a "=", npos makes the
        // substr below take the whole argument.
        const size_t eq = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        const std::string name = arg.substr(0, eq);
        const Spec* spec = findSpec(name);
        if (!spec) {
            fail(arg.starts_with("-") ? "unknown option " + name : "unexpected argument \"" + arg + "\"");
            continue;
        }
        // Compared by id, so "-h --help" is a repetition too. There is no `continue` here: the
        // repeated option must still consume its value, which would otherwise be read as an
        // argument of its own.
        if (std::find(seen.begin(), seen.end(), spec->id) != seen.end())
            fail(std::string(spec->name) + " is given twice");
        seen.push_back(spec->id);

        std::string value;
        if (*spec->value) {
            // The "=" form takes whatever follows, so a folder named like an option can still be
            // given: "--home=--log".
            if (eq != std::string::npos) value = arg.substr(eq + 1);
            // The next option is not this one's value: "--home --no-console" lacks its folder.
            else if (i + 1 < args.size() && !findSpec(args[i + 1].substr(0, args[i + 1].find('=')))) value = args[++i];
            // An empty value is as good as none: "--home ''" must not fall back to the default.
            if (value.empty()) {
                fail(std::string(spec->name) + " needs a value (" + spec->value + ")");
                // Skips the switch, so the field keeps its default instead of an empty value.
                continue;
            }
        } else if (eq != std::string::npos) {
            fail(std::string(spec->name) + " takes no value");
            continue;
        }
        switch (spec->id) {
            case Id::Home:
                o.home = value;
                break;
            case Id::Log:
                // The level is only checked here; the field keeps it as text.
                if (!platform::Log::parseLevel(value)) fail("unknown log level " + value);
                o.logLevel = value;
                break;
            case Id::NoConsole:
                o.console = false;
                break;
            case Id::Script:
                o.script = value;
                break;
            case Id::TouchID:
                if (value != "none" && value != "approve" && value != "deny" && value != "ask")
                    fail("unknown Touch ID mode " + value);
                o.touchID = value;
                break;
            case Id::PhotoAccess:
                if (value != "yes" && value != "no") fail("--photo-access takes yes or no, not " + value);
                // Left unset when the option is absent, which stays distinct from an explicit no.
                o.photoAccess = value == "yes";
                break;
            case Id::Listen:
                o.listen = value;
                break;
            case Id::ImportPhotos:
                // A later --reset-lock would overwrite this command; the check after the loop
                // reports the pair.
                o.command = Command::ImportPhotos;
                o.importFolder = value;
                break;
            case Id::Album:
                if (onlyBlanks(value)) fail("--album needs a name that is not only blanks");
                o.album = value;
                break;
            case Id::ResetLock:
                o.command = Command::ResetLock;
                break;
            case Id::Version:
                o.version = true;
                break;
            case Id::Help:
                o.help = true;
                break;
        }
    }

    // Options that do not go together.
    auto has = [&seen](Id id) { return std::find(seen.begin(), seen.end(), id) != seen.end(); };
    // These checks ask `seen` rather than the fields, because a field can hold the same value by
    // default as when given: "--touch-id none" leaves touchID as it was, yet does not go with
    // --reset-lock.
    if (has(Id::ImportPhotos) && has(Id::ResetLock)) fail("--import-photos and --reset-lock do not go together");
    if (has(Id::Album) && !has(Id::ImportPhotos)) fail("--album goes only with --import-photos");
    // The two commands run without the application, its console and its share server.
    for (Id command : {Id::ImportPhotos, Id::ResetLock})
        for (Id other : {Id::NoConsole, Id::Script, Id::TouchID, Id::PhotoAccess, Id::Listen})
            if (has(command) && has(other)) fail(std::string(nameOf(other)) + " does not go with " + nameOf(command));
    if (!o.console && has(Id::Script)) fail("--script needs the console");
    // Here the value matters, not the option: "--no-console --touch-id approve" is accepted.
    if (!o.console && o.touchID == "ask") fail("--touch-id ask needs the console");
    return o;
}

std::string ProgramOptions::usage() {
    std::string out =
        "usage: photozelto [--home DIR] [--log LEVEL] [--no-console | --script FILE] [--touch-id MODE]\n"
        "                  [--photo-access yes|no] [--listen ADDRESS[:PORT]]\n"
        "       photozelto --import-photos DIR [--album NAME] [--home DIR] [--log LEVEL]\n"
        "       photozelto --reset-lock [--home DIR] [--log LEVEL]\n"
        "       photozelto --version | --help\n";
    for (const auto& s : kSpecs) {
        std::string left = "  ";
        if (*s.shortName) left += std::string(s.shortName) + ", ";
        left += s.name;
        if (*s.value) left += std::string(" ") + s.value;
        // Pads the left column to 24 characters, or to two blanks past a longer entry: "  --home
        // DIR" has 12 and grows to 24, "  --listen ADDRESS[:PORT]" has 25 and grows to 27, pushing
        // its help text out of line.
        left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
        out += left + s.help + "\n";
    }
    return out;
}
