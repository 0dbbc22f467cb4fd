/*
 * Drives the on-demand parser over one text for callers that pull values themselves, with a
 * TreeReader for the parts they want as Value trees.
 */
#include "platform/data/json_stream.hpp"

#include "platform/data/json_tree_reader.hpp"

namespace sg {

struct JsonStream::Impl {
  // Declaration order matters: input may come from this parser's padded_copy, and tree is built
  // over input, so that the parser's pointers fall inside its text.
  PooledParser parser;
  simdjson::padded_string_view input;  // the text itself when it has the padding, else a copy
  od::document doc;
  TreeReader tree;
  // With the default capacity of 0 the text is copied; when it is used in place, it must outlive
  // the walk.
  Impl(std::string_view text, const std::string* file, size_t capacity)
      : input(capacity >= text.size() + simdjson::SIMDJSON_PADDING
                  ? simdjson::padded_string_view(text, capacity)
                  : parser->padded_copy(text)),
        tree(std::string_view(input.data(), text.size()), file) {}
};

JsonStream::JsonStream(std::string_view text, const std::string& file_name, size_t capacity)
    : impl_(std::make_unique<Impl>(text, intern_file_name(file_name), capacity)) {}
JsonStream::~JsonStream() = default;

bool JsonStream::start(od::value& top) {
  return !impl_->parser->parser.iterate(impl_->input).get(impl_->doc) && !impl_->doc.get_value().get(top);
}

bool JsonStream::read(od::value v, Value& out, int depth) { return impl_->tree.read(v, out, depth); }

bool JsonStream::number(od::value& v, double& out, bool& integral) { return !read_number(v, out, integral); }

bool JsonStream::locate(od::value& v, SourceLoc& loc) {
  const char* p = nullptr;
  if (v.current_location().get(p)) return false;
  impl_->tree.locate(p, loc);
  return true;
}

bool JsonStream::at_end() {
  const char* rest = nullptr;
  // A result other than OUT_OF_BOUNDS, success included, means text is left.
  return impl_->doc.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

}  // namespace sg
