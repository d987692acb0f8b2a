// kmf_microbench: the converter's hot paths one by one, so that a regression
// shows where it happens.  Google Benchmark; run with --help for its options
// (e.g. --benchmark_filter=Fill).
//
// Rates: "bytes_per_second" is input bytes for the tokenizer and the record
// conversions; "out_bytes/s" and "out_lines/s" are the plotter stream they
// produce.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_buffer.h"
#include "conversion/conversion.h"
#include "dispatch/dispatch.h"
#include "lines/line_reader.h"
#include "output/output.h"
#include "records/tokenizer.h"

namespace {

using kmf2pl::Conversion;
using kmf2pl::MetaRecord;

// A small deterministic generator, so every run sees the same lines.
class Lcg {
 public:
  uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state_ >> 33);
  }
  int32_t range(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(next() % static_cast<uint32_t>(hi - lo + 1));
  }

 private:
  uint64_t state_ = 42;
};

// A pool of varied record lines of one kind: with distinct numbers the
// branch predictor cannot learn one line by heart.
std::vector<std::string> line_pool(char letter, int fields, size_t count = 1024) {
  Lcg rng;
  std::vector<std::string> pool;
  pool.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string line(1, letter);
    line += ',';
    line += std::to_string(fields);
    line += ',';
    for (int f = 0; f < fields; ++f) {
      line += std::to_string(rng.range(0, 29500));
      line += ',';
    }
    line += '\n';
    pool.push_back(std::move(line));
  }
  return pool;
}

size_t total_size(const std::vector<std::string>& pool) {
  size_t n = 0;
  for (const std::string& s : pool) n += s.size();
  return n;
}

// --- tokenizer -------------------------------------------------------------

void BM_ParseRecord(benchmark::State& state, std::string_view line) {
  auto record = std::make_unique<MetaRecord>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(kmf2pl::split_record(line, *record));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_ParseRecord, move, std::string_view("M,2,12345,23456,\n"));
BENCHMARK_CAPTURE(BM_ParseRecord, line, std::string_view("L,4,12345,23456,12400,23500,\n"));
// Fields with a sign, white space or trailing characters: read the plain way.
BENCHMARK_CAPTURE(BM_ParseRecord, line_signed, std::string_view("L,4,-12345, 23456,+12400,235x,\n"));
BENCHMARK_CAPTURE(BM_ParseRecord, box, std::string_view("B,5,1000,2000,3000,4000,1,\n"));
BENCHMARK_CAPTURE(BM_ParseRecord, polygon8,
                  std::string_view("D,18,8,1,10000,10000,11000,10200,11500,11000,11200,"
                                   "12000,10000,12500,9000,12000,8500,11000,9000,10200,\n"));
BENCHMARK_CAPTURE(BM_ParseRecord, text, std::string_view("S,-1,Value 12.5 (mm) max,\n"));
BENCHMARK_CAPTURE(BM_ParseRecord, kanji,
                  std::string_view("K,-1,\x8A\xBF\x8E\x9A\x95\xB6\x8E\x9A,\n"));

