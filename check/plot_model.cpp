#include "check/plot_model.h"

#include <string>

#include "base/sheet.h"
#include "base/units.h"
#include "model/plotter.h"
#include "reader/command.h"
#include "sinks/statistics.h"

namespace kmf2pl::check {
namespace {

constexpr std::string_view SHEET_NAMES[] = {"A4", "A4L", "A3", "A3L"};
constexpr double STEPS_PER_MM = 1 / dxygl::MM_PER_STEP;

// Compared in plotter steps, where a sheet's edges are whole numbers.
bool fits(const dxygl::Bounds& ink, const dxygl::Sheet& sheet) {
  return ink.min_x >= 0 && ink.min_y >= 0 && ink.max_x <= sheet.width_mm * STEPS_PER_MM &&
         ink.max_y <= sheet.height_mm * STEPS_PER_MM;
}

}  // namespace

struct StreamModel::Model {
  explicit Model(int first_holder) : plotter(sink, first_holder) {}

  // Lines end at CR LF, except that the byte right after a "P" is the
  // character it prints, even a CR or an LF.
  size_t take_lines(std::string_view bytes) {
    size_t begin = 0;
    for (;;) {
      size_t from = begin;
      if (from < bytes.size() && bytes[from] == 'P') from += 2;
      if (bytes.substr(begin, 3) == "P\r\n") from = begin;
      const size_t at = bytes.find("\r\n", from);
      if (at == std::string_view::npos) return begin;
      execute(bytes.substr(begin, at - begin));
      begin = at + 2;
    }
  }

  void execute(std::string_view line) {
    if (!dxygl::parse_command(line, command, error)) {
      ++unread_lines;
      return;
    }
    plotter.execute(command, ++line_number);
  }

  dxygl::StatisticsSink sink;
  dxygl::Plotter plotter;
  dxygl::Command command;
  std::string error;
  std::string pending;  // the start of a line that the next bytes complete
  int64_t line_number = 0;
  int64_t unread_lines = 0;
};

StreamModel::StreamModel(int first_holder)
    : model_(std::make_unique<Model>(first_holder >= 1 && first_holder <= dxygl::MAX_HOLDER ? first_holder : 0)) {}

StreamModel::~StreamModel() = default;

void StreamModel::feed(std::string_view bytes) {
  Model& m = *model_;
  if (m.pending.empty()) {
    // The usual case: the bytes are whole lines.
    m.pending.assign(bytes.substr(m.take_lines(bytes)));
    return;
  }
  m.pending.append(bytes);
  m.pending.erase(0, m.take_lines(m.pending));
}

PlotFigures StreamModel::figures() const {
  const dxygl::Statistics& stats = model_->sink.statistics();
  PlotFigures f;
  f.pen_changes = stats.pen_changes;
  f.seconds = dxygl::estimated_seconds(stats, dxygl::Speeds{});
  f.down_steps = stats.down_steps;
  f.up_steps = stats.up_steps;
  f.strokes = stats.strokes;
  f.commands = stats.commands;
  f.unread_lines = model_->unread_lines;
  f.drawn = !stats.ink.empty;
  if (f.drawn) {
    f.min_x_mm = stats.ink.min_x * dxygl::MM_PER_STEP;
    f.min_y_mm = stats.ink.min_y * dxygl::MM_PER_STEP;
    f.max_x_mm = stats.ink.max_x * dxygl::MM_PER_STEP;
    f.max_y_mm = stats.ink.max_y * dxygl::MM_PER_STEP;
  }
  for (std::string_view name : SHEET_NAMES) {
    const std::optional<dxygl::Sheet> sheet = dxygl::parse_paper(name);
    if (sheet && (!f.drawn || fits(stats.ink, *sheet))) f.sheets.push_back(sheet->name);
  }
  return f;
}

}  // namespace kmf2pl::check
