// The program's core on a file, end to end and without a window: read it by
// the loading rules, isolate the words, order them. Also writes the corpora
// that the comparison script feeds to it and to the shell pipeline.
//
//   pipeline_bench make FILE MEGABYTES   writes generated prose to FILE
//   pipeline_bench run FILE [OUT]        times read + isolate + order; writes
//                                        the ordered words to OUT, one a line
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/corpus.h"
#include "pacing/cores.h"
#include "text_loading/text_file.h"
#include "words/word_lists.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Make(const char* file, std::size_t megabytes) {
  const std::string prose = bench::MakeProse(megabytes << 20);
  std::ofstream out(file, std::ios::binary);
  out.write(prose.data(), std::ssize(prose));
  return out ? 0 : 1;
}

int Run(const char* file, const char* out_file) {
  const auto start = std::chrono::steady_clock::now();
  const std::string text = text_loading::LoadTextFile(file);
  const double read = Seconds(start);
  // As "Isola parole" and "Ordina " do: a piece of the text, then a part of
  // the keys, for each core.
  const std::size_t cores = pacing::Cores();
  containers::PackedStrings word_list;
  std::atomic<std::size_t> done{0};
  words::IsolateWordsInPieces(text,
                              words::CutPositions(text, words::IsolationPieces(text.size(), cores)),
                              4 << 20, done, word_list);
  const double isolate = Seconds(start) - read;
  words::WordOrderer orderer({}, cores);
  orderer.Add(word_list, 0, word_list.size());
  const containers::PackedStrings ordered = orderer.Finish().words;
  const double total = Seconds(start);
  std::printf("read %.3f s, isolate %.3f s, order %.3f s: %.3f s for %zu words, %zu in order\n",
              read, isolate, total - read - isolate, total, word_list.size(), ordered.size());
  if (out_file != nullptr) {
    std::ofstream out(out_file, std::ios::binary);
    for (std::size_t i = 0; i < ordered.size(); ++i) out << ordered[i] << '\n';
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc == 4) return Make(argv[2], std::strtoul(argv[3], nullptr, 10));
  if (command == "run" && (argc == 3 || argc == 4))
    return Run(argv[2], argc == 4 ? argv[3] : nullptr);
  std::fprintf(stderr, "usage: pipeline_bench make FILE MEGABYTES | run FILE [OUT]\n");
  return 2;
}
