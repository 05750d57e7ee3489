/*
 * Turns the JSON arguments of a tool call into one of the program's queries and writes the result
 * object back as JSON text, whole or in streamed pieces. One static table describes the tools; it
 * feeds both the descriptions given to clients and the argument check that runs before a handler.
 * The handler then checks the values themselves, sends any requests through a client of its own,
 * and writes an error or a structured document with a short text beside it. An error can only be
 * written while nothing else has been, so a handler settles its failures before it opens a
 * streamed result.
 */
#include "query/mcp_tools.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

#include "queries/agency_query.h"
#include "queries/query_dates.h"
#include "queries/route_and_day.h"
#include "queries/station_pinyin.h"
#include "queries/ticket_facts.h"
#include "queries/typed_queries.h"
#include "query/command_schemas.h"
#include "query/json_output.h"
#include "query/stretch_rows.h"
#include "query/table_output.h"
#include "query/ticket_filter.h"
#include "query/transfer_rows.h"
#include "query/typed_rows.h"
#include "queries/longer_stretch.h"
#include "queries/paced_requests.h"
#include "queries/transfer_plans.h"
#include "settings/service_settings.h"
#include "timetable/timetable_parser.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

using Json = JsonDocument;

// The largest whole-number argument (the client's options take at most nine digits).
constexpr std::int64_t kMostWholeNumber = 999'999'999;
// The trains a tickets call returns unless its limit says otherwise: an assistant reads them all.
constexpr std::size_t kDefaultTrainLimit = 30;
// The rows the text content shows; the structured content has every row returned.
constexpr std::size_t kRowsInText = 30;
// An exchange of a call gives up after this long unless --timeout or services.ini say otherwise:
// the official client gives up after 60 s, and its user should read the server's message.
constexpr std::chrono::milliseconds kDefaultCallTimeout{50'000};

// The JSON type an argument must have. ArgumentProblem checks it before a handler runs, which is
// why the handlers read values with get without testing the type again; a new kind needs a case in
// that switch.
enum class ArgumentKind { kText, kTextList, kFlag, kWholeNumber };

// kind and required are what ArgumentProblem enforces. schema is only told to the client: a
// pattern, an enum or a smaller maximum in it stops nothing here, so the handler, or a parser it
// calls, has to check the same limit. kind and the schema's type are written separately and must
// agree.
struct ToolArgument {
  std::string_view name;
  ArgumentKind kind;
  bool required;
  Json schema;
};

// One row of the table. A new tool needs a row in Tools and a branch in CallTool, which takes a
// name it does not compare as timetable.
struct Tool {
  std::string_view name;
  // Being empty also has two effects of its own: the output schema then comes from
  // CurrentDateSchema, and openWorldHint becomes false.
  std::string_view schema;  // the command whose schema (docs/schemas) the result follows; "" for none
  std::string_view title;
  std::string_view description;
  std::vector<ToolArgument> arguments;
};

// The keys of extra are merged last, so they add to type and description and would replace either
// of them if they had the same name.
Json TextSchema(std::string_view description, Json extra = Json::object()) {
  Json schema = {{"type", "string"}, {"description", description}};
  schema.update(extra);
  return schema;
}

// The enum and the list in the description are both built from kSeatClasses, so a class added
// there appears in the tools' schemas without a change here.
Json SeatClassesSchema() {
  Json keys = Json::array();
  std::string described =
      "Only trains with seats left in at least one of these classes. 只看这些席别中至少一种有余票的车次: ";
  for (const SeatClass& seat : kSeatClasses) {
    keys.push_back(seat.Key);
    described.append(seat.Key).append(" ").append(seat.Caption).append(", ");
  }
  // The loop leaves ", " after the last class; these two bytes are cut off. The number has to
  // follow the separator if that changes, and kSeatClasses must not be empty, or the cut would
  // take the end of the sentence instead.
  described.resize(described.size() - 2);
  return {{"type", "array"}, {"items", {{"type", "string"}, {"enum", keys}}}, {"description", described}};
}

// This and kClockSchema are built during static initialization, while Tools copies them on its
// first call. Tools must therefore not be reached from a static initializer of another source
// file, where the order is not fixed and they might still be empty.
const Json kDateSchema = TextSchema(
    "Travel day, YYYY-MM-DD: today or one of the 14 days after it (see current_date). 乘车日期，今天或之后14天内。",
    {{"pattern", "^[0-9]{4}-[0-9]{2}-[0-9]{2}$"}});
// The pattern tells only the shape: 9:05 fits it, and so does 29:75. Whether the clock time exists
// is left to ParseTicketFilter, which gets the text as given.
const Json kClockSchema = TextSchema("HH:MM", {{"pattern", "^[0-9]{1,2}:[0-9]{2}$"}});

// Works on a copy, so the shared pattern stays and only the description differs from one argument
// to the next.
Json ClockSchema(std::string_view description) {
  Json schema = kClockSchema;
  schema["description"] = description;
  return schema;
}

// Built once, on the first call, and never changed afterwards; C++ makes that first construction
// safe between threads, so worker threads may read the table without a lock, and references into
// it last until the program ends. Some numbers in the descriptions are typed by hand, such as the
// 30 of the tickets limit, and must follow their constants, here kDefaultTrainLimit.
const std::vector<Tool>& Tools() {
  static const std::vector<Tool> tools{
      {"current_date", "", "Current date and the days on sale",
       "Today's date and the 15 days the ticket service sells (today and the 14 days after it); tickets and "
       "fares take one of them. 今天的日期和可查询的15天（今天及之后14天）。",
       {}},
      {"stations", "stations", "Find stations",
       "Station names of the station list that match a text: a part of the name, its pinyin or its initials. "
       "Use it to find the exact names that tickets and fares take. 按名称、拼音或首字母查找车站名。",
       {{"text", ArgumentKind::kText, true,
         TextSchema("A part of a station name (北京), its pinyin (beijing) or initials (bj). 车站名的一部分、拼音或首字母。")}}},
      {"tickets", "tickets", "Remaining tickets",
       "Remaining tickets of every train between two stations on a day: departure, arrival, travel time, the day "
       "of arrival and the seats left per class, with filters by train type, departure and arrival time and seat "
       "class, and sorting. 查询两站之间某日各车次的余票，可按车型、时间、席别筛选并排序。",
       {{"date", ArgumentKind::kText, true, kDateSchema},
        {"from", ArgumentKind::kText, true,
         TextSchema("Departure station, a name of the station list (see stations), or its pinyin or initials "
                    "when they name one station. 出发站（站名、拼音或首字母）。")},
        {"to", ArgumentKind::kText, true, TextSchema("Arrival station. 到达站。")},
        {"types", ArgumentKind::kText, false,
         TextSchema("Train types by the code's first letter: G, D, C, Z, T, K, and O for the rest; several "
                    "allowed, as \"GD\". 车型（车次首字母），可多选。",
                    {{"pattern", "^[GDCZTKOgdcztko, ]+$"}})},
        {"depart_after", ArgumentKind::kText, false,
         ClockSchema("Only trains leaving at or after this time, HH:MM. 最早出发时间。")},
        {"depart_before", ArgumentKind::kText, false,
         ClockSchema("Only trains leaving at or before this time, HH:MM. 最晚出发时间。")},
        {"arrive_before", ArgumentKind::kText, false,
         ClockSchema("Only trains arriving at or before this time of their arrival day, HH:MM. 最晚到达时间。")},
        {"seat_classes", ArgumentKind::kTextList, false, SeatClassesSchema()},
        {"sort", ArgumentKind::kText, false,
         TextSchema("Order: depart (departure time), arrive (moment of arrival), duration (travel time); default "
                    "the service's order. 排序方式。",
                    {{"enum", {"depart", "arrive", "duration"}}})},
        {"reverse", ArgumentKind::kFlag, false,
         {{"type", "boolean"}, {"description", "Reverse the order. 倒序。"}}},
        {"limit", ArgumentKind::kWholeNumber, false,
         {{"type", "integer"},
          {"minimum", 1},
          {"maximum", kMostWholeNumber},
          {"description", "At most this many trains; 30 when not given (trains_in_answer counts them all); with "
                          "days, of each day. 最多返回的车次数，默认30。"}}},
        {"days", ArgumentKind::kWholeNumber, false,
         {{"type", "integer"},
          {"minimum", 1},
          {"maximum", kMostTicketDays},
          {"description", "Ask this many consecutive days from date on (1 to 15, all on sale): the structured "
                          "content has one object a day, and a day that failed has its error. The days are asked "
                          "one after another, a second apart. 从乘车日期起连续查询的天数。"}}}}},
      {"fares", "fares", "Fares of a train",
       "Fares of one train between two stations on a day, in yuan per seat class (a fare per berth for "
       "sleepers). The train must be listed by tickets for the same stations and day. 查询某车次两站间各席别票价。",
       {{"date", ArgumentKind::kText, true, kDateSchema},
        {"from", ArgumentKind::kText, true, TextSchema("Departure station. 出发站。")},
        {"to", ArgumentKind::kText, true, TextSchema("Arrival station. 到达站。")},
        {"train", ArgumentKind::kText, true, TextSchema("Train code as tickets gives it (G1). 车次。")}}},
      {"agencies", "agencies", "Ticket sales agencies",
       "Ticket sales agencies of a city: name, address, opening hours and windows. Give city (with filter if "
       "wished) or station. 查询城市的火车票代售点。",
       {{"city", ArgumentKind::kText, false,
         TextSchema("A city of the provinces' city lists, or the beginning of its name (石家庄). 城市名。")},
        {"filter", ArgumentKind::kText, false,
         TextSchema("With city: only agencies whose address contains this text. 地址中包含的文字。")},
        {"station", ArgumentKind::kText, false,
         TextSchema("A station name; its city is asked for. 车站名，按其所在城市查询。")}}},
      {"timetable", "timetable", "Stops of a train",
       "The stops of a train: stop number, station, arrival, departure, stop minutes, running time and "
       "kilometres. 查询车次的停靠站、时刻和里程。",
       {{"train", ArgumentKind::kText, true, TextSchema("Train code (G1). 车次。")}}},
      {"transfers", "transfers", "Plans with one change",
       "For a day whose direct trains are full: up to 6 stations between the two (the way through one at most "
       "1.25 times the straight line, big cities first), the trains from the departure station to each and on "
       "to the arrival station, joined where the second leaves 20 minutes (min_change) to 6 hours after the "
       "first arrives, both with seats; ranked by arrival, then total time. Direct trains with seats are "
       "listed first. At most 13 ticket queries, one after another. 直达无票时的一次换乘方案。",
       {{"date", ArgumentKind::kText, true, kDateSchema},
        {"from", ArgumentKind::kText, true, TextSchema("Departure station. 出发站。")},
        {"to", ArgumentKind::kText, true, TextSchema("Arrival station. 到达站。")},
        {"seat_classes", ArgumentKind::kTextList, false,
         [] {
           // Keeps the type and the enum of class keys but replaces the whole description, so the
           // captions listed for the other tools do not appear for this one.
           Json schema = SeatClassesSchema();
           schema["description"] = "Both legs need seats left in at least one of these classes; any class when "
                                   "not given. 两程都须在这些席别中有余票。";
           return schema;
         }()},
        {"min_change", ArgumentKind::kWholeNumber, false,
         {{"type", "integer"},
          {"minimum", 1},
          {"maximum", kLongestChangeMinutes},
          {"description", "The shortest change in minutes, 1 to 360; services.ini's MinimumChangeMinutes, else 20, "
                          "when not given. 最短换乘时间（分钟）。"}}},
        {"limit", ArgumentKind::kWholeNumber, false,
         {{"type", "integer"},
          {"minimum", 1},
          {"maximum", kMostWholeNumber},
          {"description", "At most this many plans; 20 when not given. 最多返回的方案数，默认20。"}}}}},
      {"stretches", "stretches", "Longer stretch of the same train",
       "When a train is sold out between two stations, seats are often kept for longer journeys: this asks the "
       "stretches of the same train that hold the wanted one, nearest first (board one stop earlier, leave one "
       "later, both, two earlier ...), at most 8 ticket queries a second apart, and stops at the first with seats "
       "in a wanted class (all: every one found). The stops come from the timetable site; boarding earlier may "
       "mean the day before. 买长乘短：查询同一车次包含所需区间的更长区间的余票。",
       {{"date", ArgumentKind::kText, true, kDateSchema},
        {"from", ArgumentKind::kText, true, TextSchema("The wanted departure station. 出发站。")},
        {"to", ArgumentKind::kText, true, TextSchema("The wanted arrival station. 到达站。")},
        {"train", ArgumentKind::kText, true, TextSchema("Train code as tickets gives it (G1). 车次。")},
        {"seat_classes", ArgumentKind::kTextList, false, SeatClassesSchema()},
        {"all", ArgumentKind::kFlag, false,
         {{"type", "boolean"},
          {"description", "Every stretch with seats within the 8 queries, not only the nearest. 列出所有有票区间。"}}}}},
  };
  return tools;
}

// Describes the object that CurrentDate builds. additionalProperties is false, so a key added
// there must be added here too, or a client that validates the result would refuse it.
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
  if (tool.schema.empty()) return CurrentDateSchema();
  // Parsing throws if the schema text is not valid JSON. That happens inside the static
  // initializer of McpToolDescriptions, so the exception leaves through that function and the next
  // call tries to build the list again.
  Json schema = Json::parse(CommandSchemaText(tool.schema));
  schema.erase("$schema");
  schema.erase("$id");
  return schema;
}

