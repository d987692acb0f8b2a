/*
 * Carries a command stream out on a plotter, then turns the outcome into messages and an exit
 * status. play_stream comes first; after_reading judges the fault it returned together with the
 * figures gathered on that same pass.
 */
#include "playing.h"

#include <cstdint>

#include "base/sheet.h"
#include "kmf_advice.h"
#include "model/play.h"
#include "run.h"

namespace dxyview {
namespace {

// In lenient mode, warnings after this many are only counted.
constexpr int64_t WARNINGS_SHOWN = 20;

}  // namespace

std::optional<dxygl::LineFault> play_stream(std::streambuf& input, dxygl::Plotter& plotter, bool lenient,
                                            std::ostream& err, Warnings told) {
  dxygl::PlayOptions options;
  int64_t warnings = 0;
  if (lenient) {
    options.reading = dxygl::Reading::lenient;
    // When unsaid, no handler is set and the count stays 0, so the closing summary keeps quiet
    // too.
    if (told == Warnings::told) {
      options.on_fault = [&](const dxygl::LineFault& fault) {
        // Counting goes on past the limit: 27 faults print 20 warnings, then "7 more".
        if (++warnings <= WARNINGS_SHOWN) {
          err << PROGRAM << ": warning: line " << fault.line << ": " << fault.message << '\n';
        }
      };
    }
  }
  const dxygl::PlayResult result = dxygl::play(input, plotter, options);
  if (warnings > WARNINGS_SHOWN) {
    err << PROGRAM << ": warning: " << warnings - WARNINGS_SHOWN << " more faulty lines skipped\n";
  }
  return result.fault;
}

int after_reading(const ViewOptions& options, const std::optional<dxygl::LineFault>& fault,
                  const dxygl::StatisticsSink& statistics, std::ostream& figures, std::ostream& err) {
  // Must come before the figures, so that a metafile gets the advice alone, even with --stats.
  if (fault && fault->kmf_metafile) {
    err << PROGRAM << ": " << kmf_advice(options.input, options.output) << '\n';
    return EXIT_FAILED;
  }
  if (options.stats) write_statistics(figures, statistics.statistics(), options.speeds, options.view.paper);
  if (fault) {
    err << PROGRAM << ": line " << fault->line << ": " << fault->message << '\n';
    return EXIT_FAILED;
  }
  if (options.view.paper) {
    // Reached only without a fault; an empty text means nothing to warn of, and a warning leaves
    // the status at EXIT_OK.
    const std::string off = dxygl::overrun_text(*options.view.paper, statistics.statistics().ink);
    if (!off.empty()) err << PROGRAM << ": warning: " << off << '\n';
  }
  return EXIT_OK;
}

}  // namespace dxyview
