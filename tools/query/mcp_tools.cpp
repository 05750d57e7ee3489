#include "query/mcp_tools.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <variant>

#include "queries/query_dates.h"
#include "queries/ticket_facts.h"
#include "query/cli_options.h"
#include "query/command_schemas.h"
#include "query/json_output.h"
#include "query/query_cli.h"
#include "query/table_output.h"
#include "query/text_argument.h"

namespace morvane::cli {

namespace {

using Json = JsonDocument;

// The largest whole-number argument (the command's options take at most nine digits).
constexpr std::int64_t kMostWholeNumber = 999'999'999;

// How a tool's argument becomes an option of its command.
enum class ArgumentKind { kText, kTextList, kFlag, kWholeNumber };

struct ToolArgument {
  std::string_view name;    // the tool's argument
  std::string_view option;  // the command's option, "" for the command's positional TEXT
  ArgumentKind kind;
  bool required;
  Json schema;
};

struct Tool {
  std::string_view name;
  std::string_view command;  // the client's command; "" for a tool of the server's own
  std::string_view title;
  std::string_view description;
  std::vector<ToolArgument> arguments;
};

Json TextSchema(std::string_view description, Json extra = Json::object()) {
  Json schema = {{"type", "string"}, {"description", description}};
  schema.update(extra);
  return schema;
}

Json SeatClassesSchema() {
  Json keys = Json::array();
  std::string described =
      "Only trains with seats left in at least one of these classes. 只看这些席别中至少一种有余票的车次: ";
  for (const SeatClass& seat : kSeatClasses) {
    keys.push_back(seat.Key);
    described.append(seat.Key).append(" ").append(seat.Caption).append(", ");
  }
  described.resize(described.size() - 2);
  return {{"type", "array"}, {"items", {{"type", "string"}, {"enum", keys}}}, {"description", described}};
}

const Json kDateSchema = TextSchema(
    "Travel day, YYYY-MM-DD: today or one of the 14 days after it (see current_date). 乘车日期，今天或之后14天内。",
    {{"pattern", "^[0-9]{4}-[0-9]{2}-[0-9]{2}$"}});
const Json kClockSchema = TextSchema("HH:MM", {{"pattern", "^[0-9]{1,2}:[0-9]{2}$"}});

Json ClockSchema(std::string_view description) {
  Json schema = kClockSchema;
  schema["description"] = description;
  return schema;
}

const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools{
      {"current_date", "", "Current date and the days on sale",
       "Today's date and the 15 days the ticket service sells (today and the 14 days after it); tickets and "
       "fares take one of them. 今天的日期和可查询的15天（今天及之后14天）。",
       {}},
      {"stations", "stations", "Find stations",
       "Station names of the station list that match a text: a part of the name, its pinyin or its initials. "
       "Use it to find the exact names that tickets and fares take. 按名称、拼音或首字母查找车站名。",
       {{"text", "", ArgumentKind::kText, true,
         TextSchema("A part of a station name (北京), its pinyin (beijing) or initials (bj). 车站名的一部分、拼音或首字母。")}}},
      {"tickets", "tickets", "Remaining tickets",
       "Remaining tickets of every train between two stations on a day: departure, arrival, travel time, the day "
       "of arrival and the seats left per class, with filters by train type, departure and arrival time and seat "
       "class, and sorting. 查询两站之间某日各车次的余票，可按车型、时间、席别筛选并排序。",
       {{"date", "date", ArgumentKind::kText, true, kDateSchema},
        {"from", "from", ArgumentKind::kText, true,
         TextSchema("Departure station, a name of the station list (see stations), or its pinyin or initials "
                    "when they name one station. 出发站（站名、拼音或首字母）。")},
        {"to", "to", ArgumentKind::kText, true, TextSchema("Arrival station. 到达站。")},
        {"types", "type", ArgumentKind::kText, false,
         TextSchema("Train types by the code's first letter: G, D, C, Z, T, K, and O for the rest; several "
                    "allowed, as \"GD\". 车型（车次首字母），可多选。",
                    {{"pattern", "^[GDCZTKOgdcztko, ]+$"}})},
        {"depart_after", "depart-after", ArgumentKind::kText, false,
         ClockSchema("Only trains leaving at or after this time, HH:MM. 最早出发时间。")},
        {"depart_before", "depart-before", ArgumentKind::kText, false,
         ClockSchema("Only trains leaving at or before this time, HH:MM. 最晚出发时间。")},
        {"arrive_before", "arrive-before", ArgumentKind::kText, false,
         ClockSchema("Only trains arriving at or before this time of their arrival day, HH:MM. 最晚到达时间。")},
        {"seat_classes", "seat", ArgumentKind::kTextList, false, SeatClassesSchema()},
        {"sort", "sort", ArgumentKind::kText, false,
         TextSchema("Order: depart (departure time), arrive (moment of arrival), duration (travel time); default "
                    "the service's order. 排序方式。",
                    {{"enum", {"depart", "arrive", "duration"}}})},
        {"reverse", "reverse", ArgumentKind::kFlag, false,
         {{"type", "boolean"}, {"description", "Reverse the order. 倒序。"}}},
        {"limit", "limit", ArgumentKind::kWholeNumber, false,
         {{"type", "integer"},
          {"minimum", 1},
          {"maximum", kMostWholeNumber},
          {"description", "At most this many trains. 最多返回的车次数。"}}}}},
      {"fares", "fares", "Fares of a train",
       "Fares of one train between two stations on a day, in yuan per seat class (a fare per berth for "
       "sleepers). The train must be listed by tickets for the same stations and day. 查询某车次两站间各席别票价。",
       {{"date", "date", ArgumentKind::kText, true, kDateSchema},
        {"from", "from", ArgumentKind::kText, true, TextSchema("Departure station. 出发站。")},
        {"to", "to", ArgumentKind::kText, true, TextSchema("Arrival station. 到达站。")},
        {"train", "train", ArgumentKind::kText, true, TextSchema("Train code as tickets gives it (G1). 车次。")}}},
      {"agencies", "agencies", "Ticket sales agencies",
       "Ticket sales agencies of a city: name, address, opening hours and windows. Give city (with filter if "
       "wished) or station. 查询城市的火车票代售点。",
       {{"city", "city", ArgumentKind::kText, false,
         TextSchema("A city of the provinces' city lists, or the beginning of its name (石家庄). 城市名。")},
        {"filter", "filter", ArgumentKind::kText, false,
         TextSchema("With city: only agencies whose address contains this text. 地址中包含的文字。")},
        {"station", "station", ArgumentKind::kText, false,
         TextSchema("A station name; its city is asked for. 车站名，按其所在城市查询。")}}},
      {"timetable", "timetable", "Stops of a train",
       "The stops of a train: stop number, station, arrival, departure, stop minutes, running time and "
       "kilometres. 查询车次的停靠站、时刻和里程。",
       {{"train", "train", ArgumentKind::kText, true, TextSchema("Train code (G1). 车次。")}}},
  };
  return tools;
}

Json CurrentDateSchema() {
  return {{"type", "object"},
          {"additionalProperties", false},
          {"required", {"today", "last_day", "days"}},
          {"properties",
           {{"today", {{"type", "string"}, {"description", "today, YYYY-MM-DD"}}},
            {"last_day", {{"type", "string"}, {"description", "the last day on sale, YYYY-MM-DD"}}},
            {"days", {{"type", "array"}, {"items", {{"type", "string"}}}, {"description", "the days on sale"}}}}}};
}

// The command's schema without the keys that name its dialect: clients validate with their own.
Json OutputSchemaOf(const Tool& tool) {
  if (tool.command.empty()) return CurrentDateSchema();
  Json schema = Json::parse(CommandSchemaText(tool.command));
  schema.erase("$schema");
  schema.erase("$id");
  return schema;
}

Json Describe(const Tool& tool) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const ToolArgument& argument : tool.arguments) {
    properties[std::string(argument.name)] = argument.schema;
    if (argument.required) required.push_back(argument.name);
  }
  Json input = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
  if (!required.empty()) input["required"] = required;
  return {{"name", tool.name},
          {"title", tool.title},
          {"description", tool.description},
          {"inputSchema", input},
          {"outputSchema", OutputSchemaOf(tool)},
          {"annotations", {{"readOnlyHint", true}, {"openWorldHint", !tool.command.empty() && tool.command != "stations"}}}};
}

