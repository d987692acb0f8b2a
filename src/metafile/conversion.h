// Everything one conversion owns: the settings, the output channel, the plot
// state and the buffers of the record being handled.  Handlers take it by
// reference; nothing of a conversion is global, so many can run in a process.
#pragma once

#include "driver/output.h"
#include "driver/settings.h"
#include "metafile/command.h"
#include "metafile/plot_state.h"
#include "metafile/record.h"

namespace kmf2pl {

struct Conversion {
  Settings settings;
  PlotState state;
  OutputChannel out;
  CommandBuffer command_buffer;
  MetaRecord record;
};

}  // namespace kmf2pl
