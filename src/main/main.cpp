#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <vector>

#include "check/check_run.h"
#include "check/stream_check.h"
#include "optimise/optimise_stage.h"
#include "program/mode_options.h"
#include "program/run.h"

namespace {

// How often the user asked to stop; read by the run between records.
volatile std::sig_atomic_t stop_requests = 0;

extern "C" void request_stop(int) { kmf2pl::count_stop_request(stop_requests); }

void handle_stop_signals() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a write blocked on a slow device returns to be resumed
  // or, at a second request, abandoned.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  // --version anywhere: the version line alone, without the banner.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      return std::printf("kmf2pl %s\n", KMF2PL_VERSION) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
  }
  // A closed pipe, or a file grown to the size limit (ulimit -f), is a
  // write error to report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  handle_stop_signals();
  kmf2pl::ModeOptions modes;
  std::vector<const char*> args = kmf2pl::take_mode_options(std::vector<const char*>(argv + 1, argv + argc), modes);
  if (modes.check) {
    kmf2pl::check::CheckEnvironment check_env;
    check_env.quiet = modes.quiet;
    check_env.stop_requests = &stop_requests;
    check_env.make_optimiser = kmf2pl::make_stream_optimiser;
    return kmf2pl::check::run_check(args, check_env);
  }
  args.insert(args.begin(), argv[0]);
  kmf2pl::RunEnvironment env;
  env.stop_requests = &stop_requests;
  // Quiet is quiet on a terminal too: no progress line either.
  env.progress_allowed = ::isatty(STDERR_FILENO) != 0 && !modes.quiet;
  env.advice_allowed = ::isatty(STDERR_FILENO) != 0;
  env.quiet = modes.quiet;
  env.check_stream = kmf2pl::check_saved_stream;
  env.make_optimiser = kmf2pl::make_stream_optimiser;
  env.exit_at_stop_while_optimising = true;
  return kmf2pl::run_conversion(static_cast<int>(args.size()), args.data(), env);
}