Json ToolResult(std::string text, bool is_error, std::optional<Json> structured = std::nullopt) {
  Json result = {{"content", {{{"type", "text"}, {"text", std::move(text)}}}}, {"isError", is_error}};
  if (structured) result["structuredContent"] = std::move(*structured);
  return result;
}

// A service's text as it stands in the short table: on one line, without control characters,
// so that no cell can forge a line of its own.
std::string StringOr(const Json& value, std::string_view fallback = "") {
  return TerminalSafe(value.is_string() ? value.get<std::string>() : std::string(fallback));
}

// A short table of the result for a reader; the structured content has everything.
std::string RenderTickets(const Json& result) {
  std::string text = StringOr(result["caption"]) + "\n";
  for (const Json& train : result["trains"]) {
    text.append(StringOr(train["caption"])).append(" ").append(StringOr(train["from_station"])).append("→");
    text.append(StringOr(train["to_station"])).append(" ").append(StringOr(train["depart"])).append("–");
    text.append(StringOr(train["arrive"]));
    if (train["arrival_day_offset"].is_number() && train["arrival_day_offset"].get<int>() > 0) {
      text.append("(+").append(std::to_string(train["arrival_day_offset"].get<int>())).append(")");
    }
    text.append(" ").append(StringOr(train["duration"]));
    for (const SeatClass& seat : kSeatClasses) {
      const Json& cell = train["seats"][std::string(seat.Key)];
      if (cell["sold"] == false) continue;
      text.append(" ").append(seat.Caption).append(":").append(StringOr(cell["text"]));
    }
    text += "\n";
  }
  if (result["trains"].size() != result["trains_in_answer"].get<std::size_t>()) {
    text.append("(").append(std::to_string(result["trains"].size())).append(" of ");
    text.append(std::to_string(result["trains_in_answer"].get<std::size_t>())).append(" trains)\n");
  }
  return text;
}

