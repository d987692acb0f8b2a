// Findings about the command line of a check: the output name, when one is
// given, and the options, read as a conversion reads them.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "check/findings.h"

namespace kmf2pl::check {

// The arguments after the input.  The first is the output when it does not
// begin with "-", so that a conversion's own command line can be checked as
// it stands; every other argument is an option.
struct CheckArguments {
  std::optional<std::string_view> output;
  std::vector<std::string_view> options;
};
CheckArguments split_arguments(std::span<const char* const> after_input);

void check_arguments(const CheckArguments& arguments, Findings& findings);

}  // namespace kmf2pl::check
