#include "optimise/optimise_stage.h"

#include <string>
#include <string_view>

#include "check/plot_model.h"
#include "optimiser.h"

namespace kmf2pl {
namespace {

// The toolkit's figures of one stream, and its bytes.
class MeasuredStream {
 public:
  explicit MeasuredStream(int32_t first_holder) : model_(first_holder) {}
  void feed(std::string_view bytes) {
    model_.feed(bytes);
    bytes_ += static_cast<int64_t>(bytes.size());
  }
  dxygl::StreamFigures figures() const {
    const check::PlotFigures f = model_.figures();
    dxygl::StreamFigures figures;
    figures.lines = f.commands;
    figures.bytes = bytes_;
    figures.pen_changes = f.pen_changes;
    figures.lowerings = f.strokes;
    figures.up_steps = f.up_steps;
    figures.down_steps = f.down_steps;
    return figures;
  }

 private:
  check::StreamModel model_;
  int64_t bytes_ = 0;
};

// What the optimiser writes goes to the run's output and is measured.
class MeasuredOutput : public dxygl::ByteSink {
 public:
  MeasuredOutput(ByteOutput& out, int32_t first_holder) : measured(first_holder), out_(out) {}
  void write(std::string_view bytes) override {
    measured.feed(bytes);
    out_.write(bytes);
  }
  MeasuredStream measured;

 private:
  ByteOutput& out_;
};

dxygl::OptimiseOptions options_for(const OptimiseSettings& settings) {
  dxygl::OptimiseOptions options;
  options.mode = settings.mode == OptimiseMode::pens ? dxygl::OptimiseMode::pens : dxygl::OptimiseMode::runs;
  options.pen_order = settings.pen_order;
  if (settings.memory_budget) options.memory_budget = *settings.memory_budget;
  options.budget_option = "--optimize-memory";
  return options;
}

class OptimiseStage : public StreamRewriter {
 public:
  OptimiseStage(const OptimiseSettings& settings, int32_t first_holder, ByteOutput& out)
      : before_(first_holder), out_(out, first_holder), optimiser_(options_for(settings), out_) {}

  bool feed(std::string_view bytes) override {
    before_.feed(bytes);
    return optimiser_.feed(bytes);
  }
  bool finish() override { return optimiser_.finish(); }
  const std::string& error() const override { return optimiser_.error(); }
  std::string savings() const override {
    return dxygl::describe_savings(dxygl::Savings{before_.figures(), out_.measured.figures()});
  }

 private:
  MeasuredStream before_;
  MeasuredOutput out_;
  dxygl::StreamOptimiser optimiser_;
};

}  // namespace

std::unique_ptr<StreamRewriter> make_stream_optimiser(const OptimiseSettings& settings, int32_t first_holder,
                                                      ByteOutput& out) {
  return std::make_unique<OptimiseStage>(settings, first_holder, out);
}

}  // namespace kmf2pl
