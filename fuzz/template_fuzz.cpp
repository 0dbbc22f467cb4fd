// Feeds arbitrary text to the template reader.
#include "fuzz/reader_fuzz.hpp"
#include "platform/data/scene_data.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // This loader refuses each request with a reason and opens no file, so input that asks for
  // another template exercises the reader's handling of a failed load.
  const sg::TemplateLoader none = [](std::string_view, std::string& error) -> sg::TemplateRef {
    error = "no template files here";
    return nullptr;
  };
  auto result = sg::parse_template(sg::fuzz::text_of(data, size), "fuzz.json", "Fuzz", none);
  sg::fuzz::expect_verdict(bool(result), !result.errors.empty());
  return 0;
}