// Turns a table row into the entry a client sees. Names missing from properties are ruled out by
// additionalProperties, which matches the refusal of unknown names in ArgumentProblem.
Json Describe(const Tool& tool) {
  Json properties = Json::object();
  Json required = Json::array();
  for (const ToolArgument& argument : tool.arguments) {
    properties[std::string(argument.name)] = argument.schema;
    if (argument.required) required.push_back(argument.name);
  }
  Json input = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
  // Left out when nothing is required, as for current_date and agencies. That agencies needs
  // exactly one of city and station is not expressed in its schema; CallAgencies checks it.
  if (!required.empty()) input["required"] = required;
  // openWorldHint is false for current_date, which has no command schema, and for stations, which
  // only searches the station list; the other tools ask a service over the network.
  return {{"name", tool.name},
          {"title", tool.title},
          {"description", tool.description},
          {"inputSchema", input},
          {"outputSchema", OutputSchemaOf(tool)},
          {"annotations", {{"readOnlyHint", true}, {"openWorldHint", !tool.schema.empty() && tool.schema != "stations"}}}};
}

// ---- Results

Json ToolResult(std::string text, bool is_error, std::optional<Json> structured = std::nullopt) {
  // The extra pair of braces around the type and text object makes content an array with one
  // element, the form the protocol asks for; with one pair fewer it would become a plain object.
  Json result = {{"content", {{{"type", "text"}, {"text", std::move(text)}}}}, {"isError", is_error}};
  if (structured) result["structuredContent"] = std::move(*structured);
  return result;
}

