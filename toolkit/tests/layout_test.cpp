// The toolkit's folders follow its flow, base -> reader -> model -> sinks,
// each including only those before it; and nothing of the toolkit includes
// a header from outside it (the converter's least of all), so that it
// keeps checking the converter from outside.  Folders outside the order
// (programs' parts, later back ends) may include any folder of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dxygl {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view FLOW[] = {"base", "reader", "model", "sinks"};

struct SourceFile {
  std::string path;  // from the toolkit's folder: "model/plotter.cpp"
  std::string text;
};

int rank(std::string_view folder) {
  const auto at = std::find(std::begin(FLOW), std::end(FLOW), folder);
  return at == std::end(FLOW) ? -1 : static_cast<int>(at - std::begin(FLOW));
}

std::string folder_of(std::string_view path) { return std::string(path.substr(0, path.find('/'))); }

// The quoted includes of a source text.
std::vector<std::string> includes(const std::string& text) {
  std::vector<std::string> names;
  constexpr std::string_view DIRECTIVE = "#include \"";
  for (size_t at = text.find(DIRECTIVE); at != std::string::npos; at = text.find(DIRECTIVE, at + 1)) {
    const size_t begin = at + DIRECTIVE.size();
    names.push_back(text.substr(begin, text.find('"', begin) - begin));
  }
  return names;
}

// What breaks the order: one message per include.
std::vector<std::string> layout_faults(const std::vector<SourceFile>& files) {
  auto exists = [&](const std::string& path) {
    return std::any_of(files.begin(), files.end(), [&](const SourceFile& f) { return f.path == path; });
  };
  std::vector<std::string> faults;
  for (const SourceFile& file : files) {
    const std::string own = folder_of(file.path);
    // An unqualified name is a header beside the source, or in the top
    // folder of the toolkit that holds it (a test's own module).
    const std::string beside = file.path.substr(0, file.path.rfind('/') + 1);
    for (const std::string& name : includes(file.text)) {
      const bool qualified = name.find('/') != std::string::npos;
      const bool found = qualified ? exists(name) : exists(beside + name) || exists(own + "/" + name);
      if (!found) {
        faults.push_back(file.path + ": \"" + name + "\" is not the toolkit's");
      } else if (qualified && rank(own) >= 0 && rank(folder_of(name)) > rank(own)) {
        faults.push_back(file.path + ": \"" + name + "\" lies further down the flow");
      } else if (qualified && rank(own) >= 0 && rank(folder_of(name)) < 0) {
        faults.push_back(file.path + ": \"" + name + "\" lies outside the flow");
      }
    }
  }
  return faults;
}

std::vector<SourceFile> toolkit_sources() {
  const fs::path root = DXYGL_SOURCE_DIR;
  std::vector<SourceFile> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.push_back({fs::relative(entry.path(), root).generic_string(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  return files;
}

TEST(Layout, TheToolkitFollowsItsFlowAndIncludesNothingFromOutside) {
  const std::vector<SourceFile> files = toolkit_sources();
  ASSERT_GT(files.size(), 20u) << DXYGL_SOURCE_DIR;
  EXPECT_EQ(layout_faults(files), std::vector<std::string>{});
}

// The check can fire: each kind of fault in a small made-up tree.
TEST(Layout, EveryWrongIncludeIsFound) {
  const std::vector<SourceFile> files = {
      {"base/units.h", ""},
      {"reader/command.h", "#include \"base/units.h\"\n#include \"model/plotter.h\"\n"},
      {"model/plotter.h", "#include \"metafile/record.h\"\n#include \"reader/command.h\"\n#include \"state.h\"\n"},
      {"model/state.h", "#include \"fonts/outline.h\"\n"},
      {"fonts/outline.h", "#include \"sinks/svg.h\"\n#include \"model/state.h\"\n"},
      {"sinks/svg.h", "#include \"model/plotter.h\"\n"},
  };
  EXPECT_EQ(layout_faults(files), (std::vector<std::string>{
                                      "reader/command.h: \"model/plotter.h\" lies further down the flow",
                                      "model/plotter.h: \"metafile/record.h\" is not the toolkit's",
                                      "model/state.h: \"fonts/outline.h\" lies outside the flow",
                                  }));
}

}  // namespace
}  // namespace dxygl
