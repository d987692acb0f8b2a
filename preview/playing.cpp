#include "playing.h"

#include <cstdint>

#include "model/play.h"

namespace dxyview {
namespace {

// In lenient mode, warnings after this many are only counted.
constexpr int64_t WARNINGS_SHOWN = 20;

}  // namespace

bool play_stream(std::streambuf& input, dxygl::Plotter& plotter, bool lenient, std::ostream& err, Warnings told) {
  dxygl::PlayOptions options;
  int64_t warnings = 0;
  if (lenient) {
    options.reading = dxygl::Reading::lenient;
    if (told == Warnings::told) {
      options.on_fault = [&](const dxygl::LineFault& fault) {
        if (++warnings <= WARNINGS_SHOWN) {
          err << PROGRAM << ": warning: line " << fault.line << ": " << fault.message << '\n';
        }
      };
    }
  }
  const dxygl::PlayResult result = dxygl::play(input, plotter, options);
  if (result.fault) {
    err << PROGRAM << ": line " << result.fault->line << ": " << result.fault->message << '\n';
    return false;
  }
  if (warnings > WARNINGS_SHOWN) {
    err << PROGRAM << ": warning: " << warnings - WARNINGS_SHOWN << " more faulty lines skipped\n";
  }
  return true;
}

}  // namespace dxyview
