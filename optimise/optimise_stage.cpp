#include "optimise/optimise_stage.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "check/plot_model.h"
#include "optimiser.h"

namespace kmf2pl {
namespace {

// The toolkit's figures of one stream, and its bytes, worked out on a thread
// of its own: the model takes about as long as the optimiser itself, and the
// machines this runs on have two processors at least.  The bytes go over in
// blocks, at most QUEUED_BLOCKS of them waiting, so that the memory stays
// bounded whatever the size of the stream; the figures depend only on the
// bytes and their order, never on how they were cut or when they came.
// Where no thread can be had, the model takes the bytes as they come.
class MeasuredStream {
 public:
  explicit MeasuredStream(int32_t first_holder) : model_(first_holder) {
    block_.reserve(BLOCK);
    thread_ = thread_without_signals([this] { run(); });
    if (!thread_.joinable()) block_ = std::string();
  }
  ~MeasuredStream() { end(); }
  MeasuredStream(const MeasuredStream&) = delete;
  MeasuredStream& operator=(const MeasuredStream&) = delete;

  void feed(std::string_view bytes) {
    bytes_ += static_cast<int64_t>(bytes.size());
    if (!thread_.joinable()) {
      model_.feed(bytes);
      return;
    }
    block_ += bytes;
    if (block_.size() >= BLOCK) hand_over();
  }
  // The stream has ended: waits for the model to take the rest.
  void end() {
    if (!thread_.joinable()) return;
    hand_over();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  // After end().
  dxygl::optimise::StreamFigures figures() const {
    const check::PlotFigures f = model_.figures();
    dxygl::optimise::StreamFigures figures;
    figures.lines = f.commands;
    figures.bytes = bytes_;
    figures.pen_changes = f.pen_changes;
    figures.lowerings = f.strokes;
    figures.up_steps = f.up_steps;
    figures.down_steps = f.down_steps;
    return figures;
  }

 private:
  static constexpr size_t BLOCK = 1 << 20;
  static constexpr size_t QUEUED_BLOCKS = 4;

  void hand_over() {
    if (block_.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < QUEUED_BLOCKS; });
    queue_.push_back(std::move(block_));
    lock.unlock();
    changed_.notify_all();
    block_ = std::string();
    block_.reserve(BLOCK);
  }
  void run() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || ended_; });
      if (queue_.empty()) return;
      std::string block = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      changed_.notify_all();
      model_.feed(block);
    }
  }

  check::StreamModel model_;
  std::string block_;
  int64_t bytes_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool ended_ = false;
  std::thread thread_;
};

// What the optimiser writes goes to the run's output and is measured.
class MeasuredOutput : public dxygl::optimise::ByteSink {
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

dxygl::optimise::OptimiseOptions options_for(const OptimiseSettings& settings) {
  namespace opt = dxygl::optimise;
  opt::OptimiseOptions options;
  options.mode = settings.mode == OptimiseMode::pens ? opt::OptimiseMode::pens : opt::OptimiseMode::runs;
  options.pen_order = settings.pen_order;
  if (settings.memory_budget) options.memory_budget = *settings.memory_budget;
  options.budget_option = "--optimize-memory";
  // The savings line's figures come from the toolkit's plotter model.
  options.measure = false;
  return options;
}

class OptimiseStage : public StreamRewriter {
 public:
  OptimiseStage(const OptimiseSettings& settings, int32_t first_holder, ByteOutput& out)
      : before_(first_holder), out_(out, first_holder), optimiser_(options_for(settings), out_) {}

  bool feed(std::string_view bytes) override {
    before_.feed(bytes);
    return guarded([&] { return optimiser_.feed(bytes); });
  }
  bool finish() override {
    const bool finished = guarded([&] { return optimiser_.finish(); });
    before_.end();
    out_.measured.end();
    return finished;
  }
  const std::string& error() const override { return failure_.empty() ? optimiser_.error() : failure_; }
  std::string savings() const override {
    return dxygl::optimise::describe_savings(dxygl::optimise::Savings{before_.figures(), out_.measured.figures()});
  }

 private:
  // A budget beyond the memory the system gives is a failure to report,
  // not a crash; the optimiser is not used again after it.
  template <typename Step>
  bool guarded(Step step) {
    if (!failure_.empty()) return false;
    try {
      return step();
    } catch (const std::bad_alloc&) {
      failure_ = std::string(OUT_OF_MEMORY);
      return false;
    }
  }

  static constexpr std::string_view OUT_OF_MEMORY =
      "the optimiser ran out of memory: a smaller --optimize-memory refuses such a plot before it is read whole";
  MeasuredStream before_;
  MeasuredOutput out_;
  dxygl::optimise::StreamOptimiser optimiser_;
  std::string failure_;
};

}  // namespace

std::unique_ptr<StreamRewriter> make_stream_optimiser(const OptimiseSettings& settings, int32_t first_holder,
                                                      ByteOutput& out) {
  return std::make_unique<OptimiseStage>(settings, first_holder, out);
}

}  // namespace kmf2pl