std::string RenderFares(const Json& result) {
  std::string text;
  for (const Json& fare : result["fares"]) {
    text += StringOr(fare["caption"]) + " " + StringOr(fare["from_station"]) + "→" + StringOr(fare["to_station"]) + "\n";
    for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
      const Json& entry = fare["fares"][std::string(kSeatClasses[i].Key)];
      if (StringOr(entry["text"]) == "--") continue;
      text.append(kSeatClasses[i].Caption).append(": ").append(StringOr(entry["text"])).append("\n");
    }
  }
  return text;
}

std::string RenderRows(const Json& rows, std::initializer_list<const char*> keys) {
  std::string text;
  for (const Json& row : rows) {
    std::string line;
    for (const char* key : keys) {
      if (!line.empty()) line += " | ";
      line += row[key].is_string() ? StringOr(row[key]) : TerminalSafe(row[key].dump());
    }
    text += line + "\n";
  }
  return text;
}

std::string Render(std::string_view command, const Json& result) {
  if (command == "tickets") return RenderTickets(result);
  if (command == "fares") return RenderFares(result);
  if (command == "agencies") {
    return StringOr(result["caption"]) + "\n" + RenderRows(result["agencies"], {"name", "address", "hours", "windows_text"});
  }
  if (command == "timetable") {
    return RenderRows(result["stops"], {"stop_number_text", "station", "arrive", "depart", "stop_text", "running_time",
                                        "distance_text"});
  }
  std::string names;
  for (const Json& name : result["stations"]) names += StringOr(name) + "\n";
  return names.empty() ? "No station of the list matches.\n" : names;
}

