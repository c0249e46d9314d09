// ConsoleCommands.cpp — the console's commands as one table, and the one place that checks a
// command's arguments and what stands between it and the screen before its handler runs.
#include "platform/console/Console.h"

#include <cstdlib>

#include "platform/console/ConsoleCommand.h"
#include "platform/ui/controllers/Application.h"
#include "platform/ui/views/DumpText.h"

namespace platform::ui {

namespace {
// An argument check that answers `usage` unless the arguments are `fine`.
std::string unless(bool fine, std::string usage) { return fine ? std::string() : std::move(usage); }

// Uses the word as typed because one table entry can have several names: for the undo/redo entry,
// "redo now" answers "redo takes no arguments", where a fixed text could name the wrong command.
std::string noArguments(const ConsoleCommand& c) { return unless(c.args.empty(), c.word + " takes no arguments"); }

// Shared by refusal and blockedBy, so both word it alike. The foreground command it points to has
// reach Anywhere, so it is not refused for the very state it ends.
constexpr const char* kInBackground = "the application is in the background (foreground returns to it)";
}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid.
// Being a member of Console, this function may take the addresses of the private handlers.
const std::vector<Console::Command>& Console::commands() {
    using C = const ConsoleCommand&;
    // Names must be lower case, since run compares them with the lower-cased cmd.name; an entry
    // with a capital would not be found. A null checkArguments means that nothing is checked
    // before the handler, which then has to cope with whatever number and form of arguments it
    // gets. The checks are captureless lambdas or plain functions because the field is a bare
    // function pointer. Names that share an entry share its handler, which can tell them apart by
    // cmd.name.
    static const std::vector<Command> table = {
        {{"tap"},
         {{"tap N | tap S.R", "tap a row"},
          {"tap TITLE | tap #TAG",
           "tap a bar item or button by title (a picture button by its picture's name)\n"
           "or tag; else a row by its text (or its title without the count after it),\n"
           "or a grid tile by its name"},
          {"tap Toolbar TITLE",
           "the toolbar's item, where the Nav: line shows one of that title too\n"
           "(tap Nav TITLE: the navigation bar's)"},
          {"tap Busy TITLE",
           "the busy overlay's button (listed under its Busy line), where a bar\n"
           "shows one of that title too: tap Busy Cancel cancels the job"}},
         [](C c) { return unless(!c.args.empty(), "tap what? tap N, tap S.R, tap TITLE or tap #TAG"); },
         Reach::Screen,
         &Console::tap},
        {{"touch"},
         {{"touch", "tap the middle of the screen (a picture: its bars come and go)"}},
         [](C c) { return unless(c.args.empty(), c.word + " takes no arguments (it taps the middle of the screen)"); },
         Reach::Screen,
         &Console::touch},
        {{"doubletap"},
         {{"doubletap [#TAG]", "two quick taps on the middle of the screen (or on #TAG): zooms a picture"}},
         nullptr,
         Reach::Screen,
         &Console::doubleTap},
        {{"link"},
         {{"link N", "follow link N of the web page shown (the links are numbered under its text)"}},
         [](C c) {
             // The explicit std::string is needed: a lambda's return type is deduced from its
             // returns, which must agree, and the one below gives a std::string.
             if (c.args.size() != 1) return std::string("link N: the number of the link shown under the page");
             char* end = nullptr;
             std::strtoul(c.args[0].c_str(), &end, 10);
             // The whole word has to be consumed: 12 leaves end on the closing null and passes,
             // while 12a stops at the a and is refused. An empty word also leaves end on a null,
             // hence the separate test for it. The parsed value is dropped here, as this checks
             // the form alone.
             return unless(end && *end == '\0' && !c.args[0].empty(), "link N: N is a number");
         },
         Reach::Screen,
         &Console::link},
        {{"detail"},
         {{"detail N | detail S.R", "tap the row's detail button (i)"}},
         [](C c) { return unless(!c.args.empty(), "detail N or detail S.R"); },
         Reach::Screen,
         &Console::detail},
        {{"hold"},
         {{"hold N | hold S.R | hold TEXT",
           "hold a finger on a row, a button titled TEXT or what shows TEXT (a long\n"
           "press)"},
          {"hold TARGET SECONDS", "the same for SECONDS (else just long enough); TARGET may be #TAG"}},
         [](C c) { return unless(!c.args.empty(), "hold what? hold N, hold S.R or hold TEXT"); },
         Reach::Screen,
         &Console::hold},
        {{"swipe"},
         {{"swipe N | swipe S.R | swipe TEXT", "swipe a row to show its Delete button (then tap Delete)"},
          {"swipe [TARGET] WAY",
           "a quick stroke across it (or the screen); WAY: left, right, up or\n"
           "down; swipe N right hides the row's Delete button again"}},
         [](C c) { return unless(!c.args.empty(), "swipe what? swipe N, swipe S.R or swipe TEXT"); },
         Reach::Screen,
         &Console::swipe},
        {{"type"},
         {{"type TEXT",
           "replace the text of the field being edited (or of the only field); in a text\n"
           "view being edited, type TEXT at the caret (\\n is Return)"},
          {"type FIELD TEXT", "the same in the field with that placeholder (or #TAG)"}},
         [](C c) { return unless(!c.args.empty(), "type what? type TEXT or type FIELD TEXT"); },
         Reach::ScreenOrAlert,
         &Console::type},
        {{"select"},
         {{"select L:C [L:C]",
           "put the caret of the text view at line L, column C (or select up to the\n"
           "second place); select all selects everything"}},
         nullptr,
         Reach::Screen,
         &Console::select},
        {{"delete"},
         {{"delete [N]", "press the delete key (N times) in the text view"}},
         nullptr,
         Reach::Screen,
         &Console::deleteText},
        {{"undo", "redo"},
         {{"undo | redo", "undo or redo the typing in the text view"}},
         noArguments,
         Reach::Screen,
         &Console::undoRedo},
        {{"alert"},
         {{"alert BUTTON [TEXT...]",
           "answer the alert or sheet on top: button by number (1 is the first)\n"
           "or title (of several words, quoted or not); the TEXTs fill its fields first"}},
         nullptr,
         Reach::Foreground,
         &Console::alert},
        {{"switch"},
         {{"switch [TARGET] [on|off]",
           "flip a switch, or set it on or off; TARGET is its row (N, S.R or its\n"
           "text) or #TAG, and may be left out when the screen has one switch"}},
         nullptr,
         Reach::Screen,
         &Console::switchControl},
        {{"slide"},
         {{"slide [TARGET] VALUE", "drag a slider's thumb to VALUE"}},
         [](C c) { return unless(!c.args.empty(), "slide VALUE or slide TARGET VALUE"); },
         Reach::Screen,
         &Console::slide},
        {{"segment"},
         {{"segment [TARGET] SEGMENT", "tap a segment by its title or number (1 is the first)"}},
         [](C c) { return unless(!c.args.empty(), "segment SEGMENT or segment TARGET SEGMENT"); },
         Reach::Screen,
         &Console::segment},
        {{"pick"},
         {{"pick ROW [WHEEL]", "turn the picker's wheel (1 is the first) to a row by its text or number"}},
         [](C c) { return unless(!c.args.empty() && c.args.size() <= 2, "pick ROW or pick ROW WHEEL"); },
         Reach::Screen,
         &Console::pick},
        {{"return"},
         {{"return", "press Return on the keyboard (in the field being edited)"}},
         [](C c) { return unless(c.args.empty(), "return takes no arguments"); },
         Reach::Screen,
         &Console::pressReturn},
        {{"pan"},
         {{"pan [TARGET] DX DY", "drag slowly from its centre by DX, DY points (scrolls a list)"}},
         [](C c) { return unless(c.args.size() >= 2, "pan DX DY or pan TARGET DX DY"); },
         Reach::Screen,
         &Console::pan},
        {{"scroll"},
         {{"scroll down | scroll up",
           "drag the list (or the text) on the screen by about a screenful, to the rows\n"
           "a \"more below\" or \"more above\" marker counts"}},
         [](C c) {
             // The size is tested first, so args[0] exists when it is read. Arguments keep their
             // case, unlike the command word: "SCROLL down" passes, "scroll Down" does not.
             const bool fine = c.args.size() == 1 && (c.args[0] == "down" || c.args[0] == "up");
             return unless(fine, "scroll down or scroll up");
         },
         Reach::Screen,
         &Console::scroll},
        {{"pinch"},
         {{"pinch [TARGET] SCALE", "two fingers apart (SCALE > 1) or together (< 1): zooms"}},
         [](C c) { return unless(!c.args.empty(), "pinch SCALE or pinch TARGET SCALE"); },
         Reach::Screen,
         &Console::pinch},
        {{"back"}, {{"back", "tap the back button"}}, noArguments, Reach::Screen, &Console::back},
        {{"tab"},
         {{"tab N | tab TITLE", "select a tab"}},
         [](C c) { return unless(!c.args.empty(), "tab N or tab TITLE"); },
         Reach::Screen,
         &Console::tab},
        {{"background", "foreground"},
         {{"background | foreground", "leave the application, and return to it"}},
         noArguments,
         Reach::Anywhere,
         &Console::lifeCycle},
        {{"open"},
         {{"open PATH", "hand a file over to the application (Open-in; brings it to the front)"}},
         [](C c) { return unless(!c.args.empty(), "open PATH"); },
         Reach::Anywhere,
         &Console::openIn},
        {{"pasteboard"},
         {{"pasteboard text TEXT | pasteboard picture FILE",
           "put text, or a picture file's bytes, on the device pasteboard (as another\n"
           "application copies them); pasteboard clear empties it, pasteboard shows it"}},
         nullptr,
         Reach::Anywhere,
         &Console::pasteboard},
        {{"wait"},
         {{"wait SECONDS", "let the application run, then show the screen"},
          {"wait for TEXT [SECONDS]",
           "let it run until the screen shows TEXT (as the screen is written), then\n"
           "show it; an error if SECONDS (30 if left out) pass first"},
          {"wait gone TEXT [SECONDS]", "the same until the screen no longer shows TEXT"},
          {"wait idle [SECONDS]",
           "the same until the application has nothing left to do by itself: no\n"
           "background job running (a copy, a zip, a search, thumbnails), no\n"
           "animation, no handed-over file waiting, nothing queued; the error says\n"
           "what kept it busy"}},
         nullptr,
         Reach::Anywhere,
         &Console::wait},
        {{"y", "yes", "n", "no"},
         {{"y | n", "answer the Touch ID question"}},
         noArguments,
         Reach::Anywhere,
         &Console::touchID},
        {{"screen"}, {{"screen", "show the screen again"}}, noArguments, Reach::Anywhere, &Console::screen},
        {{"help", "?"}, {{"help", "this list"}}, nullptr, Reach::Anywhere, &Console::help},
        {{"quit", "exit"}, {{"quit", "end the session"}}, nullptr, Reach::Anywhere, &Console::quit},
    };
    return table;
}

// Finds the table entry, then checks arguments before reach, so a malformed command is told its
// usage even while something covers the screen: a bare "tap" under an alert answers "tap what?",
// not "answer the alert first". Each early return has ok false, which makes execute skip settling
// and writing the screen and hand the message to fail, where the input line is counted as failed.
Console::Result Console::run(const ConsoleCommand& cmd) {
    for (const auto& command : commands())
        for (const auto& name : command.names) {
            // The first match wins and returns from the function, so a name listed in two entries
            // would reach just the earlier one.
            if (name != cmd.name) continue;
            // Tested first because calling a null function pointer is undefined behaviour.
            if (command.checkArguments)
                if (std::string wrong = command.checkArguments(cmd); !wrong.empty()) return {false, false, wrong};
            // Worked out afresh for each command, since the one before may have raised or answered
            // an alert.
            if (std::string why = refusal(command.reach); !why.empty()) return {false, false, why};
            return (this->*command.run)(cmd);
        }
    // Quotes the word as typed, not its lower-cased form, so that it can be recognised in the
    // script. A line holding just "" also ends here: its command word is empty and matches no
    // name.
    return {false, false, "unknown command " + quotedText(cmd.word) + " (help lists the commands)"};
}

// Turns a table entry's reach into the reason for refusing it now; an empty string lets the
// command run.
std::string Console::refusal(Reach reach) const {
    switch (reach) {
        case Reach::Anywhere:
            return {};
        case Reach::Foreground:
            // An alert on screen is no obstacle here: the alert command has this reach and is the
            // means of answering one.
            return Application::shared().applicationState() == ApplicationState::Background ? kInBackground : "";
        case Reach::ScreenOrAlert:
            // Has to come before blockedBy, which would refuse because of that same alert. With no
            // alert up, typing is held to the same conditions as a touch.
            if (driver_.topAlert()) return {};
            return blockedBy();
        case Reach::Screen:
            return blockedBy();
    }
    // Each enumerator returns above; this covers a value outside the enum, for which control would
    // otherwise run off the end of a function that must return a string.
    return {};
}

// Gives one reason at a time, the first that applies: background, then alert, then Touch ID. With
// both an alert and a question pending, the user is told of the alert first and of the question on
// the next attempt after answering it.
std::string Console::blockedBy() const {
    if (Application::shared().applicationState() == ApplicationState::Background) return kInBackground;
    if (auto a = driver_.topAlert()) return "answer the alert first (alert BUTTON): " + buttonList(*a);
    // The y and n commands have reach Anywhere, so this does not refuse the answer it asks for.
    if (touchID_) return "answer Touch ID first (y or n)";
    return {};
}

// Lists titles in index order, so the position in the list matches the number the alert command
// takes, counted from 1: buttons Cancel and Delete give "[Cancel] [Delete]", and "alert 2" means
// Delete. An alert without buttons gives an empty string.
std::string Console::buttonList(const AlertController& alert) {
    std::string out;
    for (int64_t i = 0; i < alert.numberOfButtons(); ++i) out += (i ? " [" : "[") + alert.buttonTitleAtIndex(i) + "]";
    return out;
}

}  // namespace platform::ui
