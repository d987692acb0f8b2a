#include "options.h"

#include <charconv>
#include <vector>

namespace dxyview {
namespace {

constexpr std::string_view USAGE =
    "Usage: dxyview [options] [INPUT|-] [OUTPUT]\n"
    "Simulates a Roland DXY-GL pen plotter on a command stream (a file, or standard\n"
    "input when INPUT is \"-\" or missing), as kmf2pl writes it, and draws the sheet\n"
    "as SVG in real millimetres.\n"
    "\n"
    "Output:\n"
    "  -o, --output FILE    write the SVG to FILE (\"-\": standard output, the default)\n"
    "      --paper SIZE     the sheet: A4, A3, A4L, A3L (L: landscape); default: the\n"
    "                       drawing's extent with a margin\n"
    "      --margin MM      margin around the drawing's extent (default 5)\n"
    "      --travel         overlay the pen-up travel as thin dashed orange lines\n"
    "Pens:\n"
    "  -C DIGITS            kmf2pl's pen table: the holder of colour 0, 1, ... 7\n"
    "                       (default 12345678: black blue red magenta green cyan\n"
    "                       yellow white in holders 1 to 8; white is drawn light grey)\n"
    "  -W, --width MM       pen width in mm (default 0.3)\n"
    "      --ink H=COLOUR[:MM]  the ink, and the width, of holder H; COLOUR is one of\n"
    "                       the eight names or #rrggbb; repeatable, or comma-separated\n"
    "Checking and figures:\n"
    "      --stats          print the stream's figures: commands, pen changes,\n"
    "                       distances, bounding box, estimated plotting time; no SVG\n"
    "                       then unless an output is named (with \"-o -\" the figures\n"
    "                       go to standard error)\n"
    "      --check          only check the stream: no output, the exit status tells\n"
    "      --lenient        skip an unknown or malformed command with a warning\n"
    "                       instead of stopping with an error\n"
    "      --down-speed MM_S  pen-down speed for the estimate (default 180 mm/s)\n"
    "      --up-speed MM_S    pen-up speed (default 420 mm/s)\n"
    "      --pen-change S   time of one pen change (default 3 s)\n"
    "      --stroke-time S  time to lower and raise the pen once (default 0.1 s)\n"
    "  -h, --help           show this text\n"
    "      --version        print the version\n"
    "\n"
    "Exit status: 0 on success, 1 on an error, which names the line of the stream.\n";

bool parse_number(std::string_view text, double& value, bool allow_zero) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
         (value > 0 || (allow_zero && value == 0));
}

class ArgumentList {
 public:
  ArgumentList(int argc, const char* const argv[]) : argc_(argc), argv_(argv) {}
  bool more() const { return index_ < argc_; }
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
    out = take();
    return true;
  }

 private:
  int argc_;
  const char* const* argv_;
  int index_ = 1;
};

}  // namespace

std::string_view usage_text() { return USAGE; }

bool parse_options(int argc, const char* const argv[], ViewOptions& options, std::string& error) {
  ArgumentList args(argc, argv);
  std::vector<std::string_view> positional;
  std::vector<std::string_view> ink_options;
  double width_mm = DEFAULT_PEN_WIDTH_MM;
  bool only_positional = false;
  while (args.more()) {
    const std::string_view arg = args.take();
    if (only_positional || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      only_positional = true;
      continue;
    }
    // Long options take "--name=value" as well as "--name value".
    std::string_view name = arg;
    std::string_view attached;
    if (arg.size() > 2 && arg[1] == '-') {
      const size_t equals = arg.find('=');
      if (equals != std::string_view::npos) {
        name = arg.substr(0, equals);
        attached = arg.substr(equals + 1);
        if (attached.empty()) {
          error = "option " + std::string(name) + " needs a value";
          return false;
        }
      }
    } else if (arg.size() > 2) {
      // Short options as kmf2pl writes them: -C12345678, -W0.3.
      name = arg.substr(0, 2);
      attached = arg.substr(2);
    }
    std::string_view value;
    auto number_option = [&](double& target, bool allow_zero) {
      if (!args.value(name, attached, value, error)) return false;
      if (!parse_number(value, target, allow_zero)) {
        error = "option " + std::string(name) + ": \"" + std::string(value) + "\" is no " +
                (allow_zero ? "number of 0 or more" : "positive number");
        return false;
      }
      return true;
    };
    const bool flag = attached.empty();
    if ((name == "-h" || name == "--help") && flag) {
      options.help = true;
    } else if (name == "--version" && flag) {
      options.version = true;
    } else if ((name == "--stats") && flag) {
      options.stats = true;
    } else if (name == "--check" && flag) {
      options.check = true;
    } else if (name == "--lenient" && flag) {
      options.lenient = true;
    } else if (name == "--travel" && flag) {
      options.svg.travel = true;
    } else if (name == "-o" || name == "--output") {
      if (!args.value(name, attached, value, error)) return false;
      options.output = std::string(value);
    } else if (name == "--paper") {
      if (!args.value(name, attached, value, error)) return false;
      options.svg.paper = parse_paper(value);
      if (!options.svg.paper) {
        error = "unknown paper \"" + std::string(value) + "\" (A4, A3, A4L, A3L)";
        return false;
      }
    } else if (name == "--margin") {
      if (!number_option(options.svg.margin_mm, true)) return false;
    } else if (name == "-C" || name == "-c") {
      if (!args.value(name, attached, value, error)) return false;
      if (!parse_pen_table(value, options.pen_table, error)) return false;
    } else if (name == "-W" || name == "-w" || name == "--width") {
      if (!number_option(width_mm, false)) return false;
    } else if (name == "--ink") {
      if (!args.value(name, attached, value, error)) return false;
      ink_options.push_back(value);
    } else if (name == "--down-speed") {
      if (!number_option(options.speeds.down_mm_s, false)) return false;
    } else if (name == "--up-speed") {
      if (!number_option(options.speeds.up_mm_s, false)) return false;
    } else if (name == "--pen-change") {
      if (!number_option(options.speeds.pen_change_s, true)) return false;
    } else if (name == "--stroke-time") {
      if (!number_option(options.speeds.stroke_s, true)) return false;
    } else {
      error = "unknown option \"" + std::string(arg) + "\"";
      return false;
    }
  }
  if (positional.size() > 2) {
    error = "too many arguments: \"" + std::string(positional[2]) + "\"";
    return false;
  }
  if (!positional.empty()) options.input = std::string(positional[0]);
  if (positional.size() == 2) {
    if (options.output) {
      error = "two outputs named: \"" + *options.output + "\" and \"" + std::string(positional[1]) + "\"";
      return false;
    }
    options.output = std::string(positional[1]);
  }
  // The pen table and the width first, then the inks named one by one.
  options.svg.inks = inks_for(options.pen_table, width_mm);
  for (std::string_view ink : ink_options) {
    if (!apply_ink_option(ink, options.svg.inks, error)) return false;
  }
  return true;
}

}  // namespace dxyview