// The tokenizer over a pool of varied line records; padded: as the run
// reads them, with the line reader's slack after each line.
void BM_ParseRecordPool(benchmark::State& state, bool padded) {
  const std::vector<std::string> pool = line_pool('L', 4);
  std::vector<std::string> stored = pool;
  for (std::string& s : stored) s.append(kmf2pl::LINE_SLACK, '\0');
  auto record = std::make_unique<MetaRecord>();
  size_t i = 0;
  for (auto _ : state) {
    const std::string_view line(stored[i].data(), pool[i].size());
    benchmark::DoNotOptimize(padded ? kmf2pl::split_padded_record(line, *record) : kmf2pl::split_record(line, *record));
    benchmark::ClobberMemory();
    i = (i + 1) % pool.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total_size(pool) / pool.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_ParseRecordPool, bounded, false);
BENCHMARK_CAPTURE(BM_ParseRecordPool, padded, true);

// The line reader over a memory input: line cutting alone.
void BM_LineReader(benchmark::State& state) {
  std::string input;
  for (const std::string& s : line_pool('T', 2, 40000)) input += s;
  for (auto _ : state) {
    auto reader = std::make_unique<kmf2pl::LineReader>(std::string_view(input));
    std::string_view line;
    size_t lines = 0;
    while (reader->next_line(line)) {
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_LineReader);

// --- number printing -------------------------------------------------------

std::vector<int32_t> value_pool(int32_t lo, int32_t hi) {
  Lcg rng;
  std::vector<int32_t> pool(4096);
  for (int32_t& v : pool) v = rng.range(lo, hi);
  return pool;
}

void BM_FormatNumber(benchmark::State& state) {
  const std::vector<int32_t> pool =
      value_pool(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  char out[8];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kmf2pl::format_number(pool[i], out));
    benchmark::ClobberMemory();
    i = (i + 1) & (pool.size() - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// Plotter coordinates on the sheet, and the whole 16-bit range.
BENCHMARK(BM_FormatNumber)->Args({0, 11800})->Args({-32768, 32767});

// One command line assembled in a command buffer: "D" x "," y CR LF.
void BM_AssemblePointLine(benchmark::State& state) {
  const std::vector<int32_t> pool = value_pool(0, 11800);
  auto buffer = std::make_unique<kmf2pl::CommandBuffer>();
  std::vector<char> space(kmf2pl::COMMAND_BUFFER_SIZE + kmf2pl::CRLF.size() + kmf2pl::STORE_SLACK);
  size_t i = 0;
  for (auto _ : state) {
    buffer->start(space.data(), kmf2pl::COMMAND_BUFFER_SIZE);
    benchmark::DoNotOptimize(buffer->byte('D').point(pool[i], pool[i + 1]).end_line());
    benchmark::DoNotOptimize(space.data());
    benchmark::ClobberMemory();
    i = (i + 2) & (pool.size() - 1);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_AssemblePointLine);

// --- whole records, cut and dispatched ------------------------------------

// A conversion whose stream is captured in memory and emptied every 64 KiB,
// as a file's buffer would be; or, with discard, sent nowhere (the lines are
// still assembled).
class BenchConversion {
 public:
  explicit BenchConversion(bool discard = false) {
    sink_.reserve(DRAIN_SIZE + kmf2pl::COMMAND_BUFFER_SIZE);
    if (discard) {
      cx_->out.open_output(kmf2pl::OUT_NUL, "", kmf2pl::DevicePaths{});
    } else {
      cx_->out.open_capture(sink_);
    }
  }
  ~BenchConversion() { cx_->out.close_output(); }
  BenchConversion(const BenchConversion&) = delete;
  BenchConversion& operator=(const BenchConversion&) = delete;

  // Converts set-up records whose output is not counted.
  void prepare(std::string_view lines) {
    while (!lines.empty()) {
      const size_t end = lines.find('\n');
      const size_t size = end == std::string_view::npos ? lines.size() : end + 1;
      convert_line(lines.substr(0, size));
      lines.remove_prefix(size);
    }
    sink_.clear();
  }
  void convert(std::string_view line) {
    convert_line(line);
    if (sink_.size() >= DRAIN_SIZE) {
      for (char c : sink_) lines_out_ += c == '\n';
      bytes_out_ += sink_.size();
      sink_.clear();
    }
  }
  // Counts the rest and reports the output rates.
  void report(benchmark::State& state, size_t bytes_in_per_iteration) {
    for (char c : sink_) lines_out_ += c == '\n';
    bytes_out_ += sink_.size();
    sink_.clear();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_in_per_iteration));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    if (bytes_out_ != 0) {
      state.counters["out_bytes/s"] =
          benchmark::Counter(static_cast<double>(bytes_out_), benchmark::Counter::kIsRate);
      state.counters["out_lines/s"] =
          benchmark::Counter(static_cast<double>(lines_out_), benchmark::Counter::kIsRate);
      state.counters["out_bytes/rec"] = benchmark::Counter(
          static_cast<double>(bytes_out_), benchmark::Counter::kAvgIterations);
    }
  }

 private:
  static constexpr size_t DRAIN_SIZE = 64 * 1024;

  void convert_line(std::string_view line) {
    if (kmf2pl::split_record(line, cx_->record)) kmf2pl::dispatch_command(*cx_, cx_->record);
  }

  std::unique_ptr<Conversion> cx_ = std::make_unique<Conversion>();
  std::string sink_;
  uint64_t bytes_out_ = 0;
  uint64_t lines_out_ = 0;
};

constexpr std::string_view PREAMBLE = "I,0,\nA,4,0,0,1,\nO,1,2,\n";

// One record kind from a pool of varied lines.
void BM_ConvertPool(benchmark::State& state, char letter, int fields, bool discard) {
  const std::vector<std::string> pool = line_pool(letter, fields);
  BenchConversion bc(discard);
  bc.prepare(PREAMBLE);
  size_t i = 0;
  for (auto _ : state) {
    bc.convert(pool[i]);
    i = (i + 1) % pool.size();
  }
  bc.report(state, total_size(pool) / pool.size());
}
BENCHMARK_CAPTURE(BM_ConvertPool, M, 'M', 2, false);
BENCHMARK_CAPTURE(BM_ConvertPool, T, 'T', 2, false);
BENCHMARK_CAPTURE(BM_ConvertPool, L, 'L', 4, false);
BENCHMARK_CAPTURE(BM_ConvertPool, L_discard, 'L', 4, true);

// One fixed record, converted again and again after the set-up records.
void BM_Convert(benchmark::State& state, std::string_view setup, std::string_view line) {
  BenchConversion bc;
  bc.prepare(setup);
  for (auto _ : state) bc.convert(line);
  bc.report(state, line.size());
}
// Fills in colour 2 with the default pitch of 10 steps: a 2000 x 2000 box
// (about 40 stroke lines), a circle of radius 2000 (about 80 circles) and an
// octagon of reach 2000.
BENCHMARK_CAPTURE(BM_Convert, fill_box, PREAMBLE, "B,5,10000,10000,12000,12000,1,\n");
BENCHMARK_CAPTURE(BM_Convert, fill_circle, PREAMBLE, "C,4,15000,15000,2000,1,\n");
BENCHMARK_CAPTURE(BM_Convert, fill_polygon, PREAMBLE,
                  "D,18,8,1,17000,15000,16414,16414,15000,17000,13586,16414,13000,15000,"
                  "13586,13586,15000,13000,16414,13586,\n");
BENCHMARK_CAPTURE(BM_Convert, outline_box, PREAMBLE, "B,5,10000,10000,12000,12000,0,\n");
BENCHMARK_CAPTURE(BM_Convert, outline_circle, PREAMBLE, "C,4,15000,15000,2000,0,\n");
BENCHMARK_CAPTURE(BM_Convert, point, PREAMBLE, "P,2,15000,15000,\n");
// Text: a font record, a string of 20 characters upright and bold, and a
// Kanji string of four characters.
BENCHMARK_CAPTURE(BM_Convert, font, PREAMBLE, "F,6,0,0,10,0,1,0,\n");
BENCHMARK_CAPTURE(BM_Convert, text20, "I,0,\nF,6,0,0,10,0,1,0,\nM,2,1000,1000,\n",
                  "S,-1,Value 12.5 (mm) max,\n");
BENCHMARK_CAPTURE(BM_Convert, text20_bold, "I,0,\nF,6,0,1,10,0,1,0,\nM,2,1000,1000,\n",
                  "S,-1,Value 12.5 (mm) max,\n");
BENCHMARK_CAPTURE(BM_Convert, kanji4, "I,0,\nF,6,0,0,10,0,1,0,\nM,2,1000,1000,\n",
                  "K,-1,\x8A\xBF\x8E\x9A\x95\xB6\x8E\x9A,\n");

}  // namespace

BENCHMARK_MAIN();