// What the client wrote on stderr, without the hint to --help, which means nothing here.
std::string MessageOf(const std::string& err) {
  std::string message = err;
  const std::string hint = "Try \"morvane-query --help\" for the commands and options.\n";
  if (const std::size_t at = message.find(hint); at != std::string::npos) message.erase(at, hint.size());
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return message;
}

// The client's messages name its options ("--from"); the assistant knows the tool's arguments.
std::string NamedAsArguments(const Tool& tool, std::string message) {
  for (const ToolArgument& argument : tool.arguments) {
    if (argument.option.empty()) continue;
    const std::string option = "--" + std::string(argument.option);
    for (std::size_t at = message.find(option); at != std::string::npos; at = message.find(option, at)) {
      const std::size_t end = at + option.size();
      const char next = end < message.size() ? message[end] : ' ';
      if ((next >= 'a' && next <= 'z') || next == '-' || next == '_') {
        at = end;  // a longer option: "--depart-after" is not "--depart"
        continue;
      }
      message.replace(at, option.size(), argument.name);
      at += argument.name.size();
    }
  }
  return message;
}

// The client's notes of a run that succeeded ("--from "beijing" is taken as 北京"): what the
// result itself does not show.
std::string NotesOf(const std::string& err) {
  constexpr std::string_view kNote = "morvane-query: note: ";
  std::string notes;
  for (std::size_t at = err.find(kNote); at != std::string::npos; at = err.find(kNote, at)) {
    if (at > 0 && err[at - 1] != '\n') {
      at += kNote.size();
      continue;
    }
    const std::size_t end = err.find('\n', at);
    notes.append("note: ").append(err, at + kNote.size(), end - at - kNote.size()).append("\n");
    if (end == std::string::npos) break;
    at = end;
  }
  return notes;
}

std::string IsoDay(CivilDate date) { return IsoDate(date); }

Json CurrentDate(CivilDate today) {
  Json days = Json::array();
  for (int i = 0; i < kQueryDayCount; ++i) days.push_back(IsoDay(AddDays(today, i)));
  return {{"today", IsoDay(today)}, {"last_day", IsoDay(AddDays(today, kQueryDayCount - 1))}, {"days", days}};
}

