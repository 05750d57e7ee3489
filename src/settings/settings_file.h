#pragma once

// The settings file init.ini: section "init", keys "start", "arrive", "expand", values in working
// text (GBK), every other line of the file kept byte for byte.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvane {

inline constexpr const char* kSettingsFileName = "init.ini";

// The value of key in section (names compared without regard to ASCII case, blanks around keys
// and values dropped); nothing when the section or the key is missing. A present empty key is
// the empty text.
std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key);

// text with key set to value in section: the key's line replaced (its line end kept), or a line
// added after the section's last line, or the section added at the end. Every other byte stays.
std::string WithIniValue(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value);

// A line of a section that is neither blank nor a comment: "key=value" with blanks around both
// dropped, or a line without "=", whose text stands as the key and which has no value.
struct IniLine {
  std::string Key;
  std::optional<std::string> Value;
};

// Every such line of section, in every place the section stands, in the file's order.
std::vector<IniLine> IniSectionLines(std::string_view text, std::string_view section);

// text with the lines of section replaced by entries, written as "key=value" in their order.
// Where the section first stands, its header as written, its comments and its blank lines stay,
// and the entries take the place of its first key line (or follow its last non-blank line); its
// other places go, and so does the whole section when entries is empty. Every byte outside the
// section stays.
std::string WithIniSection(std::string_view text, std::string_view section,
                           const std::vector<std::pair<std::string, std::string>>& entries);

struct InitSettings {
  std::string Start;   // departure station text
  std::string Arrive;  // arrival station text
  std::string Expand;  // "1": the analysis tree fully expanded
};

// The three settings with their defaults ("长沙", "上海", "1") for what the text does not hold.
InitSettings ReadInitSettings(std::string_view text);

// text with the three settings written, in the order start, arrive, expand.
std::string WithInitSettings(std::string_view text, const InitSettings& settings);

// A settings file larger than the program reads; its text says which and how large a file may be.
class FileTooLarge final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the settings files may hold: far more than they ever need, far less than what would make a
// start slow or fail for want of memory.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{16} << 20;

// The file's bytes; nothing when it does not exist or cannot be read as a file. Throws
// FileTooLarge for a file of more than max_bytes, without reading it.
std::optional<std::string> ReadTextFile(const std::filesystem::path& file,
                                        std::size_t max_bytes = kMaxSettingsFileBytes);

// "Unable to write to " and the file's name, for the general error report.
std::string UnableToWriteMessage(const std::filesystem::path& file);

// Writes text into file in place, so that what the user set on it stays: its mode, owner and
// group, a symbolic link to a regular file of the user's (written through to its target), and a
// writable file in a read-only directory. No file is ever made through a link: a link that points
// nowhere, or to a file of another user, fails. No temporary file is made either. The room for the
// text is taken first, so a full disk leaves the old content; a new file that could not be written
// is removed. A file whose mode lets nobody write is read-only and fails. Throws
// std::runtime_error with UnableToWriteMessage(file).
void WriteTextFileInPlace(const std::filesystem::path& file, std::string_view text);

}  // namespace morvane
