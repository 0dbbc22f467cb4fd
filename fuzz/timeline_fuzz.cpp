// Feeds arbitrary text to the input timeline reader.
#include "app/input_timeline.hpp"
#include "fuzz/reader_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto timeline = sg::InputTimeline::parse(sg::fuzz::text_of(data, size), "fuzz.json", error);
  sg::fuzz::expect_verdict(timeline.has_value(), !error.empty());
  return 0;
}
