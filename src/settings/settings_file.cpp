#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "web/ascii_case.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

constexpr std::string_view kSection = "init";

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The lines of a file one at a time: the text without its line end, and where the next begins.
class LineReader final {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  bool Next(std::string_view& line, std::size_t& begin, std::size_t& next) {
    if (at_ >= text_.size()) return false;
    begin = at_;
    const std::size_t newline = text_.find('\n', at_);
    std::size_t end = newline == std::string_view::npos ? text_.size() : newline;
    next = newline == std::string_view::npos ? text_.size() : newline + 1;
    if (end > begin && text_[end - 1] == '\r') --end;
    line = text_.substr(begin, end - begin);
    at_ = next;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The section a header line opens, or nothing for other lines.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = TrimSpaces(line);
  if (!line.starts_with('[')) return std::nullopt;
  const std::size_t close = line.find(']');
  return TrimSpaces(line.substr(1, (close == std::string_view::npos ? line.size() : close) - 1));
}

// The key of a "key=value" line, or nothing for comments and other lines.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::string_view trimmed = TrimSpaces(line);
  if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return TrimSpaces(line.substr(0, equals));
}

std::string_view LineEndOf(std::string_view text) {
  const std::size_t newline = text.find('\n');
  return newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n"
         : newline != std::string_view::npos                                         ? "\n"
                                                                                      : "\r\n";
}

// Ends an unfinished last line; one that ends in a lone CR only needs the LF, or the CR would
// become part of its text.
void EndLastLine(std::string& text, std::string_view line_end) {
  if (text.empty() || text.back() == '\n') return;
  text.append(text.back() == '\r' ? std::string_view("\n") : line_end);
}

using KeyValues = std::vector<std::pair<std::string_view, std::string_view>>;

// The values of keys in section, in one pass over the text (settings files may be large).
std::vector<std::optional<std::string>> IniValues(std::string_view text, std::string_view section,
                                                  const std::vector<std::string_view>& keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  bool inside = false;
  LineReader lines(text);
  std::string_view line;
  std::size_t begin = 0;
  std::size_t next = 0;
  while (lines.Next(line, begin, next)) {
    if (const auto name = SectionOf(line)) {
      inside = EqualsNoCaseAscii(*name, section);
      continue;
    }
    if (!inside) continue;
    const auto name = KeyOf(line);
    if (!name) continue;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (!values[k] && EqualsNoCaseAscii(*name, keys[k])) values[k] = std::string(TrimSpaces(line.substr(line.find('=') + 1)));
    }
  }
  return values;
}

// text with every key of entries set in section, in one pass: a key's first line in the section is
// replaced (its line end kept); missing keys go, in order, after the section's last non-blank
// line, or with the section at the end.
std::string WithIniValues(std::string_view text, std::string_view section, const KeyValues& entries) {
  const std::string_view line_end = LineEndOf(text);
  struct Replacement {
    std::size_t begin;
    std::size_t end;
    std::size_t entry;
  };
  std::vector<Replacement> replacements;
  std::vector<bool> found(entries.size(), false);
  std::optional<std::size_t> insert_at;
  bool inside = false;
  bool section_done = false;
  LineReader lines(text);
  std::string_view line;
  std::size_t begin = 0;
  std::size_t next = 0;
  while (!section_done && lines.Next(line, begin, next)) {
    if (const auto name = SectionOf(line)) {
      if (inside) section_done = true;  // the first such section is the one written to
      inside = !section_done && !insert_at && EqualsNoCaseAscii(*name, section);
      if (inside) insert_at = next;
      continue;
    }
    if (!inside) continue;
    if (!TrimSpaces(line).empty()) insert_at = next;
    const auto name = KeyOf(line);
    if (!name) continue;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      if (!found[k] && EqualsNoCaseAscii(*name, entries[k].first)) {
        found[k] = true;
        replacements.push_back({begin, begin + line.size(), k});
        break;
      }
    }
  }

  std::string added;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (found[k]) continue;
    added.append(entries[k].first).append("=").append(entries[k].second).append(line_end);
  }

  std::string result;
  result.reserve(text.size() + added.size() + section.size() + 8);
  std::size_t copied = 0;
  for (const Replacement& replacement : replacements) {
    result.append(text.substr(copied, replacement.begin - copied));
    result.append(entries[replacement.entry].first).append("=").append(entries[replacement.entry].second);
    copied = replacement.end;
  }
  if (insert_at) {
    result.append(text.substr(copied, *insert_at - copied));
    // A last line without a line end gets one first.
    if (!added.empty() && *insert_at == text.size()) EndLastLine(result, line_end);
    result.append(added);
    result.append(text.substr(*insert_at));
    return result;
  }
  result.append(text.substr(copied));
  if (!added.empty()) {
    EndLastLine(result, line_end);
    result.append("[").append(section).append("]").append(line_end).append(added);
  }
  return result;
}

