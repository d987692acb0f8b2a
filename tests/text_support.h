// What the text record tests share: a start at a known current point, the
// stream of records after a setup, and the long double reference of the
// size command.
#pragma once

#include <cfloat>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "test_support.h"

namespace kmf2pl::test {

// The current point (100, 200) in plotter steps.
inline constexpr std::string_view AT_100_200 = "M,2,250,29000,\n";

// The stream of records after a setup, the setup's own lines cut off.
inline std::string after(std::string_view setup, std::string_view records,
                         std::initializer_list<std::string_view> options = {}) {
  const std::string before = plot(setup, options);
  const std::string all = plot(std::string(setup) + std::string(records), options);
  EXPECT_EQ(all.substr(0, before.size()), before);
  return all.substr(before.size());
}

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
// The size command for a size value t formed in x87 extended precision:
// the integer part of t, and the hundredths of t stored as a double.
inline std::string reference_size_command(long double t) {
  long long whole = static_cast<long long>(t);
  const double stored = static_cast<double>(t);
  long long hundredths = static_cast<long long>(static_cast<long double>(stored) * 100);
  const char* sign = "";
  if (t < 0) {
    sign = "-";
    whole = -whole;
    hundredths = -hundredths;
  }
  char text[32];
  std::snprintf(text, sizeof text, "S%s%lld.%02lld", sign, whole, hundredths % 100);
  return text;
}
#endif

}  // namespace kmf2pl::test