using Write = std::function<void(std::string_view)>;

// Builds the complete text before its single write. If serializing throws, nothing has gone out
// yet and CallMcpTool can still answer with an error.
void WriteResult(const Write& write, const Json& result) {
  std::string text;
  AppendJson(text, result);
  write(text);
}

// A failed call is a normal tool result with isError set, not a JSON-RPC error, so the assistant
// can read the message. Final newlines are cut because several messages are put together from
// whole lines, for example those of UnlistedNotes. Callers return right after it: a second result
// would spoil the reply.
void WriteError(const Write& write, std::string message) {
  while (!message.empty() && message.back() == '\n') message.pop_back();
  WriteResult(write, ToolResult(std::move(message), true));
}

// A result whose structured content is a document with a list, written an item at a time: the
// structured content goes first, the text (made while the items went out) after it.
class StreamedResult final {
 public:
  // Writes the first piece, so from here on WriteError can no longer be used. The list writer is
  // an optional created in the body because anything it writes must follow the opening text; as an
  // ordinary member it would be constructed before that text was out. Only a reference to write is
  // kept, so the caller's function must outlive this object.
  StreamedResult(const Write& write, const Json& head, std::string_view list_key) : write_(write) {
    write_("{\"structuredContent\":");
    list_.emplace(write_, head, list_key);
  }
  JsonListWriter& List() { return *list_; }
  // Closes the list and its document with the keys of tail, then adds content and isError. It has
  // to be called once, after the last item, or the reply stays an unfinished JSON object. isError
  // is fixed to false here, so a partial failure can only show as a list item or in the text.
  void Finish(const Json& tail, std::string_view text) {
    list_->Finish(tail);
    std::string end = ",\"content\":[{\"type\":\"text\",\"text\":";
    AppendJsonString(end, text);
    end += "}],\"isError\":false}";
    write_(end);
  }

 private:
  const Write& write_;
  std::optional<JsonListWriter> list_;
};

// A service's text (working text) as it stands in the short table: UTF-8 on one line, without
// control characters, so that no cell can forge a line of its own.
std::string Shown(std::string_view cell) { return TerminalSafe(Utf8FromAnsi(cell)); }

// The rows beyond those the text shows.
std::string MoreRows(std::size_t shown_in_text, std::size_t returned, std::string_view what) {
  // With 45 trains returned and 30 shown the line reads "(15 more trains in the structured
  // content)". At 30 or fewer it is empty, so callers can append it without a test.
  if (returned <= shown_in_text) return {};
  return "(" + std::to_string(returned - shown_in_text) + " more " + std::string(what) +
         " in the structured content)\n";
}

// ---- Arguments

const Json* ArgumentOf(const Json& arguments, std::string_view name) {
  // A call without arguments arrives as null, and then every argument counts as not given. The
  // pointer leads into arguments and is valid only as long as that document is unchanged.
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(std::string(name));
  return found == arguments.end() ? nullptr : &*found;
}

// Relies on ArgumentProblem having run: get throws for a value that is not a string, and the
// handlers dereference the result for required arguments without a test.
std::optional<std::string> TextOf(const Json& arguments, std::string_view name) {
  const Json* value = ArgumentOf(arguments, name);
  if (!value) return std::nullopt;
  return value->get<std::string>();
}

// The message for arguments the tool cannot take, or nothing.
std::optional<std::string> ArgumentProblem(const Tool& tool, const Json& arguments) {
  // Null passes this test and has no items to loop over, so a tool without required arguments
  // accepts it, while for the others the last loop reports the first one missing.
  if (!arguments.is_null() && !arguments.is_object()) return "the arguments are an object";
  for (const auto& item : arguments.items()) {
    const std::string& name = item.key();
    const Json& value = item.value();
    const auto argument = std::find_if(tool.arguments.begin(), tool.arguments.end(),
                                       [&](const ToolArgument& a) { return a.name == name; });
    // Unknown names are refused instead of ignored: a misspelt filter would otherwise be dropped
    // and the call would return unfiltered trains as if it had worked. The message lists the names
    // the tool takes, so the caller can correct itself.
    if (argument == tool.arguments.end()) {
      std::string known;
      for (const ToolArgument& a : tool.arguments) known.append(known.empty() ? "" : ", ").append(a.name);
      return "unknown argument \"" + name + "\" for " + std::string(tool.name) +
             (known.empty() ? "; it takes none" : "; it takes " + known);
    }
    switch (argument->kind) {
      case ArgumentKind::kText:
        if (!value.is_string()) return "argument " + name + " is a string";
        break;
      case ArgumentKind::kTextList:
        if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json& v) { return v.is_string(); })) {
          return "argument " + name + " is an array of strings";
        }
        // Leaving the argument out is how every class is asked for.
        if (value.empty()) return "argument " + name + " names at least one class; leave it out for every class";
        break;
      case ArgumentKind::kFlag:
        if (!value.is_boolean()) return "argument " + name + " is true or false";
        break;
      case ArgumentKind::kWholeNumber: {
        // Read as the unsigned or signed number it is: 2^64 - 1 must not turn into -1.
        std::optional<std::int64_t> number;
        // The unsigned test has to come first, because a JSON integer without a sign is held as
        // unsigned and is_number_integer is true for it as well. A value above the limit leaves
        // number empty, and so does 5.0, which is a floating-point number; a negative one is read
        // here and refused by the range test below.
        if (value.is_number_unsigned()) {
          if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMostWholeNumber)) number = value.get<std::int64_t>();
        } else if (value.is_number_integer()) {
          number = value.get<std::int64_t>();
        }
        // One range serves all whole-number arguments. Those with a smaller maximum are checked
        // again later: 400 for min_change passes here and is refused by ParseChangeMinutes. The
        // upper limit also keeps every accepted value within a 32-bit int, which the cast of days
        // in CallTickets relies on.
        if (!number || *number < 1 || *number > kMostWholeNumber) {
          return "argument " + name + " is a whole number from 1 to " + std::to_string(kMostWholeNumber);
        }
        break;
      }
    }
  }
  for (const ToolArgument& argument : tool.arguments) {
    if (argument.required && !ArgumentOf(arguments, argument.name)) {
      return std::string("argument ").append(argument.name).append(" is required");
    }
  }
  return std::nullopt;
}

// ---- The services and their client

// The value of "--name=value" among the server's service options (checked when it started).
std::optional<std::string> ServiceOption(const McpServerSettings& settings, std::string_view name) {
  // The "=" belongs to the prefix, so an option whose name only begins the same way is not taken
  // for this one. The loop does not stop at a match: when an option is given twice, the last one
  // counts.
  const std::string prefix = "--" + std::string(name) + "=";
  std::optional<std::string> value;
  for (const std::string& option : settings.service_options) {
    if (option.starts_with(prefix)) value = option.substr(prefix.size());
  }
  return value;
}

// Where a call asks and how long an exchange may take: the server's options over services.ini.
struct CallServices {
  std::string ticket_base;
  std::string timetable_base;
  FormPostClientOptions limits;
};

CallServices ServicesOf(const McpServerSettings& settings) {
  // Loaded for each call instead of once at the start, so a call works with the settings that
  // LoadServiceSettings returns at that moment. A server option wins over the configured address.
  const ServiceSettings configured = LoadServiceSettings(settings.directory);
  CallServices services{ServiceOption(settings, "service").value_or(configured.TicketServiceBase),
                        ServiceOption(settings, "timetable-service").value_or(configured.TimetableServiceBase),
                        {}};
  // The order is --timeout, then RequestTimeout of the settings, then the 50 seconds of
  // kDefaultCallTimeout. If the option's text does not parse, the value set on this line stays.
  services.limits.total_timeout = configured.RequestTimeout.value_or(kDefaultCallTimeout);
  if (const auto timeout = ServiceOption(settings, "timeout")) {
    services.limits.total_timeout = ParseSeconds(*timeout).value_or(services.limits.total_timeout);
  }
  return services;
}

