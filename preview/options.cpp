/*
 * Turns the command line into a ViewOptions and prints the help text, both from one table, so an
 * entry added there is accepted and described at once. parse_options walks the arguments in order:
 * an option is split into name and attached value, looked up, and handed to its entry's setter,
 * which writes into the caller's options, while other words are set aside. The positional names
 * and the inks depend on more than one argument and are settled after the walk. The first fault
 * ends the parse with false and its text in error.
 */
#include "options.h"

#include <array>
#include <filesystem>
#include <span>
#include <vector>

#include "base/ascii.h"
#include "base/number_text.h"

namespace dxyview {
namespace {

// What the options set, and what is gathered for after the last option:
// the width and the inks are applied once the pen table is known.
struct OptionTarget {
  // The caller's own object: setters write straight into it, so after a fault it holds whatever
  // was set up to then.
  ViewOptions& options;
  double width_mm = dxygl::DEFAULT_PEN_WIDTH_MM;
  // Views into argv, not copies, so argv must outlive the parse.
  std::vector<std::string_view> inks = {};
};

// An option as it was written, its value (empty for a flag), and where a
// fault is told.
struct OptionUse {
  // The spelling the user typed, so a fault in "-w" is told as "-w" and not as "--width".
  std::string_view name;
  std::string_view value;
  std::string& error;

  bool number(double& target, bool zero_allowed) const {
    // The range is tested on target after the parse has written it, so a refused number, such as 0
    // for --dpi, can be left there; the options must not be used after false.
    if (dxygl::parse_finite(value, target) && (target > 0 || (zero_allowed && target == 0))) return true;
    error = "option " + std::string(name) + ": \"" + std::string(value) + "\" is no " +
            (zero_allowed ? "number of 0 or more" : "positive number");
    return false;
  }
};

using Setter = bool (*)(OptionTarget& target, const OptionUse& use);

// The entries of OPTIONS fill these fields by position, so a field moved or inserted here means
// changing each row of the table.
struct OptionEntry {
  std::string_view heading;     // the group in the help text that this option begins
  std::string_view short_name;  // "-W"
  std::string_view long_name;   // "--width"
  std::string_view alias;       // accepted, not shown: "-w"
  std::string_view argument;    // the value's name in the help text; empty: a flag
  std::string_view help;        // its lines, separated by line feeds
  Setter set;

