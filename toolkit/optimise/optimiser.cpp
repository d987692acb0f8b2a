#include "optimiser.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace dxygl::optimise {
namespace {

// Offsets into a batch are 32-bit: a batch stops well short of that.
constexpr uint64_t OFFSET_LIMIT = UINT32_MAX - (uint64_t{1} << 24);

int16_t pen_of(const StateTables& tables, const Item& item) { return tables.attributes[item.attributes].pen; }

// pens mode: the items of a stretch grouped by pen, the groups in the order
// they are to be drawn.  lead: the pen left by the drawing from where the
// pen was found, which goes on first.
std::vector<std::vector<uint32_t>> pens_together(const Batch& batch, const StateTables& tables, size_t lo,
                                                 size_t hi, const std::vector<int>& pen_order,
                                                 std::optional<int16_t> lead) {
  std::vector<int16_t> first_use;
  std::vector<std::vector<uint32_t>> by_pen(MAX_HOLDER + 2);  // PEN_AS_FOUND and 0 to MAX_HOLDER
  for (size_t i = lo; i < hi; ++i) {
    const int16_t pen = pen_of(tables, batch.items[i]);
    auto& group = by_pen[static_cast<size_t>(pen + 1)];
    if (group.empty()) first_use.push_back(pen);
    group.push_back(static_cast<uint32_t>(i));
  }
  std::vector<int16_t> order;
  const auto add = [&](int pen) {
    if (pen >= PEN_AS_FOUND && pen <= MAX_HOLDER && !by_pen[static_cast<size_t>(pen + 1)].empty() &&
        std::find(order.begin(), order.end(), pen) == order.end()) {
      order.push_back(static_cast<int16_t>(pen));
    }
  };
  // What the plotter held before the first "J" can only come first, and
  // what goes on from a drawing that cannot move comes next (the two are
  // one pen, or the first is not there).
  add(PEN_AS_FOUND);
  if (lead) add(*lead);
  for (int pen : pen_order) {
    if (pen >= 0) add(pen);
  }
  for (int16_t pen : first_use) add(pen);
  std::vector<std::vector<uint32_t>> groups;
  for (int16_t pen : order) groups.push_back(std::move(by_pen[static_cast<size_t>(pen + 1)]));
  return groups;
}

bool is_plot_start(std::string_view line) {
  return line.size() == 3 && line[0] == '^' && (line[1] | 0x20) == 'i' && (line[2] | 0x20) == 'n';
}

// The processors this process may run on (taskset, a container's share),
// which can be fewer than the machine has.
unsigned processors() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// A size as the message shows it: MiB, or bytes below one.
std::string budget_text(uint64_t bytes) {
  if (bytes % MEBIBYTE == 0 || bytes > 64 * MEBIBYTE) return std::to_string((bytes + MEBIBYTE / 2) / MEBIBYTE) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

uint64_t batch_memory(uint64_t items, uint64_t points, uint64_t line_bytes) {
  // Held: the items, the points and the lines.  While a group is ordered:
  // the tour's arrays, for a group as large as the batch.
  return items * (BYTES_PER_ITEM + tour_bytes_per_item()) + points * BYTES_PER_POINT + line_bytes;
}

StreamOptimiser::StreamOptimiser(OptimiseOptions options, ByteSink& out)
    : options_(std::move(options)),
      parser_(tables_),
      sink_(out, options_.measure),
      emitter_(tables_, sink_, options_.emit),
      work_pool_(options_.tour.work_pool) {}

bool StreamOptimiser::feed(std::string_view bytes) {
  if (!error_.empty()) return false;
  if (!partial_.empty()) {
    if (partial_.back() == '\r' && !bytes.empty() && bytes[0] == '\n') {
      partial_.pop_back();
      bytes.remove_prefix(1);
    } else {
      const size_t end = bytes.find("\r\n");
      if (end == std::string_view::npos) {
        partial_ += bytes;
        return true;
      }
      partial_ += bytes.substr(0, end);
      bytes.remove_prefix(end + 2);
    }
    const std::string line = std::move(partial_);
    partial_.clear();
    if (!feed_line(line)) return false;
  }
  for (size_t end = bytes.find("\r\n"); end != std::string_view::npos; end = bytes.find("\r\n")) {
    if (!feed_line(bytes.substr(0, end))) return false;
    bytes.remove_prefix(end + 2);
  }
  partial_ = bytes;
  return true;
}

bool StreamOptimiser::feed_line(std::string_view line, bool terminated) {
  if (!error_.empty() || finished_) return false;
  ++line_number_;
  if (terminated && is_plot_start(line)) {
    // The plot before ends here: drawn now when nothing later can join it.
    parser_.end_plot(batch_);
    if (over_budget()) return false;
    if (parser_.at_cut_before_plot_start()) cut(line_number_);
  }
  parser_.line(line, terminated, batch_);
  if (options_.measure) read_meter_.command(parser_.last_command(), line, terminated);
  if (over_budget()) return false;
  // A run of one pen ends where another is taken.
  if (options_.mode == OptimiseMode::runs && parser_.last_changed_pen() && parser_.at_cut()) cut(line_number_ + 1);
  return true;
}

void StreamOptimiser::cut(int64_t next_line) {
  draw_batch();
  batch_first_line_ = next_line;
}

bool StreamOptimiser::over_budget() {
  const uint64_t needed = batch_memory(batch_.items.size(), batch_.points.size(), batch_.bytes.size());
  const bool too_large = batch_.items.size() > OFFSET_LIMIT || batch_.points.size() > OFFSET_LIMIT ||
                         batch_.bytes.size() > OFFSET_LIMIT;
  if (needed <= options_.memory_budget && !too_large) return false;
  error_ = "the plot from line " + std::to_string(batch_first_line_) + " on is too large to optimise: " +
           (too_large ? std::string("more items than the optimiser can hold")
                      : "it needs more than the memory budget of " + budget_text(options_.memory_budget) + " (" +
                            options_.budget_option + "=SIZE sets it)");
  return true;
}

void StreamOptimiser::draw_batch() {
  const std::vector<Item>& items = batch_.items;
  // The pen that a drawing from where the pen was found leaves: that
  // drawing cannot move, so its pen's items follow it.
  std::optional<int16_t> lead;
  size_t i = 0;
  while (i < items.size()) {
    if (!items[i].orderable()) {
      emitter_.keep(batch_, items[i]);
      const bool after_unplaced =
          items[i].kind == ItemKind::barrier_exit && i > 0 && items[i - 1].has(item_flag::UNPLACED);
      lead = after_unplaced ? std::optional(pen_of(tables_, items[i])) : std::nullopt;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < items.size() && items[end].orderable()) ++end;
    draw_stretch(i, end, lead);
    lead.reset();
    i = end;
  }
  batch_.clear();
  emitter_.finish();
}

uint32_t StreamOptimiser::look_of(const Item& item) {
  const bool prints = item.has(item_flag::PRINTS);
  std::vector<uint32_t>& cache = looks_[prints ? 1 : 0];
  if (cache.size() <= item.attributes) cache.resize(item.attributes + 1, UINT32_MAX);
  uint32_t& look = cache[item.attributes];
  if (look == UINT32_MAX) {
    AttributeSet needs = tables_.attributes[item.attributes];
    needs.pen = 0;
    if (!prints) {
      needs.char_size = needs.slant = UINT32_MAX;
      needs.direction = INT32_MIN;
    }
    look = tables_.attributes.id(needs);
  }
  return look;
}

std::vector<ToOrder> StreamOptimiser::to_order(const std::vector<uint32_t>& group) {
  std::vector<ToOrder> members;
  members.reserve(group.size());
  for (uint32_t i : group) members.push_back({i, look_of(batch_.items[i])});
  return members;
}

void StreamOptimiser::draw_group(const std::vector<uint32_t>& group) {
  const auto visits =
      order_items(batch_.items, to_order(group), tables_.attributes, emitter_.position(), options_.tour, work_pool_);
  for (const Visit& v : visits) emitter_.draw(batch_, batch_.items[v.item], v.reversed);
}

// The groups' tours worked out at once, each from where the pen stands now
// and with a share of the work pool fixed beforehand (in proportion to its
// items), so that no tour depends on another or on the threads: the output
// is the same on one thread as on many.  Each group is drawn as soon as it
// and those before it are toured.  While the tours run, nothing changes
// the batch or the tables they read (the looks are looked up beforehand).
void StreamOptimiser::draw_groups_at_once(const std::vector<std::vector<uint32_t>>& groups) {
  const size_t count = groups.size();
  const StepPoint from = emitter_.position();
  std::vector<std::vector<ToOrder>> members(count);
  uint64_t total = 0;
  for (size_t g = 0; g < count; ++g) {
    members[g] = to_order(groups[g]);
    total += groups[g].size();
  }
  std::vector<uint64_t> pools(count);
  for (size_t g = 0; g < count; ++g) pools[g] = total == 0 ? 0 : work_pool_ / total * groups[g].size();
  std::vector<std::vector<Visit>> visits(count);
  std::vector<std::exception_ptr> failures(count);
  std::vector<uint8_t> toured(count, 0);
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t g = next++; g < count; g = next++) {
      try {
        visits[g] = order_items(batch_.items, members[g], tables_.attributes, from, options_.tour, pools[g]);
      } catch (...) {
        failures[g] = std::current_exception();
      }
      std::lock_guard lock(mutex);
      toured[g] = 1;
      changed.notify_all();
    }
  };
  const unsigned threads = options_.threads != 0 ? options_.threads : processors();
  std::vector<std::jthread> workers;
  for (size_t t = 0; t < std::min<size_t>(threads, count); ++t) workers.emplace_back(work);
  uint64_t used = 0;
  for (size_t g = 0; g < count; ++g) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return toured[g] != 0; });
    }
    if (failures[g]) {
      workers.clear();  // joins them
      std::rethrow_exception(failures[g]);
    }
    for (const Visit& v : visits[g]) emitter_.draw(batch_, batch_.items[v.item], v.reversed);
    used += total == 0 ? 0 : work_pool_ / total * groups[g].size() - pools[g];
    std::vector<Visit>().swap(visits[g]);
    std::vector<ToOrder>().swap(members[g]);
  }
  work_pool_ -= std::min(work_pool_, used);
}

