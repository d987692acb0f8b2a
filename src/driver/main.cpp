#include <signal.h>
#include <unistd.h>

#include <csignal>

#include "driver/run.h"
#include "driver/stream_check.h"

namespace {

// How often the user asked to stop; read by the run between records.
volatile std::sig_atomic_t stop_requests = 0;

extern "C" void request_stop(int) {
  if (stop_requests < 2) stop_requests = stop_requests + 1;
}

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
  // A closed pipe, or a file grown to the size limit (ulimit -f), is a
  // write error to report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  handle_stop_signals();
  kmf2pl::RunEnvironment env;
  env.stop_requests = &stop_requests;
  env.progress_allowed = ::isatty(STDERR_FILENO) != 0;
  env.check_stream = kmf2pl::check_saved_stream;
  return kmf2pl::run_conversion(argc, argv, env);
}