// A call's client; its posts give up when the server cancels the call.
class CallClient final {
 public:
  // post_ captures this, so the object must not be copied or moved: the copy's function would
  // still use the first object's client. The handlers keep it as a local variable for the whole
  // query. The cancel value is captured as well, so each post passes it on without the queries
  // knowing about it.
  explicit CallClient(const McpToolCall& call) : services_(ServicesOf(call.settings)), client_(services_.limits) {
    post_ = [this, cancel = call.cancel](const std::string& body, const std::string& url) {
      return client_.PostForm(body, url, cancel);
    };
  }
  const FormPost& Post() const { return post_; }
  const CallServices& Services() const { return services_; }

 private:
  // Must stay declared before client_: members are initialized in the order of declaration, and
  // client_ is constructed from services_.limits.
  CallServices services_;
  FormPostClient client_;
  FormPost post_;
};

// ---- Failures, in the words of a tool's result

// A line for each station of unlisted (UTF-8) that the station list does not hold it, followed by what.
std::string UnlistedNotes(const std::vector<std::string>& unlisted, std::string_view what) {
  std::string notes;
  for (const std::string& station : unlisted) {
    notes.append("note: \"").append(station).append("\" is not in the station list").append(what);
    notes.append(" (the stations tool finds the list's names)\n");
  }
  return notes;
}

// The headline stands alone for a kind without a case of its own, such as a refusal. Cancellation
// drops the headline, since the service did nothing wrong. address and answer_kind are used only
// when the answer was something else than expected, so callers may pass an empty answer_kind for a
// failed exchange.
std::string FailureText(const QueryFailure& failure, std::string_view headline, std::string_view answer_kind,
                        std::string_view address) {
  switch (failure.Kind) {
    case QueryFailureKind::kExchangeFailed:
      return std::string(headline) + "\n" + failure.Detail;
    case QueryFailureKind::kCancelled:
      return "the call was cancelled";
    case QueryFailureKind::kNotThisAnswer:
      return std::string(headline) + "\nthe answer of " + std::string(address) + " is not " +
             std::string(answer_kind) + ": is the server's service address that service?";
    default:
      return std::string(headline);
  }
}

std::string TicketFailureText(const QueryFailure& failure, const CallServices& services,
                              const std::vector<std::string>& unlisted) {
  std::string text = FailureText(failure, "获取数据失败！", "a remaining-ticket answer",
                                 RemainingTicketAddress(services.ticket_base));
  // Only these two kinds can come from a station name the service does not know, so only they get
  // the notes. With no unlisted station just a newline is added, which WriteError removes.
  if (failure.Kind == QueryFailureKind::kExchangeFailed || failure.Kind == QueryFailureKind::kRefused) {
    text += "\n" + UnlistedNotes(unlisted, ", perhaps the service does not know it either");
  }
  return text;
}

// The notes of a call that succeeded ("from "beijing" is taken as 北京"), one a line.
std::string NotesText(const std::vector<std::string>& notes) {
  // TerminalSafe is applied to each note on its own, before the newline is added, so the line
  // breaks in the result are the ones put here.
  std::string text;
  for (const std::string& note : notes) text.append("note: ").append(TerminalSafe(note)).append("\n");
  return text;
}

// ---- The tools

Json CurrentDate(CivilDate today) {
  Json days = Json::array();
  // Today is offset 0, so the last day is kQueryDayCount - 1 days later: 15 days on sale run from
  // offset 0 to offset 14.
  for (int i = 0; i < kQueryDayCount; ++i) days.push_back(IsoDate(AddDays(today, i)));
  return {{"today", IsoDate(today)}, {"last_day", IsoDate(AddDays(today, kQueryDayCount - 1))}, {"days", days}};
}

void CallCurrentDate(const McpToolCall& call, const Write& write) {
  // The clock is read once and all three values come from that reading, so today, last_day and
  // days agree even if midnight passes during the call.
  const Json dates = CurrentDate(call.settings.today());
  WriteResult(write, ToolResult("today " + dates["today"].get<std::string>() + "; on sale: " +
                                    dates["today"].get<std::string>() + " to " + dates["last_day"].get<std::string>(),
                                false, dates));
}

void CallStations(const Json& arguments, const Write& write) {
  const std::string typed = TrimBlanks(*TextOf(arguments, "text"));
  // The check comes after trimming, so a text of blanks only is refused as well instead of being
  // searched for.
  if (typed.empty()) return WriteError(write, "text is empty: give a part of a station's name or its pinyin");
  const std::vector<std::string> found = StationsMatching(typed);
  std::string text;
  for (const std::string& name : found) text += TerminalSafe(name) + "\n";
  // No match is a valid answer, not an error: isError stays false and the structured list is
  // empty.
  if (text.empty()) text = "No station of the list matches.\n";
  Json result = {{"query", {{"command", "stations"}, {"text", typed}}}, {"stations", found}};
  WriteResult(write, ToolResult(std::move(text), false, std::move(result)));
}

// The checked route and day of a call, or the message already written.
std::optional<RouteAndDayCheck> RouteOf(const Json& arguments, const McpToolCall& call, const Write& write) {
  // When this returns nothing the error has already been written, and the caller must return
  // without writing more. The three names passed to the check are the tool's argument names, so
  // its messages speak of what the caller typed.
  const std::string date = *TextOf(arguments, "date");
  const std::string from = *TextOf(arguments, "from");
  const std::string to = *TextOf(arguments, "to");
  RouteAndDayCheck check = CheckRouteAndDayText({date, from, to}, call.settings.today(), {"date", "from", "to"});
  if (!check.Route) {
    WriteError(write, check.Problem);
    return std::nullopt;
  }
  return check;
}

// "G1(北京-上海) 北京→上海 08:00–12:30 4:30 二等座:有": one train for a reader.
void AppendTrainLine(std::string& text, const TicketRow& row) {
  text.append(Shown(row.Caption)).append(" ").append(Shown(row.FromStation)).append("→");
  text.append(Shown(row.ToStation)).append(" ").append(Shown(row.Depart)).append("–").append(Shown(row.Arrive));
  // Only a later arrival day is marked: a train that arrives the day after it leaves shows "(+1)"
  // behind the arrival time, one that arrives the same day shows nothing, and so does a row whose
  // offset cannot be told.
  if (const auto offset = row.ArrivalDayOffset(); offset && *offset > 0) {
    text.append("(+").append(std::to_string(*offset)).append(")");
  }
  text.append(" ").append(Shown(row.Duration));
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    const TicketSeat seat = row.Seat(i);
    if (seat.Read.Sold == false) continue;
    text.append(" ").append(kSeatClasses[i].Caption).append(":").append(Shown(seat.Text));
  }
  text += "\n";
}

