// Runs the fuzz target over saved inputs (files, or every file of a
// directory), for builds without libFuzzer.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Reads each input whole and hands it to the fuzz target in this same process, so a broken
// invariant aborts the replay at that input, and the exit code reflects only paths that stat could
// not reach.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int Replay(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  if (S_ISDIR(st.st_mode)) {
    int failures = 0;
    DIR* d = opendir(path.c_str());
    while (const dirent* e = d != nullptr ? readdir(d) : nullptr) {
      // Skipping names with a leading dot keeps "." and ".." from recursing without end; hidden
      // files are passed over too.
      if (e->d_name[0] != '.') failures += Replay(path + "/" + e->d_name);
    }
    if (d != nullptr) closedir(d);
    return failures;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string data = bytes.str();
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int failures = 0;
  for (int i = 1; i < argc; ++i) failures += Replay(argv[i]);
  // Counts arguments, so a directory of 20 fonts is one path.
  std::printf("replayed %d path(s)\n", argc - 1);
  return failures == 0 ? 0 : 1;
}
