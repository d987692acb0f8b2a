// kmf2pl --check: reads a KMF input and the options as a conversion would,
// sends nothing, and reports every finding, then one summary line.
#pragma once

#include <csignal>
#include <cstdio>
#include <vector>

#include "program/optimised.h"

namespace kmf2pl::check {

// CHECK_NOT_READ: the input cannot be read at all, or the check could not
// be completed (interrupted, its findings not written).
enum CheckStatus : int { CHECK_CLEAN = 0, CHECK_FINDINGS = 1, CHECK_NOT_READ = 2 };

struct CheckEnvironment {
  std::FILE* out = stdout;  // the findings and the summary
  std::FILE* err = stderr;  // why the input cannot be checked
  bool quiet = false;       // no summary line
  // Counted by the caller's signal handler; the check stops at the next line.
  const volatile std::sig_atomic_t* stop_requests = nullptr;
  // For --optimize and its options: the figures of the optimised stream
  // beside the plain one's.  None: --optimize is refused.
  MakeOptimiser make_optimiser = nullptr;
};

// args: INPUT [OUTPUT] [options], the program name and the mode options
// taken out; the optimiser's options may stand anywhere.  Returns the exit
// status.
int run_check(const std::vector<const char*>& args, const CheckEnvironment& env);

}  // namespace kmf2pl::check