void StreamOptimiser::draw_stretch(size_t lo, size_t hi, std::optional<int16_t> lead) {
  if (options_.mode == OptimiseMode::pens) {
    const auto groups = pens_together(batch_, tables_, lo, hi, options_.pen_order, lead);
    if (hi - lo >= TOURS_AT_ONCE_FROM && groups.size() > 1) {
      draw_groups_at_once(groups);
      return;
    }
    for (const auto& group : groups) draw_group(group);
    return;
  }
  std::vector<uint32_t> run;
  for (size_t i = lo; i < hi; ++i) {
    if (!run.empty() && pen_of(tables_, batch_.items[i]) != pen_of(tables_, batch_.items[run.back()])) {
      draw_group(run);
      run.clear();
    }
    run.push_back(static_cast<uint32_t>(i));
  }
  draw_group(run);
}

bool StreamOptimiser::finish() {
  if (!error_.empty() || finished_) return error_.empty();
  if (!partial_.empty()) {
    const std::string line = std::move(partial_);
    partial_.clear();
    if (!feed_line(line, false)) return false;
  }
  finished_ = true;
  parser_.end_plot(batch_);
  if (over_budget()) return false;
  draw_batch();
  emitter_.finish();
  if (sink_.meter != nullptr) sink_.meter->finish();
  return true;
}

Savings StreamOptimiser::savings() const {
  if (sink_.meter == nullptr) return {};
  return {read_meter_.figures(), sink_.meter->figures()};
}

bool optimise_stream(std::string_view stream, const OptimiseOptions& options, std::string& out, Savings* savings,
                     std::string* error) {
  StringSink sink(out);
  StreamOptimiser optimiser(options, sink);
  const bool ok = optimiser.feed(stream) && optimiser.finish();
  if (savings != nullptr) *savings = optimiser.savings();
  if (error != nullptr) *error = optimiser.error();
  return ok;
}

}  // namespace dxygl::optimise