// The days of a tickets call with days: asked first, with progress, then written, since a
// progress notification cannot stand inside the result's line.
void CallTicketDays(const Json& arguments, const McpToolCall& call, const Write& write, const TicketFilter& filter,
                    const RouteAndDayCheck& route, int days) {
  // Checked before the client exists, so a range that runs past the last day on sale costs no
  // request.
  if (const auto problem = TicketDaysProblem(days, route.Route->Date, call.settings.today(), "days")) {
    return WriteError(write, *problem);
  }
  CallClient client(call);
  std::vector<TicketDay> answered;
  std::size_t failed = 0;
  QueryTicketDays(
      client.Post(), client.Services().ticket_base, *route.Route, days, SystemPacingClock(), call.cancel,
      [&](std::size_t done, std::size_t total) {
        // The result itself tells the last day: the official client drops a notification that
        // reaches it together with the result it belongs to.
        if (!call.progress || done == total) return;
        // Reads the day stored last, so it depends on QueryTicketDays handing a day to the second
        // callback before it reports that day as done. With an empty answered list back() would be
        // undefined.
        const TicketDay& day = answered.back();
        const auto* failure = std::get_if<QueryFailure>(&day.Result);
        call.progress(done, total, IsoDate(day.Date) + (failure ? ": " + TicketDayFailureText(*failure) : std::string()));
      },
      [&](TicketDay& day) {
        if (std::holds_alternative<QueryFailure>(day.Result)) ++failed;
        answered.push_back(std::move(day));
      });
  // Nothing has been written so far, so a call in which no day worked can still become an error
  // result. As soon as one day has an answer, the failed days become list items instead, each with
  // its date and error. The condition also makes the get of QueryFailure in the loop certain to
  // succeed.
  if (failed == answered.size()) {
    std::string text = "every day failed:\n";
    for (const TicketDay& day : answered) {
      text.append(IsoDate(day.Date)).append(" ").append(TicketDayFailureText(std::get<QueryFailure>(day.Result)));
      text += "\n";
    }
    text += UnlistedNotes(route.Unlisted, ", perhaps the service does not know it either");
    return WriteError(write, text);
  }

  Json head = {{"query", TicketQueryJson(*TextOf(arguments, "date"), *route.Route, filter)}};
  head["query"]["days"] = days;
  // The queries are finished at this point; what follows only turns stored answers into JSON and
  // text. From here on no error result is possible.
  StreamedResult result(write, head, "days");
  std::string text;
  std::string scratch;
  std::size_t in_text = 0;  // train lines, across the days
  std::size_t returned = 0;
  std::size_t trains = 0;
  for (TicketDay& day : answered) {
    const std::string date = IsoDate(day.Date);
    if (const auto* failure = std::get_if<QueryFailure>(&day.Result)) {
      result.List().Item(TicketDayFailureJson(day.Date, *failure));
      text.append(date).append(" ").append(TicketDayFailureText(*failure)).append("\n");
      continue;
    }
    // The callbacks do two things in one pass over the day's answer: the item's JSON goes to
    // buffer, and the lines for the reader are collected in text, which is written last. scratch
    // is handed in again for every day, so it must not be expected to keep anything.
    result.List().ItemWrittenBy([&](std::string& buffer) {
      const ShownTickets counts = AppendTicketDayJson(
          buffer, day.Date, std::get<TicketAnswer>(day.Result), filter, scratch,
          [&](const std::string& caption) { text.append(date).append(" ").append(TerminalSafe(caption)).append("\n"); },
          [&](const TicketRow& row) {
            // in_text counts on across the days, so the text has 30 trains in all and not per day.
            // With three days of 20 trains each, the first gives 20 lines, the second 10 and the
            // third none, and MoreRows then reports 30 more.
            if (in_text++ < kRowsInText) AppendTrainLine(text, row);
          });
      returned += counts.Shown;
      trains += counts.InAnswer;
      if (counts.Shown != counts.InAnswer) {
        text.append("(").append(std::to_string(counts.Shown)).append(" of ").append(std::to_string(counts.InAnswer));
        text.append(" trains)\n");
      }
    });
  }
  text += MoreRows(kRowsInText, returned, "trains");
  if (failed > 0) text.append(std::to_string(failed)).append(" of ").append(std::to_string(days)).append(" days failed\n");
  text += NotesText(route.Notes);
  // trains counts what the answers listed before filtering. If trains exist but the filter removed
  // them all, the station names were evidently understood and the notes would mislead.
  if (trains == 0) text += UnlistedNotes(route.Unlisted, ", and no day's answer lists a train");
  result.Finish(Json::object(), text);
}

void CallTickets(const Json& arguments, const McpToolCall& call, const Write& write) {
  // The arguments are put into text form and given to ParseTicketFilter, which does the checking
  // and returns either a filter or a problem. The strings passed with it are this tool's argument
  // names, so its messages name seat_classes or depart_after as the caller knows them.
  TicketFilterText filter_text;
  filter_text.Types = TextOf(arguments, "types");
  filter_text.DepartAfter = TextOf(arguments, "depart_after");
  filter_text.DepartBefore = TextOf(arguments, "depart_before");
  filter_text.ArriveBefore = TextOf(arguments, "arrive_before");
  if (const Json* seats = ArgumentOf(arguments, "seat_classes")) {
    std::string joined;
    // The array becomes one comma-separated text, the form the parser takes: two keys become
    // "first,second".
    for (const Json& seat : *seats) joined.append(joined.empty() ? "" : ",").append(seat.get<std::string>());
    filter_text.Seats = joined;
  }
  filter_text.Sort = TextOf(arguments, "sort");
  if (const Json* limit = ArgumentOf(arguments, "limit")) filter_text.Limit = std::to_string(limit->get<std::int64_t>());
  if (const Json* reverse = ArgumentOf(arguments, "reverse")) filter_text.Reverse = reverse->get<bool>();
  auto parsed = ParseTicketFilter(filter_text, {"types", "depart_after", "depart_before", "arrive_before",
                                                "seat_classes", "sort", "limit"});
  if (const auto* problem = std::get_if<ValueProblem>(&parsed)) return WriteError(write, problem->Message);
  TicketFilter& filter = std::get<TicketFilter>(parsed);
  // Set before the two paths part, so it holds for a single day and, with days, for each day by
  // itself. Filling it in also means that the query echoed in the result shows the limit that was
  // used.
  if (!filter.Limit) filter.Limit = kDefaultTrainLimit;
  const auto route = RouteOf(arguments, call, write);
  if (!route) return;

  if (const Json* days = ArgumentOf(arguments, "days")) {
    return CallTicketDays(arguments, call, write, filter, *route, static_cast<int>(days->get<std::int64_t>()));
  }

  CallClient client(call);
  auto posted = PostTickets(client.Post(), client.Services().ticket_base, *route->Route);
  // This has to be settled before the scan below, which opens the result and so rules out an
  // error.
  if (const auto* failure = std::get_if<QueryFailure>(&posted)) {
    return WriteError(write, TicketFailureText(*failure, client.Services(), route->Unlisted));
  }
  // Stays empty until the scan reports the caption, because the document's head contains it. The
  // row callback and the Finish call dereference it without a test, so ScanFilteredTickets must
  // report the caption before the first row, and also when no row follows.
  std::optional<StreamedResult> result;
  std::string text;
  std::size_t in_text = 0;
  std::string scratch;
  const ShownTickets counts = ScanFilteredTickets(
      std::get<TicketAnswer>(posted), filter,
      [&](std::string_view caption_text) {
        const std::string caption = Utf8FromAnsi(caption_text);
        text = TerminalSafe(caption) + "\n";
        const Json head = {{"query", TicketQueryJson(*TextOf(arguments, "date"), *route->Route, filter)},
                           {"caption", caption}};
        result.emplace(write, head, "trains");
      },
      [&](const TicketRow& row) {
        result->List().ItemWrittenBy([&](std::string& buffer) { AppendTicketJson(buffer, row, scratch); });
        if (in_text++ < kRowsInText) AppendTrainLine(text, row);
      });
  text += MoreRows(kRowsInText, counts.Shown, "trains");
  // The numbers differ when the filter or the limit left trains out. With 80 trains in the answer
  // and 30 returned, the line reads "(30 of 80 trains)", while MoreRows above speaks only of
  // returned trains that the text does not show.
  if (counts.Shown != counts.InAnswer) {
    text.append("(").append(std::to_string(counts.Shown)).append(" of ").append(std::to_string(counts.InAnswer));
    text.append(" trains)\n");
  }
  text += NotesText(route->Notes);
  if (counts.InAnswer == 0) text += UnlistedNotes(route->Unlisted, ", and the answer lists no train");
  // trains_in_answer goes into the tail of the document because the count is known only after the
  // scan, when the head and the items have long been written.
  result->Finish({{"trains_in_answer", counts.InAnswer}}, text);
}

