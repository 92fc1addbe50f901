// Throughput of the JSON reader on a long string, a wide array and a moderately deep object,
// at 1 KB, 1 MB and 10 MB; the cost must grow linearly with the length of the text.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "base/json.h"

namespace {

std::string longString(std::size_t size) {
  std::string text = "\"";
  text.reserve(size);
  const std::string_view piece = "plain text \\n \\u00e9 \\ud83d\\ude00 caf\u00e9 ";
  while (text.size() + piece.size() + 1 < size) text.append(piece);
  text.append(size - 1 - text.size(), 'x');
  return text + "\"";
}

std::string wideArray(std::size_t size) {
  std::string text = "[0";
  text.reserve(size);
  const std::string_view piece = ",-12.5e3,true,null,\"item\"";
  while (text.size() + piece.size() + 1 < size) text.append(piece);
  return text + "]";
}

// Members that each nest objects 64 levels deep, the way a settings-like document may grow.
std::string deepObject(std::size_t size) {
  constexpr int depth = 64;
  std::string member = "\"server\":";
  for (int level = 0; level < depth; ++level) member += "{\"k\":";
  member += "\"http://192.0.2.7\"";
  member.append(depth, '}');
  std::string text = "{" + member;
  text.reserve(size);
  while (text.size() + member.size() + 2 < size) text.append(",").append(member);
  return text + "}";
}

void reading(benchmark::State& state, std::string (*make)(std::size_t)) {
  const std::string text = make(static_cast<std::size_t>(state.range(0)));
  if (!readJson(text).Error.empty()) state.SkipWithError("the generated text is not well-formed");
  for (auto _ : state) benchmark::DoNotOptimize(readJson(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

#define READING(shape)                     \
  BENCHMARK_CAPTURE(reading, shape, shape) \
      ->Arg(1 << 10)                       \
      ->Arg(1 << 20)                       \
      ->Arg(10 << 20)                      \
      ->Unit(benchmark::kMicrosecond)

READING(longString);
READING(wideArray);
READING(deepObject);

}  // namespace
