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

inline CommandBuffer& begin_line(Conversion& cx) {
  // Room for the longest line and its CR LF.
  cx.command_buffer.start(cx.out.reserve(COMMAND_BUFFER_SIZE + CRLF.size()), COMMAND_BUFFER_SIZE);
  return cx.command_buffer;
}

inline void send_line(Conversion& cx) {
  cx.out.commit(cx.command_buffer.end_line());
  cx.command_buffer.start(nullptr, 0);
}

}  // namespace kmf2pl