void CallFares(const Json& arguments, const McpToolCall& call, const Write& write) {
  std::string problem;
  auto train = WorkTextOfUtf8(*TextOf(arguments, "train"), "train", "train codes", problem);
  // A train code that cannot be turned into working text ends the call here; problem then holds
  // the message. This and the route check come before the client, so bad input sends no request.
  if (!train) return WriteError(write, problem);
  *train = TypedTrainCode(*train);
  const auto route = RouteOf(arguments, call, write);
  if (!route) return;

  CallClient client(call);
  auto result = QueryFares(client.Post(), client.Services().ticket_base, *route->Route, *train);
  const std::string from = Utf8FromAnsi(route->Route->From);
  const std::string to = Utf8FromAnsi(route->Route->To);
  if (const auto* failure = std::get_if<QueryFailure>(&result)) {
    const std::string code = Utf8FromAnsi(*train);
    // Only the two kinds about the train itself are worded here. The others leave the switch and
    // are told apart by the step in which they arose.
    switch (failure->Kind) {
      case QueryFailureKind::kTrainListedWithoutCode:
        return WriteError(write, "the train " + code +
                                     " is listed without a train code (its caption holds no \"(\"), so its fares "
                                     "cannot be asked");
      case QueryFailureKind::kTrainNotListed:
        return WriteError(write, "the train " + code + " is not in the list of " + from + " to " + to + " on " +
                                     *TextOf(arguments, "date") + "\n" + UnlistedNotes(route->Unlisted, ""));
      default:
        break;
    }
    // A failure while the trains were being listed is a ticket failure and gets that wording, with
    // the notes on unlisted stations; any later one is about the fare answer.
    if (failure->Step == QueryStep::kTickets) {
      return WriteError(write, TicketFailureText(*failure, client.Services(), route->Unlisted));
    }
    return WriteError(write, FailureText(*failure, "获取数据失败！", "a fare answer", client.Services().ticket_base));
  }
  const FareRow& fare = std::get<FareRow>(result);
  std::string text = Shown(fare.Caption) + " " + Shown(fare.FromStation) + "→" + Shown(fare.ToStation) + "\n";
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    // A class marked "--" has no fare on this train and is left out of the text only; the
    // structured content gets the whole row through FareJson.
    if (fare.Fares[i].Text == "--") continue;
    text.append(kSeatClasses[i].Caption).append(": ").append(Shown(fare.Fares[i].Text)).append("\n");
  }
  text += NotesText(route->Notes);
  const Json query = {{"command", "fares"},
                      {"date", *TextOf(arguments, "date")},
                      {"from", from},
                      {"to", to},
                      {"train", Utf8FromAnsi(*train)}};
  // A call has a single fare row, but it is written as a list of one item under "fares", through
  // the same writer as the lists of the other tools.
  StreamedResult streamed(write, {{"query", query}}, "fares");
  streamed.List().Item(FareJson(fare));
  streamed.Finish(Json::object(), text);
}

// "a | b | c": a row for a reader.
std::string RowLine(std::initializer_list<std::string_view> cells) {
  std::string line;
  for (const std::string_view cell : cells) {
    if (!line.empty()) line += " | ";
    line += Shown(cell);
  }
  return line + "\n";
}

void CallAgencies(const Json& arguments, const McpToolCall& call, const Write& write) {
  const auto city_text = TextOf(arguments, "city");
  const auto filter_text = TextOf(arguments, "filter");
  const auto station_text = TextOf(arguments, "station");
  // The two are equal in having a value both when city and station are given and when neither is,
  // so one test refuses both cases. After it exactly one of them is present, which the branches
  // below rely on.
  if (city_text.has_value() == station_text.has_value()) {
    return WriteError(write, "give either city (with filter if wished) or station");
  }
  if (!city_text && filter_text) return WriteError(write, "filter goes with city only");
  std::string problem;
  std::string city;
  std::string filter;
  std::vector<std::string> notes;
  if (city_text) {
    const auto given = WorkTextOfUtf8(*city_text, "city", "city names", problem);
    if (!given) return WriteError(write, problem);
    const auto filter_given = WorkTextOfUtf8(filter_text.value_or(""), "filter", "filters", problem);
    if (!filter_given) return WriteError(write, problem);
    city = *given;
    filter = AgencyFilterOf(*filter_given);
  } else {
    const auto given = WorkTextOfUtf8(*station_text, "station", "station names", problem);
    if (!given) return WriteError(write, problem);
    std::string name = TrimBlanks(*given);
    // The station check is skipped for a name of blanks only. The empty name still goes through
    // CityOfStation, and the place lookup below decides whether the call is refused.
    if (!name.empty()) {
      StationCheck station = CheckStationName(name, "station");
      // The note tells how a typed name was understood, for example pinyin taken as a station
      // name. It is kept for the end of the text, since an error may still follow.
      if (station.Note) notes.push_back(std::move(*station.Note));
      if (!station.Station) return WriteError(write, station.Problem);
      name = std::move(*station.Station);
    }
    city = CityOfStation(name);
  }
  const auto place = AgencyPlaceOfCity(city);
  if (!place) {
    return WriteError(write, "没有该市代售点信息！ (no city list holds \"" + Utf8FromAnsi(city) +
                                 "\"; see the provinces' city lists)");
  }

  CallClient client(call);
  auto posted = PostAgencies(client.Post(), client.Services().ticket_base, *place);
  // For a failed exchange the detail is given without a headline; the other kinds go through
  // FailureText and get one.
  if (const auto* failure = std::get_if<QueryFailure>(&posted)) {
    return WriteError(write, failure->Kind == QueryFailureKind::kExchangeFailed
                                 ? failure->Detail
                                 : FailureText(*failure, "获取代售点信息失败！", "a sales-agency answer",
                                               AgencyAddress(client.Services().ticket_base)));
  }
  // The caption with the count comes first: the rows stay views into the answer until it is cut.
  std::vector<AgencyRowView> rows;
  ScanAgencies(std::get<AgencyAnswer>(posted), filter, [&rows](const AgencyRowView& row) { rows.push_back(row); });
  // The count is that of the rows the scan handed over for this filter, which is why all rows are
  // collected before the head is written. They point into the answer held by posted, so posted
  // must not be changed or moved until the loop below has written them.
  const std::string caption = Utf8FromAnsi(AgencyCaption(rows.size()));
  Json query = {{"command", "agencies"}};
  const std::pair<const char*, const std::optional<std::string>*> given[] = {
      {"city", &city_text}, {"filter", &filter_text}, {"station", &station_text}};
  for (const auto& [name, value] : given) {
    // Only the arguments that were given are echoed, in the caller's own words. asked_city below
    // is the city actually asked for, which for a station argument is derived from the station.
    if (*value) query[name] = **value;
  }
  query["province"] = Utf8FromAnsi(place->Province);
  query["asked_city"] = Utf8FromAnsi(city);
  StreamedResult streamed(write, {{"query", query}, {"caption", caption}}, "agencies");
  std::string text = TerminalSafe(caption) + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    streamed.List().Item(AgencyJson(rows[i]));
    if (i < kRowsInText) text += RowLine({rows[i].Name, rows[i].Address, rows[i].Hours, rows[i].WindowsText});
  }
  text += MoreRows(kRowsInText, rows.size(), "agencies") + NotesText(notes);
  streamed.Finish(Json::object(), text);
}