// A file's name for a message: as the system holds it, bytes that are no UTF-8 shown as "?".
std::string ShownFileName(const std::filesystem::path& file) { return AnsiFromWide(WideFromUtf8Replacing(file.native())); }

}  // namespace

std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key) {
  return IniValues(text, section, {key}).front();
}

std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  return WithIniValues(text, section, {{key, value}});
}

InitSettings ReadInitSettings(std::string_view text) {
  const auto values = IniValues(text, kSection, {"start", "arrive", "expand"});
  return InitSettings{values[0].value_or(AnsiFromUtf8("长沙")), values[1].value_or(AnsiFromUtf8("上海")),
                      values[2].value_or("1")};
}

std::string WithInitSettings(std::string_view text, const InitSettings& settings) {
  return WithIniValues(text, kSection, {{"start", settings.Start}, {"arrive", settings.Arrive}, {"expand", settings.Expand}});
}

std::optional<std::string> ReadTextFile(const std::filesystem::path& file, std::size_t max_bytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) || error) return std::nullopt;
  std::ifstream stream(file, std::ios::binary | std::ios::ate);
  if (!stream) return std::nullopt;
  // One buffer of the file's size: settings files are small, but a huge one must stay cheap.
  const std::streamoff size = stream.tellg();
  if (size < 0) return std::nullopt;
  if (static_cast<std::uintmax_t>(size) > max_bytes) {
    throw FileTooLarge("File too large: " + ShownFileName(file) + " is over " + std::to_string(max_bytes) + " bytes");
  }
  std::string content(static_cast<std::size_t>(size), '\0');
  stream.seekg(0);
  if (!stream.read(content.data(), size)) return std::nullopt;
  return content;
}

std::string UnableToWriteMessage(const std::filesystem::path& file) {
  return "Unable to write to " + ShownFileName(file);
}

namespace {

// An open descriptor that is closed on every way out.
class OpenFile final {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  bool Close() {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

bool WriteAllAt(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void WriteTextFileInPlace(const std::filesystem::path& file, std::string_view text) {
  const auto fail = [&file] { throw std::runtime_error(UnableToWriteMessage(file)); };
  // Opened without O_TRUNC and through a symbolic link; O_NONBLOCK keeps a FIFO from holding
  // the program until someone reads it.
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool created = false;
  int fd = ::open(file.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL refuses a name that is a link, even one that points nowhere, so a new file is made
    // only at the name itself. The umask decides its mode.
    fd = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
  }
  if (fd < 0) fail();
  OpenFile open_file(fd);
  const auto remove_created = [&file, created] {
    if (created) ::unlink(file.c_str());
  };

  struct stat before {};
  struct stat name {};
  if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) ||
      // A file nobody may write is read-only for this program too, whoever runs it.
      (!created && (before.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ||
      // A link is followed only to a file of the user's own.
      ::lstat(file.c_str(), &name) != 0 || (S_ISLNK(name.st_mode) && before.st_uid != ::geteuid())) {
    remove_created();
    fail();
  }
  const auto old_size = static_cast<std::size_t>(before.st_size);
  // The room for the new text is taken before a byte of the old one changes, so a full disk
  // fails the write and leaves the file as it was.
  if (text.size() > old_size && ::posix_fallocate(fd, 0, static_cast<off_t>(text.size())) != 0) {
    // A partial or emulated reservation may have grown the file; the old bytes are untouched.
    const bool restored = ::ftruncate(fd, static_cast<off_t>(old_size)) == 0;
    static_cast<void>(restored);
    remove_created();
    fail();
  }
  bool written = WriteAllAt(fd, text);
  written = written && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  written = written && ::fsync(fd) == 0;
  written = open_file.Close() && written;
  if (!written) {
    remove_created();
    fail();
  }
}

}  // namespace morvane
