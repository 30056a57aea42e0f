// Replays fuzz inputs without libFuzzer: every file named on the command line, and every file in
// every directory named there, is passed once to the target's entry point. Built with the
// ordinary compiler, so the test command (and its sanitizer build) keeps each checked-in corpus
// and each input of a mended fault running.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Replay(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::cerr << "replay " << file.filename().string() << " (" << bytes.size() << " bytes)" << std::endl;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 0;
  for (int a = 1; a < argc; ++a) {
    const std::filesystem::path p(argv[a]);
    if (std::filesystem::is_directory(p)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(p))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto& f : files) {
        Replay(f);
        ++count;
      }
    } else if (std::filesystem::is_regular_file(p)) {
      Replay(p);
      ++count;
    } else {
      std::cerr << "no such input: " << p.string() << std::endl;
      return 2;
    }
  }
  std::cout << "replayed " << count << " inputs" << std::endl;
  return count > 0 ? 0 : 2;
}