  bool named(std::string_view name) const {
    // Columns an entry does not use are empty strings; without the first test an empty name would
    // match them.
    return !name.empty() && (name == short_name || name == long_name || name == alias);
  }
};

bool switched_on(bool& flag) {
  // A flag cannot fail; returning true lets its setter be a single expression.
  flag = true;
  return true;
}

constexpr bool ZERO_ALLOWED = true;
constexpr bool POSITIVE = false;

struct FormatName {
  std::string_view name;  // as --format takes it, and as an extension after its dot
  PictureFormat format;
};
// The names must stay in lower case: format_named lowers the name it is asked for, not these.
constexpr std::array<FormatName, 3> FORMATS = {{
    {"svg", PictureFormat::svg},
    {"png", PictureFormat::png},
    {"pdf", PictureFormat::pdf},
}};

// Case does not matter: "PNG" is lowered to "png" before it is compared, for --format and for a
// file's extension alike.
std::optional<PictureFormat> format_named(std::string_view name) {
  for (const FormatName& f : FORMATS) {
    if (dxygl::ascii_lowered(name) == f.name) return f.format;
  }
  return std::nullopt;
}

// The order of the rows is the order of the help text, and a row without a heading stays in the
// group above it. An empty argument column makes the option a flag, which never takes the next
// argument. The setters capture nothing, as they must to convert to the plain function pointer
// Setter.
constexpr OptionEntry OPTIONS[] = {
    {"Output:", "-o", "--output", "", "FILE", "write the picture to FILE (\"-\": standard output, the default)",
     [](OptionTarget& t, const OptionUse& use) {
       // "-" is stored as it is; picture_format takes it for standard output later. When the
       // option is repeated, the last one wins.
       t.options.output = std::string(use.value);
       return true;
     }},
    {"", "", "--format", "", "FORMAT",
     "svg, png or pdf; default: png or pdf for an OUTPUT named\n*.png or *.pdf, else svg (standard output too)",
     [](OptionTarget& t, const OptionUse& use) {
       // The lookup's result is stored first and then serves as the test: an unknown name leaves
       // the format empty and makes the setter return false.
       t.options.format = format_named(use.value);
       if (!t.options.format) use.error = "unknown format \"" + std::string(use.value) + "\" (svg, png, pdf)";
       return t.options.format.has_value();
     }},
    {"", "", "--dpi", "", "N", "pixels per inch of a PNG (default 150)",
     [](OptionTarget& t, const OptionUse& use) { return use.number(t.options.dpi, POSITIVE); }},
    {"", "", "--paper", "", "SIZE", "the sheet: A4, A3, A4L, A3L (L: landscape); default: the\ndrawing's extent with a margin",
     [](OptionTarget& t, const OptionUse& use) {
       t.options.view.paper = dxygl::parse_paper(use.value);
       if (!t.options.view.paper) use.error = "unknown paper \"" + std::string(use.value) + "\" (A4, A3, A4L, A3L)";
       return t.options.view.paper.has_value();
     }},
    {"", "", "--margin", "", "MM", "margin around the drawing's extent (default 5)",
     [](OptionTarget& t, const OptionUse& use) { return use.number(t.options.view.margin_mm, ZERO_ALLOWED); }},
    {"", "", "--travel", "", "", "overlay the pen-up travel as thin dashed orange lines",
     [](OptionTarget& t, const OptionUse&) { return switched_on(t.options.view.travel); }},
    {"Pens:", "-C", "", "-c", "DIGITS",
     "kmf2pl's pen table: the holder of colour 0, 1, ... 7\n(default 12345678: black blue red magenta green cyan\n"
     "yellow white in holders 1 to 8; white is drawn light grey)",
     [](OptionTarget& t, const OptionUse& use) { return dxygl::parse_pen_table(use.value, t.options.pen_table, use.error); }},
    {"", "-W", "--width", "-w", "MM", "pen width in mm (default 0.3)",
     [](OptionTarget& t, const OptionUse& use) { return use.number(t.width_mm, POSITIVE); }},
    {"", "", "--ink", "", "H=COLOUR[:MM]",
     "the ink, and the width, of holder H; COLOUR is one of\nthe eight names or #rrggbb; repeatable, or comma-separated",
     [](OptionTarget& t, const OptionUse& use) {
       // Only noted here, since the pen table and the width may still change; parse_options
       // applies the inks in the order they were written.
       t.inks.push_back(use.value);
       return true;
     }},
    {"Checking and figures:", "", "--stats", "", "",
     "print the stream's figures: commands, pen changes,\ndistances, bounding box, estimated plotting time; no\n"
     "picture then unless an output is named (with \"-o -\" the figures\ngo to standard error)",
     [](OptionTarget& t, const OptionUse&) { return switched_on(t.options.stats); }},
    {"", "", "--check", "", "", "only check the stream: no output, the exit status tells",
     [](OptionTarget& t, const OptionUse&) { return switched_on(t.options.check); }},
    {"", "", "--lenient", "", "", "skip an unknown or malformed command with a warning\ninstead of stopping with an error",
     [](OptionTarget& t, const OptionUse&) { return switched_on(t.options.lenient); }},
    {"", "", "--down-speed", "", "MM_S", "pen-down speed for the estimate (default 180 mm/s)",
     [](OptionTarget& t, const OptionUse& use) { return use.number(t.options.speeds.down_mm_s, POSITIVE); }},
    {"", "", "--up-speed", "", "MM_S", "pen-up speed (default 420 mm/s)",
     [](OptionTarget& t, const OptionUse& use) { return use.number(t.options.speeds.up_mm_s, POSITIVE); }},
    {"", "", "--pen-change", "", "S", "time of one pen change (default 3 s)",
     [](OptionTarget& t, const OptionUse& use) { return use.number(t.options.speeds.pen_change_s, ZERO_ALLOWED); }},
    {"", "", "--stroke-time", "", "S", "time to lower and raise the pen once (default 0.1 s)",
     [](OptionTarget& t, const OptionUse& use) { return use.number(t.options.speeds.stroke_s, ZERO_ALLOWED); }},
    {"", "-h", "--help", "", "", "show this text",
     [](OptionTarget& t, const OptionUse&) { return switched_on(t.options.help); }},
    {"", "", "--version", "", "", "show the version of dxyview",
     [](OptionTarget& t, const OptionUse&) { return switched_on(t.options.version); }},
};

const OptionEntry* find_option(std::string_view name) {
  for (const OptionEntry& entry : OPTIONS) {
    // The pointer stays valid for the whole run, as the table is static. The first match wins, so
    // a name given to two entries would reach only the earlier one.
    if (entry.named(name)) return &entry;
  }
  return nullptr;
}

// The option's names and its value as the help text shows them.
std::string shown_names(const OptionEntry& entry) {
  std::string names = "  ";
  // Four spaces stand in for "-W, ", so long names line up whether or not there is a short one: "
  // -W, --width MM" above "      --dpi N". An option with only a short name gets no comma.
  names += entry.short_name.empty() ? "    " : std::string(entry.short_name) + (entry.long_name.empty() ? "" : ", ");
  names += entry.long_name;
  if (!entry.argument.empty()) names += " " + std::string(entry.argument);
  return names;
}

// Splits arguments into options with their values and the rest.
class ArgumentList {
 public:
  ArgumentList(int argc, const char* const argv[]) : argc_(argc), argv_(argv) {}
  bool more() const { return index_ < argc_; }
  // Call this only after more() has returned true; it does not check the end itself.
  std::string_view take() { return argv_[index_++]; }
  // The value of an option: attached ("-W0.3") or the next argument.
  bool value(std::string_view option, std::string_view attached, std::string_view& out, std::string& error) {
    if (!attached.empty()) {
      out = attached;
      return true;
    }
    if (!more()) {
      error = "option " + std::string(option) + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like, so "-o -" works, and "--margin -3"
    // reaches the setter, which refuses the negative number.
    out = take();
    return true;
  }

 private:
  int argc_;
  const char* const* argv_;
  // Starts at 1 to pass over the program's name in argv[0].
  int index_ = 1;
};

// "--name=value" and "--name value" for long options; short ones as kmf2pl
// writes them: "-C12345678", "-W0.3", or the value after them.
bool split_option(std::string_view arg, std::string_view& name, std::string_view& attached, std::string& error) {
  name = arg;
  attached = {};
  if (arg.size() > 2 && arg[1] == '-') {
    // The first equals sign ends the name, so "--ink=1=red" gives "--ink" and "1=red".
    const size_t equals = arg.find('=');
    if (equals == std::string_view::npos) return true;
    name = arg.substr(0, equals);
    attached = arg.substr(equals + 1);
    if (!attached.empty()) return true;
    // "--output=" is refused here because an empty attached text means "nothing attached" to
    // ArgumentList::value, which would then swallow the next argument as the value.
    error = "option " + std::string(name) + " needs a value";
    return false;
  }
  // "-W0.3" becomes "-W" and "0.3"; two characters alone, such as "-W", stay whole and leave
  // attached empty.
  if (arg.size() > 2) {
    name = arg.substr(0, 2);
    attached = arg.substr(2);
  }
  return true;
}

// One option and, when it takes one, its value.
bool take_option(std::string_view arg, ArgumentList& args, OptionTarget& target, std::string& error) {
  std::string_view name;
  std::string_view attached;
  if (!split_option(arg, name, attached, error)) return false;
  const OptionEntry* entry = find_option(name);
  // A flag with something attached ("--stats=x", "-hx") is no option.
  if (entry == nullptr || (entry->argument.empty() && !attached.empty())) {
    error = "unknown option \"" + std::string(arg) + "\"";
    return false;
  }
  std::string_view value;
  // For a flag the test stops at its first half, so value stays empty and the next argument is
  // left for the main loop.
  if (!entry->argument.empty() && !args.value(name, attached, value, error)) return false;
  return entry->set(target, OptionUse{name, value, error});
}

// The input and the output named after the options, at most one each.
bool take_positional(const std::vector<std::string_view>& positional, ViewOptions& options, std::string& error) {
  if (positional.size() > 2) {
    error = "too many arguments: \"" + std::string(positional[2]) + "\"";
    return false;
  }
  if (!positional.empty()) options.input = std::string(positional[0]);
  if (positional.size() == 2) {
    // The second name is another way to give -o, so "-o a.svg in.plt b.svg" is a fault rather than
    // a silent choice between the two.
    if (options.output) {
      error = "two outputs named: \"" + *options.output + "\" and \"" + std::string(positional[1]) + "\"";
      return false;
    }
    options.output = std::string(positional[1]);
  }
  return true;
}

constexpr std::string_view USAGE_HEAD =
    "Usage: dxyview [options] [INPUT|-] [OUTPUT]\n"
    "Simulates a Roland DXY-GL pen plotter on a command stream (a file, or standard\n"
    "input when INPUT is \"-\" or missing), as kmf2pl writes it, and draws the sheet\n"
    "in real millimetres as SVG, PNG or PDF.\n"
    "\n";
constexpr std::string_view USAGE_TAIL =
    "\n"
    "Exit status: 0 on success, 1 on an error, which names the line of the stream.\n";
// Where the help of an option begins; names that reach it are followed by
// two spaces.
constexpr size_t HELP_COLUMN = 23;

}  // namespace

// An explicit --format wins over the output's extension, and standard output, having no name to
// judge by, is SVG.
PictureFormat picture_format(const ViewOptions& options) {
  if (options.format) return *options.format;
  if (!options.output || *options.output == "-") return PictureFormat::svg;
  const std::string extension = std::filesystem::path(*options.output).extension().string();
  // The empty case must be caught first, since substr(1) of an empty string throws. "plot.PNG"
  // asks for "PNG" and gives png; an unknown extension, or a file named just ".png", which has
  // none by the path rules, falls back to svg.
  const std::optional<PictureFormat> named = extension.empty() ? std::nullopt : format_named(extension.substr(1));
  return named.value_or(PictureFormat::svg);
}

std::string_view format_name(PictureFormat format) {
  // There is no default case, so a compiler can warn when a new format is not handled; svg leaves
  // the switch for the return below.
  switch (format) {
    case PictureFormat::png: return "PNG";
    case PictureFormat::pdf: return "PDF";
    case PictureFormat::svg: break;
  }
  return "SVG";
}

std::string usage_text() {
  std::string text(USAGE_HEAD);
  for (const OptionEntry& entry : OPTIONS) {
    if (!entry.heading.empty()) text += std::string(entry.heading) + "\n";
    std::string line = shown_names(entry);
    // "  -W, --width MM" is 16 long and gets 7 spaces to reach column 23. "      --ink
    // H=COLOUR[:MM]" is 25 long, past the column, and gets two spaces instead.
    line.append(line.size() + 2 <= HELP_COLUMN ? HELP_COLUMN - line.size() : 2, ' ');
    std::string_view help = entry.help;
    // Each pass prints one line of the help up to its line feed. The names stand before the first
    // line only, as line is then replaced by blanks. The last piece, or a help of one line, is
    // printed after the loop.
    for (size_t end; (end = help.find('\n')) != std::string_view::npos; help.remove_prefix(end + 1)) {
      text += line + std::string(help.substr(0, end)) + "\n";
      line.assign(HELP_COLUMN, ' ');
    }
    text += line + std::string(help) + "\n";
  }
  return text + std::string(USAGE_TAIL);
}

// DXYVIEW_VERSION must be a string literal, as it is joined to its neighbours at compile time.
std::string version_text() { return "dxyview " DXYVIEW_VERSION "\n"; }

bool parse_options(int argc, const char* const argv[], ViewOptions& options, std::string& error) {
  ArgumentList args(argc, argv);
  OptionTarget target{options};
  std::vector<std::string_view> positional;
  bool only_positional = false;
  while (args.more()) {
    const std::string_view arg = args.take();
    // The empty test must come before arg[0], which an empty view does not have. A lone "-" is a
    // name here, standing for standard input or output, not an option.
    if (only_positional || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
    } else if (arg == "--") {
      // From here on a name may begin with a dash: "-- -x.plt" reads the file "-x.plt".
      only_positional = true;
    } else if (!take_option(arg, args, target, error)) {
      return false;
    }
  }
  if (!take_positional(positional, options, error)) return false;
  // The pen table and the width first, then the inks named one by one.
  options.view.inks = dxygl::inks_for(options.pen_table, target.width_mm);
  // inks_for has just replaced the whole table, so "--ink 1=red -W 0.5" and "-W 0.5 --ink 1=red"
  // come to the same: the ink is laid over the width in both.
  for (std::string_view ink : target.inks) {
    if (!dxygl::apply_ink_option(ink, options.view.inks, error)) return false;
  }
  return true;
}

}  // namespace dxyview