// The command line of a tool call, or the message for arguments it cannot take. Values go as
// "--option=value", so that no value can be read as an option of its own.
std::variant<std::vector<std::string>, std::string> CommandLineOf(const Tool& tool, const Json& arguments) {
  std::vector<std::string> args = {std::string(tool.command), "--format=json"};
  std::optional<std::string> positional;
  for (const auto& item : arguments.items()) {
    const std::string& name = item.key();
    const Json& value = item.value();
    const auto argument = std::find_if(tool.arguments.begin(), tool.arguments.end(),
                                       [&](const ToolArgument& a) { return a.name == name; });
    if (argument == tool.arguments.end()) {
      std::string known;
      for (const ToolArgument& a : tool.arguments) known.append(known.empty() ? "" : ", ").append(a.name);
      return "unknown argument \"" + name + "\" for " + std::string(tool.name) +
             (known.empty() ? "; it takes none" : "; it takes " + known);
    }
    std::string text;
    switch (argument->kind) {
      case ArgumentKind::kText:
        if (!value.is_string()) return "argument " + name + " is a string";
        text = value.get<std::string>();
        break;
      case ArgumentKind::kTextList:
        if (!value.is_array()) return "argument " + name + " is an array of strings";
        for (const Json& item : value) {
          if (!item.is_string()) return "argument " + name + " is an array of strings";
          if (!text.empty()) text += ',';
          text += item.get<std::string>();
        }
        // As "--seat" with no class: leaving the argument out is how every class is asked for.
        if (value.empty()) return "argument " + name + " names at least one class; leave it out for every class";
        break;
      case ArgumentKind::kFlag:
        if (!value.is_boolean()) return "argument " + name + " is true or false";
        if (!value.get<bool>()) continue;
        args.push_back("--" + std::string(argument->option));
        continue;
      case ArgumentKind::kWholeNumber: {
        // Read as the unsigned or signed number it is: 2^64 - 1 must not turn into -1.
        std::optional<std::int64_t> number;
        if (value.is_number_unsigned()) {
          if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMostWholeNumber)) number = value.get<std::int64_t>();
        } else if (value.is_number_integer()) {
          number = value.get<std::int64_t>();
        }
        if (!number || *number < 1 || *number > kMostWholeNumber) {
          return "argument " + name + " is a whole number from 1 to " + std::to_string(kMostWholeNumber);
        }
        text = std::to_string(*number);
        break;
      }
    }
    if (argument->option.empty()) {
      positional = text;
    } else {
      args.push_back("--" + std::string(argument->option) + "=" + text);
    }
  }
  for (const ToolArgument& argument : tool.arguments) {
    if (argument.required && !arguments.contains(argument.name)) {
      return std::string("argument ").append(argument.name).append(" is required");
    }
  }
  if (positional) args.insert(args.end(), {"--", *positional});
  return args;
}

Json CallTool(const Tool& tool, const Json& arguments, const McpToolCall& call) {
  const McpServerSettings& settings = call.settings;
  const CivilDate today = settings.today();
  if (tool.command.empty()) {
    if (!arguments.empty()) return ToolResult("current_date takes no arguments", true);
    const Json dates = CurrentDate(today);
    return ToolResult("today " + dates["today"].get<std::string>() + "; on sale: " + dates["today"].get<std::string>() +
                          " to " + dates["last_day"].get<std::string>(),
                      false, dates);
  }
  auto command_line = CommandLineOf(tool, arguments);
  if (const std::string* problem = std::get_if<std::string>(&command_line)) return ToolResult(*problem, true);
  std::vector<std::string>& args = std::get<std::vector<std::string>>(command_line);
  // Service options go right behind the command, in front of a "--" that ends the options.
  if (tool.command != "stations") {
    args.insert(args.begin() + 1, settings.service_options.begin(), settings.service_options.end());
  }
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunQueryCli(args, out, err, CliContext{.today = today, .directory = settings.directory, .cancel = call.cancel});
  if (status != kExitSuccess) return ToolResult(NamedAsArguments(tool, MessageOf(err.str())), true);
  Json structured = Json::parse(out.str(), nullptr, false);
  if (structured.is_discarded()) return ToolResult("the result could not be read", true);
  std::string text = Render(tool.command, structured) + NamedAsArguments(tool, NotesOf(err.str()));
  return ToolResult(std::move(text), false, std::move(structured));
}

}  // namespace

const JsonDocument& McpToolDescriptions() {
  static const Json described = [] {
    Json list = Json::array();
    for (const Tool& tool : Tools()) list.push_back(Describe(tool));
    return list;
  }();
  return described;
}

bool IsMcpTool(std::string_view name) {
  return std::any_of(Tools().begin(), Tools().end(), [&](const Tool& t) { return t.name == name; });
}

void CallMcpTool(std::string_view name, const JsonDocument& arguments, const McpToolCall& call,
                 const std::function<void(std::string_view)>& write) {
  const auto tool = std::find_if(Tools().begin(), Tools().end(), [&](const Tool& t) { return t.name == name; });
  std::string text;
  AppendJson(text, tool == Tools().end() ? ToolResult("unknown tool", true) : CallTool(*tool, arguments, call));
  write(text);
}

}  // namespace morvane::cli