void CallTimetable(const Json& arguments, const McpToolCall& call, const Write& write) {
  std::string problem;
  auto code = WorkTextOfUtf8(*TextOf(arguments, "train"), "train", "train codes", problem);
  if (!code) return WriteError(write, problem);
  *code = TypedTrainCode(*code);
  // Untrimmed, so blanks only go out as an empty code, as the window sends them.
  if (code->empty()) return WriteError(write, "请输入车次！！ (train CODE)");

  CallClient client(call);
  const Json head = {{"query", {{"command", "timetable"}, {"train", Utf8FromAnsi(*code)}}}};
  // The structured content opens with the first stop: a page without one is an error result.
  std::optional<StreamedResult> streamed;
  std::string text;
  std::size_t stops = 0;
  const auto result =
      QueryTimetable(client.Post(), client.Services().timetable_base, *code, [&](const TimetableStop& stop) {
        // Opened by the first stop and reused for the others. This relies on QueryTimetable
        // reporting a failure only if it has handed over no stop, because the error below needs a
        // reply that has not begun.
        if (!streamed) streamed.emplace(write, head, "stops");
        streamed->List().Item(TimetableStopJson(stop));
        if (stops++ < kRowsInText) {
          text += RowLine({stop.StopNumberText, stop.Station, stop.Arrive, stop.Depart, stop.StopText,
                           stop.RunningTime, stop.DistanceText});
        }
      });
  if (const auto* failure = std::get_if<QueryFailure>(&result)) {
    const std::string address = TimetableAddress(client.Services().timetable_base, *code);
    return WriteError(write, failure->Kind == QueryFailureKind::kExchangeFailed
                                 ? FailureText(*failure, "获取数据失败！", "", address)
                                 : FailureText(*failure, "没有该趟次数据！", "a timetable page", address));
  }
  // The query succeeded but gave no stop, so nothing has been opened and an error can still be
  // written. After this test streamed is certain to hold a value.
  if (!streamed) {
    return WriteError(write, "没有该趟次数据！\nthe timetable site lists no stops for the train " +
                                 Utf8FromAnsi(*code));
  }
  streamed->Finish(Json::object(), text + MoreRows(kRowsInText, stops, "stops"));
}

// The search asked first, with progress, then written, as the days of a tickets call are.
void CallTransfers(const Json& arguments, const McpToolCall& call, const Write& write) {
  TransferSearchRequest request;
  if (const Json* seats = ArgumentOf(arguments, "seat_classes")) {
    std::string joined;
    for (const Json& seat : *seats) joined.append(joined.empty() ? "" : ",").append(seat.get<std::string>());
    auto classes = ParseSeatClasses(joined, "seat_classes");
    if (const auto* problem = std::get_if<ValueProblem>(&classes)) return WriteError(write, problem->Message);
    request.SeatClasses = std::get<std::vector<std::size_t>>(classes);
  }
  // The shortest change comes from the argument if given, else from the settings, else from the
  // default already in request. The settings value is stored first and the argument overwrites it.
  request.MinimumChange = LoadServiceSettings(call.settings.directory).MinimumChangeMinutes.value_or(request.MinimumChange);
  if (const Json* minutes = ArgumentOf(arguments, "min_change")) {
    const auto taken = ParseChangeMinutes(std::to_string(minutes->get<std::int64_t>()));
    if (!taken) return WriteError(write, "argument min_change is a whole number of minutes from 1 to 360");
    request.MinimumChange = *taken;
  }
  if (const Json* limit = ArgumentOf(arguments, "limit")) request.Limit = static_cast<std::size_t>(limit->get<std::int64_t>());
  const auto route = RouteOf(arguments, call, write);
  if (!route) return;
  request.Route = *route->Route;
  // The same last day that current_date reports: today plus kQueryDayCount - 1.
  request.LastDayOnSale = AddDays(call.settings.today(), kQueryDayCount - 1);

  CallClient client(call);
  const TransferSearch search = SearchTransfers(
      client.Post(), client.Services().ticket_base, request, SystemPacingClock(), call.cancel,
      [&](std::size_t done, std::size_t total, const TransferQuery& asked) {
        if (call.progress && done < total) call.progress(done, total, TransferQueryLine(asked));
      });
  // If the search fails at its very first query there is nothing to show, and the call becomes an
  // error. A later failure keeps the direct trains and plans found so far, and the text says why
  // the search stopped.
  if (search.Failure && search.Queries.size() <= 1) {
    return WriteError(write, TicketFailureText(*search.Failure, client.Services(), route->Unlisted));
  }

  std::string text;
  if (!search.Direct.empty()) {
    text.append(std::to_string(search.Direct.size()))
        .append(search.Direct.size() == 1 ? " direct train has seats:\n" : " direct trains have seats:\n");
    std::size_t shown = 0;
    for (const TransferLeg& train : search.Direct) {
      if (shown++ < kRowsInText) AppendTrainLine(text, train.Train.Row());
    }
    text += MoreRows(kRowsInText, search.Direct.size(), "direct trains");
  }
  // Two different reasons for an empty list: either no station lies between the two, so no change
  // could be tried, or stations were tried and no pair of trains with seats fitted. The first is
  // tested first, because without stations there are no plans either.
  if (search.Stations.empty()) {
    text += "No change station: the station list places no station between the two.\n";
  } else if (search.Plans.empty()) {
    text += "No plan with one change has seats.\n";
  }
  int number = 0;
  for (const TransferPlan& plan : search.Plans) {
    // number counts the plans already written, so the test comes before the increment and the text
    // ends after plan 30. MoreRows tells how many are left.
    if (number == static_cast<int>(kRowsInText)) break;
    text.append(std::to_string(++number)).append(". change at ").append(Shown(plan.ChangeStation));
    text.append(", wait ").append(HoursAndMinutes(plan.WaitMinutes)).append(", total ");
    text.append(HoursAndMinutes(plan.TotalMinutes)).append("\n");
    for (const TransferLeg* leg : {&plan.First, &plan.Second}) {
      text.append("   ").append(IsoDate(leg->Date)).append(" ");
      AppendTrainLine(text, leg->Train.Row());
    }
  }
  text += MoreRows(kRowsInText, search.Plans.size(), "plans");
  text.append(std::to_string(search.Requests)).append(" requests of at most ");
  text.append(std::to_string(kTransferRequestBudget)).append(search.BudgetSpent ? "; the budget is spent\n" : "\n");
  if (search.Failure) text.append("the search stopped: ").append(TicketDayFailureText(*search.Failure)).append("\n");
  text += NotesText(route->Notes);
  // The document is built whole by TransferSearchJson and written in one piece, unlike the
  // streamed lists of the other tools. An exception while it is built can therefore still be
  // answered as an error.
  WriteResult(write, ToolResult(std::move(text), false,
                                TransferSearchJson(TransferQueryJson(*TextOf(arguments, "date"), request), search)));
}

