#pragma once

// JSON output of the client: one object per run, whose one list (the trains, the stops ...) is
// written an item at a time, one item a line, so that a huge answer never stands whole in memory.

#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace morvane::cli {

// Keys keep the order they were set in, so the output reads in the documented order.
using JsonDocument = nlohmann::ordered_json;

// value as compact JSON, UTF-8. Text that is not UTF-8 is written with U+FFFD in its place. DEL
// and the C1 controls, which JSON lets stand raw, are escaped as well: a terminal may take them
// as commands.
void AppendJson(std::string& out, const JsonDocument& value);

// A document whose last member is a list written an item at a time: head's members, then
// "list_key": [ items ], then tail's members.
class JsonListWriter final {
 public:
  using Sink = std::function<void(std::string_view)>;
  // One item a line, the document ended by a line end.
  JsonListWriter(std::ostream& out, const JsonDocument& head, std::string_view list_key);
  // On one line, without a line end, in pieces to sink (inside a message of a line protocol).
  JsonListWriter(Sink sink, const JsonDocument& head, std::string_view list_key);
  JsonListWriter(const JsonListWriter&) = delete;
  JsonListWriter& operator=(const JsonListWriter&) = delete;
  ~JsonListWriter();

  void Item(const JsonDocument& item);
  // An item that append writes, as compact JSON, to the end of the buffer it is given.
  template <typename Append>
  void ItemWrittenBy(Append&& append) {
    Separate();
    append(buffer_);
    ++items_;
    FlushWhenFull();
  }
  // Closes the list and the document; tail (an object) adds members after the list.
  void Finish(const JsonDocument& tail = JsonDocument::object());

 private:
  void Open(const JsonDocument& head, std::string_view list_key);
  void Separate() {
    if (items_ > 0) buffer_ += ',';
    if (lines_) buffer_ += '\n';
  }
  void FlushWhenFull();

  Sink sink_;
  bool lines_;
  std::string buffer_;
  std::size_t items_ = 0;
  bool finished_ = false;
};

// text as a JSON string, quotes included, escaped as AppendJson escapes it. text is UTF-8.
void AppendJsonString(std::string& out, std::string_view text);

// A whole document: head with its list of items.
void WriteJsonDocument(const JsonDocument& document, std::ostream& out);

}  // namespace morvane::cli
