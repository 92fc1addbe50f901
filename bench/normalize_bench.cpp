// Throughput of normalize on typical addresses and on large adversarial texts; the cost must
// grow linearly with the length of the text.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

#include "settings/normalize.h"

namespace {

void typicalAddresses(benchmark::State& state) {
  const std::vector<std::string> addresses = {
      "192.0.2.7:8000/app/",
      " https://corvane.example ",
      "http://192.0.2.7:8000/app/?lang=zh#top",
      "http://user:secret@alpha.example:8080/a%20b/c/",
      "https://caf%C3%A9.example/%E2%82%AC/",
      "http://[fe80::1%25eth0]:8080/",
      "http://my alpha",
      "http://192.0.2.7/a%zz",
  };
  std::size_t bytes = 0;
  for (const std::string& address : addresses) bytes += address.size();
  for (auto _ : state) {
    for (const std::string& address : addresses) benchmark::DoNotOptimize(normalize(address));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(typicalAddresses);

// Repeats a piece between a head and a tail until the text holds about `size` bytes.
std::string repeated(std::string head, std::string_view piece, std::string_view tail,
                     std::size_t size) {
  std::string text = std::move(head);
  text.reserve(size + piece.size() + tail.size());
  while (text.size() + tail.size() < size) text.append(piece);
  text.append(tail);
  return text;
}

std::string manySlashes(std::size_t size) { return repeated("http://alpha", "/", "", size); }
std::string manySlashPieces(std::size_t size) { return repeated("http://alpha", "/a", "/", size); }
std::string manyPathEscapes(std::size_t size) { return repeated("http://alpha/", "%2F", "", size); }
std::string manyHostEscapes(std::size_t size) { return repeated("http://", "%C3%A9", "", size); }
std::string manyZoneEscapes(std::size_t size) {
  return repeated("http://[fe80::1%25", "%25", "]:80", size);
}
std::string longWhiteSpace(std::size_t size) {
  std::string half = repeated("", "\u3000 ", "", size / 2);
  return half + "alpha" + half;
}
std::string longInnerWhiteSpace(std::size_t size) {
  return repeated("http://alpha/", " \u3000", "x", size);
}
std::string longHost(std::size_t size) { return repeated("http://", "a", ":8000", size); }
std::string manyColons(std::size_t size) { return repeated("http://", ":", "", size); }
std::string manyAtSigns(std::size_t size) { return repeated("http://", "@", "alpha", size); }
std::string longQuery(std::size_t size) { return repeated("http://alpha/?", "%zz?", "", size); }
std::string longFragment(std::size_t size) { return repeated("http://alpha/#", "%41#", "", size); }

void adversarial(benchmark::State& state, std::string (*make)(std::size_t)) {
  const std::string text = make(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(normalize(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

#define ADVERSARIAL(shape)                     \
  BENCHMARK_CAPTURE(adversarial, shape, shape) \
      ->Arg(1 << 20)                           \
      ->Arg(10 << 20)                          \
      ->Unit(benchmark::kMillisecond)

ADVERSARIAL(manySlashes);
ADVERSARIAL(manySlashPieces);
ADVERSARIAL(manyPathEscapes);
ADVERSARIAL(manyHostEscapes);
ADVERSARIAL(manyZoneEscapes);
ADVERSARIAL(longWhiteSpace);
ADVERSARIAL(longInnerWhiteSpace);
ADVERSARIAL(longHost);
ADVERSARIAL(manyColons);
ADVERSARIAL(manyAtSigns);
ADVERSARIAL(longQuery);
ADVERSARIAL(longFragment);

}  // namespace