void CallStretches(const Json& arguments, const McpToolCall& call, const Write& write) {
  std::string problem;
  auto train = WorkTextOfUtf8(*TextOf(arguments, "train"), "train", "train codes", problem);
  if (!train) return WriteError(write, problem);
  *train = TypedTrainCode(*train);
  if (train->empty()) return WriteError(write, "请输入车次！！ (train CODE)");
  // Stays empty when the argument is not given. ArgumentProblem refuses an empty array, so an
  // empty list here can only mean that the caller named no class.
  std::vector<std::size_t> classes;
  if (const Json* seats = ArgumentOf(arguments, "seat_classes")) {
    std::string joined;
    for (const Json& seat : *seats) joined.append(joined.empty() ? "" : ",").append(seat.get<std::string>());
    auto parsed = ParseSeatClasses(joined, "seat_classes");
    if (const auto* bad = std::get_if<ValueProblem>(&parsed)) return WriteError(write, bad->Message);
    classes = std::get<std::vector<std::size_t>>(parsed);
  }
  const auto route = RouteOf(arguments, call, write);
  if (!route) return;
  const Json* all = ArgumentOf(arguments, "all");
  // An absent all counts as false, which makes the search end at the first stretch with seats.
  const LongerStretchQuery query{*route->Route, *train, classes, all != nullptr && all->get<bool>(),
                                 call.settings.today()};

  CallClient client(call);
  std::string last;  // the stretch last asked, for its progress notification
  bool ends = false;  // it ends the run: the result tells it
  auto result = FindLongerStretches(
      client.Post(), client.Services().ticket_base, client.Services().timetable_base, query, SystemPacingClock(),
      call.cancel,
      [&](std::size_t done, std::size_t total) {
        // As for the days: the result tells the last one.
        if (call.progress && done < total && !ends) call.progress(done, total, last);
      },
      [&](const LongerStretches&, const TriedStretch& stretch) {
        last = Shown(stretch.Route.From) + "-" + Shown(stretch.Route.To) + " " + IsoDate(stretch.Route.Date) + ": " +
               StretchOutcomeText(stretch);
        ends = stretch.Outcome == StretchOutcome::kSeats && !query.All;
      });
  const std::string code = Utf8FromAnsi(*train);
  // These problems are found before any stretch is worth showing, and nothing has been written.
  // Every kind listed returns from the switch; a new kind needs its own case, or the get below
  // would throw because result holds no LongerStretches.
  if (const auto* failed = std::get_if<StretchProblem>(&result)) {
    const std::string address = TimetableAddress(client.Services().timetable_base, *train);
    switch (failed->Kind) {
      case StretchProblemKind::kTimetableFailed:
        return WriteError(write, failed->Timetable.Kind == QueryFailureKind::kExchangeFailed
                                     ? FailureText(failed->Timetable, "获取数据失败！", "", address)
                                     : FailureText(failed->Timetable, "没有该趟次数据！", "a timetable page", address));
      case StretchProblemKind::kNoStops:
        return WriteError(write, "没有该趟次数据！\nthe timetable site lists no stops for the train " + code);
      case StretchProblemKind::kNotAStop:
        return WriteError(write, "the train " + code + " does not stop at " + Utf8FromAnsi(failed->Station) +
                                     " by the timetable site (the timetable tool lists its stops)");
      case StretchProblemKind::kWrongWay:
        return WriteError(write, "the train " + code + " reaches to before from; swap them");
    }
  }
  const LongerStretches& found = std::get<LongerStretches>(result);
  // Cancellation is a flag on the result here, not one of the problems above, so it needs its own
  // test before the stretches are reported.
  if (found.Cancelled) return WriteError(write, "the call was cancelled");
  std::string text;
  for (const TriedStretch& stretch : found.Tried) {
    text.append(Shown(stretch.Route.From)).append("-").append(Shown(stretch.Route.To)).append(" ");
    text.append(IsoDate(stretch.Route.Date)).append(": ").append(StretchOutcomeText(stretch)).append("\n");
    // Each stretch tried gets a line with its outcome; only one with seats gets the two further
    // lines, the advice and the train itself.
    if (stretch.Outcome != StretchOutcome::kSeats) continue;
    text.append("  ").append(StretchLineEnglish(found, stretch)).append("\n  ");
    stretch.WithRow([&](const TicketRow& row) { AppendTrainLine(text, row); });
  }
  // Stretches is the number that could be asked, Found the number with seats. None to ask means
  // that the wanted journey already runs from the train's first stop to its last; some asked but
  // none found gives the counts instead, so the reader sees how far the search went.
  if (found.Stretches == 0) {
    text += "the train " + code + " runs from " + Shown(found.Stops.front()) + " to " + Shown(found.Stops.back()) +
            ": no longer stretch holds the one asked\n";
  } else if (found.Found == 0) {
    text += "no stretch with seats among " + std::to_string(found.Tried.size()) + " of the " +
            std::to_string(found.Stretches) + " longer stretches (" + std::to_string(found.Requests) +
            " ticket queries, at most " + std::to_string(kLongerStretchBudget) + ")\n";
  }
  text += NotesText(route->Notes);
  StreamedResult streamed(write,
                          {{"query", StretchQueryJson(*TextOf(arguments, "date"), query)},
                           {"stops", StretchStopsJson(found)}},
                          "stretches");
  // Lists every stretch that was tried, including those without seats or with a failure, so the
  // structured content shows the whole search even when nothing was found.
  for (const TriedStretch& stretch : found.Tried) streamed.List().Item(TriedStretchJson(found, stretch));
  streamed.Finish(StretchCountsJson(found), text);
}

void CallTool(const Tool& tool, const Json& arguments, const McpToolCall& call, const Write& write) {
  // Has to come before every handler: they dereference required arguments and read values by type
  // on the strength of this check.
  if (const auto problem = ArgumentProblem(tool, arguments)) return WriteError(write, *problem);
  const std::string_view name = tool.name;
  if (name == "current_date") return CallCurrentDate(call, write);
  if (name == "stations") return CallStations(arguments, write);
  if (name == "tickets") return CallTickets(arguments, call, write);
  if (name == "fares") return CallFares(arguments, call, write);
  if (name == "agencies") return CallAgencies(arguments, call, write);
  if (name == "transfers") return CallTransfers(arguments, call, write);
  if (name == "stretches") return CallStretches(arguments, call, write);
  // The remaining tool needs no comparison, because CallMcpTool passes only tools of the table. A
  // new tool without a branch above would end up here.
  CallTimetable(arguments, call, write);
}

}  // namespace

// The list is built on the first call and the same document is returned afterwards, so callers
// share it and the command schemas are parsed only once.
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

// Writes one result through write, in one or more pieces, on the calling thread. Failures of the
// tool become error results; an exception leaves this function only if part of the result was
// already written or if it is not derived from std::exception.
void CallMcpTool(std::string_view name, const JsonDocument& arguments, const McpToolCall& call,
                 const std::function<void(std::string_view)>& write) {
  const auto tool = std::find_if(Tools().begin(), Tools().end(), [&](const Tool& t) { return t.name == name; });
  if (tool == Tools().end()) return WriteError(write, "unknown tool");
  bool written = false;
  const Write counted = [&](std::string_view piece) {
    // Set before the piece is passed on, so a write that throws also counts as begun. Its output
    // may be partly out, and an error result after it would not be valid JSON.
    written = true;
    write(piece);
  };
  try {
    CallTool(*tool, arguments, call, counted);
  } catch (const std::exception& failure) {
    // Before the first piece the call can still answer with its failure; after it, only the
    // server can end the reply.
    if (written) throw;
    WriteError(write, failure.what());
  }
}

}  // namespace morvane::cli
