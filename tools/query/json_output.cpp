/*
 * Turns JSON values into text and hands it on through a string buffer. Both string escaping and
 * whole-value dumps share the helpers for DEL and C1 controls, so they write these alike.
 * JsonListWriter opens the document in its constructor, gathers items in the buffer, passes that
 * to the sink once it reaches 64 KiB, and sends the remainder when finished.
 */
#include "query/json_output.h"

#include <cstring>

namespace morvane::cli {

namespace {

constexpr std::size_t kOutputBufferBytes = 64 * 1024;

// A C1 control (U+0080 to U+009F) in UTF-8 at text[i]: 0xC2 and a byte from 0x80 to 0x9F.
bool IsC1At(std::string_view text, std::size_t i) {
  // The size test comes before the second byte is read: a 0xC2 ending the text is no control. C2
  // 9B matches, C2 A9 does not.
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// "\u00XX" for a control below U+0100.
void AppendControlEscape(std::string& out, unsigned char code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u00";
  out += kHex[code >> 4];
  out += kHex[code & 0xF];
}

// The dump holds DEL and C1 controls only inside strings, so they are escaped in place.
void AppendTerminalSafeDump(std::string& out, std::string_view dump) {
  // copied marks the first byte not yet appended, so plain runs go over in one piece. For a, C2,
  // 9B, b the match at 1 appends "a", escapes 9B, and sets copied to 3; the last append adds "b".
  std::size_t copied = 0;
  for (std::size_t i = 0; i < dump.size(); ++i) {
    const bool c1 = IsC1At(dump, i);
    if (dump[i] != 0x7F && !c1) continue;
    out.append(dump.substr(copied, i - copied));
    // The second byte of a C1 pair equals its code point, so it alone gives the escape; ++i steps
    // past it.
    AppendControlEscape(out, static_cast<unsigned char>(c1 ? dump[++i] : dump[i]));
    copied = i + 1;
  }
  out.append(dump.substr(copied));
}

// The members of an object without its braces: "" for an empty one.
std::string MembersOf(const JsonDocument& object) {
  std::string dump;
  AppendJson(dump, object);
  // Needs an object: the first and last characters are cut unseen. {"a":1} has 7 characters and
  // leaves the middle 5.
  return dump.size() <= 2 ? std::string() : dump.substr(1, dump.size() - 2);
}

}  // namespace

// Unlike AppendJson, this does not replace invalid UTF-8: such bytes are copied through.
void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = IsC1At(text, i);
    if (byte >= 0x20 && byte != '"' && byte != '\\' && byte != 0x7F && !c1) continue;
    out.append(text.substr(copied, i - copied));
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        AppendControlEscape(out, c1 ? static_cast<unsigned char>(text[++i]) : byte);
    }
    copied = i + 1;
  }
  out.append(text.substr(copied));
  out += '"';
}

void AppendJson(std::string& out, const JsonDocument& value) {
  // With the replace handler, dump does not throw on invalid UTF-8, as its strict default would.
  AppendTerminalSafeDump(out, value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace));
}

// The sink holds out by reference, so the stream must outlive the writer, whose destructor may
// still write.
JsonListWriter::JsonListWriter(std::ostream& out, const JsonDocument& head, std::string_view list_key)
    : sink_([&out](std::string_view piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); }),
      lines_(true) {
  Open(head, list_key);
}

JsonListWriter::JsonListWriter(Sink sink, const JsonDocument& head, std::string_view list_key)
    : sink_(std::move(sink)), lines_(false) {
  Open(head, list_key);
}

void JsonListWriter::Open(const JsonDocument& head, std::string_view list_key) {
  // The spare 4096 bytes let an item cross the flush threshold without a reallocation, if it is no
  // longer than that.
  buffer_.reserve(kOutputBufferBytes + 4096);
  buffer_ += '{';
  const std::string members = MembersOf(head);
  if (!members.empty()) buffer_.append(members).append(",");
  AppendJson(buffer_, JsonDocument(std::string(list_key)));
  buffer_ += ":[";
}

// Closes a document left open, without a tail; after an explicit Finish it does nothing.
JsonListWriter::~JsonListWriter() { Finish(); }

void JsonListWriter::Item(const JsonDocument& item) {
  Separate();
  AppendJson(buffer_, item);
  ++items_;
  FlushWhenFull();
}

void JsonListWriter::Finish(const JsonDocument& tail) {
  if (finished_) return;
  // Set before the sink runs, so a sink that throws is not called again from the destructor.
  finished_ = true;
  // An empty list stays "[]" even in line mode.
  if (items_ > 0 && lines_) buffer_ += '\n';
  buffer_ += ']';
  const std::string members = MembersOf(tail);
  if (!members.empty()) buffer_.append(",").append(members);
  buffer_ += '}';
  if (lines_) buffer_ += '\n';
  sink_(buffer_);
  buffer_.clear();
}

// Called after a complete item, so the buffer can exceed the threshold by that item's length.
void JsonListWriter::FlushWhenFull() {
  if (buffer_.size() < kOutputBufferBytes) return;
  sink_(buffer_);
  buffer_.clear();
}

void WriteJsonDocument(const JsonDocument& document, std::ostream& out) {
  std::string text;
  AppendJson(text, document);
  text += '\n';
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace morvane::cli
