/*
 * Compares each argument with --check and --quiet as a whole word, so "--check=1" stays in the
 * list, and a repeated option just sets its flag again.
 */
#include "program/mode_options.h"

namespace kmf2pl {

bool take_mode_option(std::string_view arg, ModeOptions& modes) {
  if (arg == "--check") {
    modes.check = true;
    return true;
  }
  if (arg == "--quiet") {
    modes.quiet = true;
    return true;
  }
  return false;
}

std::vector<const char*> take_mode_options(const std::vector<const char*>& args, ModeOptions& modes) {
  std::vector<const char*> rest;
  for (const char* arg : args) {
    if (!take_mode_option(arg, modes)) rest.push_back(arg);
  }
  return rest;
}

}  // namespace kmf2pl
