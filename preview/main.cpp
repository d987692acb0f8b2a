// dxyview: previews a DXY-GL plotter stream as SVG.
#include <iostream>

#include "run.h"

int main(int argc, char* argv[]) {
  std::ios::sync_with_stdio(false);
  return dxyview::run_dxyview(argc, argv, std::cin, std::cout, std::cerr);
}
