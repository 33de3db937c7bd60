/*
 * Runs the commands the front end calls: it looks a name up in the command table, decodes the
 * arguments to the declared types, runs the handler on the caller's thread or a pool, and passes
 * the Answer to the reply. dispatch_parsed takes what a call needs under mutex_, and run does the
 * rest without the lock, turning exceptions into error answers. Handlers, streamed handlers and
 * lanes sit in vectors indexed by the command's table position. Registration takes mutex_
 * exclusively; shutdown first stops acceptance, then joins the pools.
 */
#include "lib/dispatcher.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>
#include <unordered_set>

#include "lib/heap_trim.hpp"

namespace orvane {

namespace {

using nlohmann::json;

// ORVANE_COMMAND_TRACE=1 writes a line per command to stderr (=<file>: appends to that file): its
// name, start and end (ms since the epoch, to set beside memory samples) and the size of a value
// answer's first level.
std::FILE* command_trace() {
  // The variable is read once, at the first command. A file that cannot be opened falls back to
  // stderr, and line buffering brings each line out as it is finished.
  static std::FILE* const out = []() -> std::FILE* {
    const char* v = std::getenv("ORVANE_COMMAND_TRACE");
    if (!v || !*v || std::string_view(v) == "0") return nullptr;
    if (std::string_view(v) == "1") return stderr;
    std::FILE* f = std::fopen(v, "a");
    if (f) std::setvbuf(f, nullptr, _IOLBF, 0);
    return f ? f : stderr;
  }();
  return out;
}

// A command that runs this long (ms), or answers with a stream, is followed by a trim of the heap.
constexpr long long kLargeWorkMs = 100;

long long epoch_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The reason a value does not decode; becomes the text after "invalid args `<key>` ...: ".
struct Mismatch : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A string as the JSON reader quotes it in its messages: in double quotes, with \", \\, \n, \r,
// \t, \0 and \u{..} for the other control characters.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  // Read as unsigned so that the bytes of UTF-8 sequences, 0x80 and up, are not taken for control
  // characters and pass through unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xf];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The shortest text that reads back as `d`, always with a decimal point or an exponent: 300.0,
// 0.5, 1e300, 1e-7.
std::string float_text(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  char buf[64];
  // Without a precision to_chars writes the shortest text that reads back as the same double.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string text(buf, ec == std::errc() ? end : buf);
  auto e = text.find('e');
  if (e == std::string::npos) {
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  // to_chars pads and signs the exponent, which is undone here: "1e-07" becomes "1e-7" and
  // "1e+300" becomes "1e300".
  std::string exponent = text.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  // The min keeps the last digit should the exponent consist of zeros.
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return text.substr(0, e) + (negative ? "e-" : "e") + exponent;
}

// How the JSON reader names a value it did not expect.
std::string unexpected(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + float_text(v.get<double>()) + "`";
    case json::value_t::string:
      return "string " + quoted(v.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
    case json::value_t::discarded:
      break;
  }
  return "value";
}

[[noreturn]] void invalid_type(const json& v, const ArgType& type) {
  throw Mismatch("invalid type: " + unexpected(v) + ", expected " + type.expected());
}

// An integer argument: a JSON integer within the range of the type's width.
json decode_integer(const ArgType& type, const json& v) {
  using K = ArgType::Kind;
  // Holds for signed and unsigned integers alike; a number written 3.0 is a float and is refused.
  if (!v.is_number_integer()) invalid_type(v, type);
  std::int64_t min = 0;
  // Unsigned, so that it can hold the top of U64; the lower bound stays 0 for the unsigned types.
  std::uint64_t max = 0;
  switch (type.kind) {
    case K::U16:
      max = std::numeric_limits<std::uint16_t>::max();
      break;
    case K::U32:
      max = std::numeric_limits<std::uint32_t>::max();
      break;
    case K::U64:
      max = std::numeric_limits<std::uint64_t>::max();
      break;
    case K::I32:
      min = std::numeric_limits<std::int32_t>::min();
      max = std::numeric_limits<std::int32_t>::max();
      break;
    default:  // I64
      min = std::numeric_limits<std::int64_t>::min();
      max = std::numeric_limits<std::int64_t>::max();
  }
  // Split by sign so that no comparison mixes signed and unsigned: -1 for a u16 fails against min
  // 0, and 70000 fails against 65535 with "invalid value: integer `70000`, expected u16".
  bool in_range = v.is_number_unsigned()      ? v.get<std::uint64_t>() <= max
                  : v.get<std::int64_t>() < 0 ? v.get<std::int64_t>() >= min
                                              : static_cast<std::uint64_t>(v.get<std::int64_t>()) <= max;
  if (!in_range) throw Mismatch("invalid value: " + unexpected(v) + ", expected " + type.expected());
  return v;
}

}  // namespace

// Checks a value against its declared type and returns the form handlers get. Arrays and maps are
// rebuilt element by element, so conversions inside them take effect too, and the first element
// that does not fit ends the whole decoding by an exception.
json decode_value(const ArgType& type, const json& v, const RecordDecoders& records) {
  using K = ArgType::Kind;
  switch (type.kind) {
    case K::String:
      if (!v.is_string()) invalid_type(v, type);
      return v;
    case K::Boolean:
      if (!v.is_boolean()) invalid_type(v, type);
      return v;
    case K::U16:
    case K::U32:
    case K::U64:
    case K::I32:
    case K::I64:
      return decode_integer(type, v);
    case K::F32:
      if (!v.is_number()) invalid_type(v, type);
      // Rounds to float precision and widens again, so the handler sees what a 32-bit float can
      // hold: 0.1 becomes 0.10000000149011612.
      return static_cast<double>(static_cast<float>(v.get<double>()));
    case K::F64:
      if (!v.is_number()) invalid_type(v, type);
      // An integer is accepted and becomes a floating-point value, 3 turning into 3.0.
      return v.get<double>();
    case K::Array: {
      if (!v.is_array()) invalid_type(v, type);
      json out = json::array();
      for (const json& element : v) out.push_back(decode_value(*type.element, element, records));
      return out;
    }
    case K::Map: {
      if (!v.is_object()) invalid_type(v, type);
      json out = json::object();
      for (const auto& [key, element] : v.items()) out[key] = decode_value(*type.element, element, records);
      return out;
    }
    case K::Any:
      return v;
    case K::Record: {
      auto codec = records.find(type.record);
      // The array form counts only for a record whose decoder was registered with ObjectOrArray;
      // without a decoder an array is a type error.
      const bool array = v.is_array() && codec != records.end() && codec->second.form == RecordForm::ObjectOrArray;
      if (!v.is_object() && !array) invalid_type(v, type);
      // A record without a decoder reaches the handler as the plain JSON object, its fields
      // unchecked.
      if (codec == records.end()) return v;
      return codec->second.decode(v);
    }
  }
  return v;
}

namespace {

// Looks through arrays and maps, so a record that appears just as an element of one still counts
// as used.
bool uses_record(const ArgType& type, std::string_view record) {
  if (type.kind == ArgType::Kind::Record) return type.record == record;
  return type.element && uses_record(*type.element, record);
}

}  // namespace

std::string drain(AnswerStream& stream) {
  std::string text;
  while (stream.next(text)) {
  }
  return text;
}

std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view reason) {
  std::string message = "invalid args `";
  message.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return message;
}

// values_ runs parallel to the command's argument list, so the position of the key is the position
// of its value. Asking for a key the table does not list is a mistake in the handler, hence a
// logic_error.
const std::optional<json>& Args::slot(std::string_view key) const {
  for (std::size_t i = 0; i < command_->args.size(); ++i) {
    if (command_->args[i].key == key) return values_[i];
  }
  throw std::logic_error("command " + command_->name + " reads no argument " + std::string(key));
}

// For arguments that must be there: an optional one that was missing or null throws here.
const json& Args::value(std::string_view key) const {
  const auto& v = slot(key);
  if (!v) throw std::logic_error("argument " + std::string(key) + " of command " + command_->name + " is absent");
  return *v;
}

// Parses the call's text and notes repeated keys on the way, because the parsed object keeps a
// single value per key. `repeated` maps a top-level key to the first key repeated at or below it:
// {"a":{"x":1,"x":2}} gives a → x, and {"a":1,"a":2} gives a → a.
CallArgs CallArgs::parse(std::string_view text) {
  CallArgs out;
  // The keys seen in each open container, outermost first (none for an array).
  std::vector<std::optional<std::unordered_set<std::string>>> open;
  std::string top;  // the top-level key being read
  auto value = json::parse(
      text,
      [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
          case json::parse_event_t::object_start:
            open.emplace_back(std::in_place);
            break;
          case json::parse_event_t::array_start:
            open.emplace_back();
            break;
          case json::parse_event_t::object_end:
          case json::parse_event_t::array_end:
            if (!open.empty()) open.pop_back();
            break;
          case json::parse_event_t::key: {
            if (open.empty() || !open.back()) break;
            const auto& key = parsed.get_ref<const std::string&>();
            const bool top_level = open.size() == 1;
            if (top_level) top = key;
            // Inside a nested container the repeat is charged to `top`, which means something only
            // when the outermost container is an object. try_emplace keeps the first repeat found
            // under a key.
            if (!open.back()->insert(key).second && (top_level || open.front())) out.repeated.try_emplace(top, key);
            break;
          }
          default:
            break;
        }
        return true;
      },
      false);
  // The parser was told not to throw, so broken text comes back as discarded. Repeats noted before
  // the break are dropped with it.
  if (value.is_discarded()) {
    out.repeated.clear();
    return out;
  }
  out.value = std::move(value);
  return out;
}

// Decodes in the order of the table, so with several bad arguments the first listed one gives the
// message. Keys the command does not list are ignored.
Args decode_args(const CommandSpec& command, const json& args, const RecordDecoders& records,
                 const std::map<std::string, std::string, std::less<>>& repeated) {
  std::vector<std::optional<json>> values;
  values.reserve(command.args.size());
  for (const ArgSpec& arg : command.args) {
    const json* given = nullptr;
    // Anything but an object counts as having no arguments: a command without required ones still
    // runs.
    if (args.is_object()) {
      if (auto it = args.find(arg.key); it != args.end()) given = &*it;
    }
    // Comes before the test for null, so a repeated key is refused for optional arguments too.
    if (auto it = repeated.find(arg.key); given && it != repeated.end()) {
      throw std::invalid_argument(invalid_args_message(command.name, arg.key, "duplicate field `" + it->second + "`"));
    }
    // A null for a required argument is not treated as missing; it goes on to decode_value, which
    // accepts it for Any and otherwise reports an invalid type.
    if (arg.optional && (!given || given->is_null())) {
      values.emplace_back(std::nullopt);
      continue;
    }
    if (!given) {
      throw std::invalid_argument(
          invalid_args_message(command.name, arg.key, "command " + command.name + " missing required key " + arg.key));
    }

    // Whatever the type check or a record's decoder throws as a std::exception is given the same
    // prefix, naming the argument and the command.
    try {
      values.emplace_back(decode_value(arg.type, *given, records));
    } catch (const std::exception& e) {
      throw std::invalid_argument(invalid_args_message(command.name, arg.key, e.what()));
    }
  }
  return Args(command, std::move(values));
}

// The vectors get one slot per command up front and are not resized later, so a table index stays
// valid for them. hardware_concurrency may return 0, and the max then still gives two workers.
Dispatcher::Dispatcher(StateRegistry& states, EventSink& events, Options options)
    : table_(command_table()),
      states_(states),
      events_(events),
      handlers_(table_.commands().size()),
      streamed_(table_.commands().size()),
      records_(std::make_shared<const RecordDecoders>()),
      workers_(options.workers ? options.workers : std::max(2u, std::thread::hardware_concurrency())),
      blocking_(std::max(1u, options.blocking_threads)),
      lane_of_(table_.commands().size(), nullptr) {}

// Queued tasks hold `this`, so the pools must be drained before the members go.
Dispatcher::~Dispatcher() { shutdown(); }

// A command takes one handler, once; a slot still empty is how dispatch_parsed tells that a
// command has none. Unknown names and second registrations throw.
void Dispatcher::register_command(std::string_view name, Handler handler) {
  const CommandSpec* command = table_.find(name);
  if (!command) throw std::logic_error("no command " + std::string(name) + " in the command table");
  if (!handler) throw std::logic_error("empty handler for command " + std::string(name));
  std::unique_lock lock(mutex_);
  if (handlers_[command->index]) throw std::logic_error("command " + std::string(name) + " already has a handler");
  handlers_[command->index] = std::move(handler);
}

// The plain handler goes in first and brings the checks of the name with it. A call that asks for
// a stream before the second step is answered by the plain handler.
void Dispatcher::register_command(std::string_view name, Handler handler, StreamHandler streamed) {
  if (!streamed) throw std::logic_error("empty streamed handler for command " + std::string(name));
  register_command(name, std::move(handler));
  const CommandSpec* command = table_.find(name);
  std::unique_lock lock(mutex_);
  streamed_[command->index] = std::move(streamed);
}

void Dispatcher::register_record(std::string_view record, RecordDecoder decoder, RecordForm form) {
  bool used = std::any_of(table_.commands().begin(), table_.commands().end(), [&](const CommandSpec& c) {
    return std::any_of(c.args.begin(), c.args.end(), [&](const ArgSpec& a) { return uses_record(a.type, record); });
  });
  // Refuses a name that occurs in no argument type, as its decoder could not be reached.
  if (!used) throw std::logic_error("no command takes a record " + std::string(record));
  if (!decoder) throw std::logic_error("empty decoder for record " + std::string(record));
  std::unique_lock lock(mutex_);
  if (records_->contains(record)) throw std::logic_error("record " + std::string(record) + " already has a decoder");
  // The map is copied and replaced rather than changed, because calls under way read the old one
  // without a lock; their shared_ptr keeps it alive until they end.
  auto next = std::make_shared<RecordDecoders>(*records_);
  next->emplace(std::string(record), RecordCodec{std::move(decoder), form});
  records_ = std::move(next);
}

// Puts a command on a named pool of its own or one shared with others. `threads` counts when the
// lane is first named; later uses join the pool as it is. A sync command is not affected, since
// dispatch_parsed runs it before looking at lanes.
void Dispatcher::use_lane(std::string_view name, std::string_view lane, unsigned threads) {
  const CommandSpec* command = table_.find(name);
  if (!command) throw std::logic_error("no command " + std::string(name) + " in the command table");
  std::unique_lock lock(mutex_);
  auto it = lanes_.find(lane);
  if (it == lanes_.end()) {
    it = lanes_.emplace(std::string(lane), std::make_unique<boost::asio::thread_pool>(std::max(1u, threads))).first;
  }
  lane_of_[command->index] = it->second.get();
}

Answer Dispatcher::run(const CommandSpec& command, const Handler& handler, const StreamHandler* streamed,
                       const RecordDecoders& records, const CallArgs& args, std::string window) const {
  // The time covers the decoding and the handler; for a stream it ends when the stream is made,
  // not when its pieces are read.
  const long long start = epoch_ms();
  Answer answer = run_untraced(command, handler, streamed, records, args, std::move(window));
  const long long end = epoch_ms();
  // a long command has made and freed much (a stream's pieces are freed once handed over)
  if (end - start >= kLargeWorkMs || answer.stream) heap_trim_soon();
  if (std::FILE* trace = command_trace()) {
    // size() of an array or object counts its direct elements; other values, and a stream's
    // answer, are traced as 0 items.
    const std::size_t items = answer.value.is_structured() ? answer.value.size() : 0;
    // a failure's message goes with it (the messages name no secret: they are the page's own)
    const std::string error = !answer.ok && answer.value.is_string() ? " error=" + answer.value.get<std::string>() : "";
    std::fprintf(trace, "[command] %s start=%lld end=%lld ok=%d %s items=%zu%s\n", command.name.c_str(), start, end,
                 answer.ok ? 1 : 0, answer.stream ? "stream" : "value", items, error.c_str());
  }
  return answer;
}

// No exception of the decoding or the handler leaves this method: each becomes an error answer,
// with its own text or, for a type that is no std::exception, a general one naming the command.
Answer Dispatcher::run_untraced(const CommandSpec& command, const Handler& handler, const StreamHandler* streamed,
                                const RecordDecoders& records, const CallArgs& args, std::string window) const {
  try {
    const Args decoded = decode_args(command, args.value, records, args.repeated);
    const CallContext context{std::move(window), states_, events_};
    if (streamed) return Answer::streamed((*streamed)(decoded, context));
    return Answer::result(handler(decoded, context));
  } catch (const std::exception& e) {
    return Answer::error(e.what());
  } catch (...) {
    return Answer::error("command " + command.name + " failed");
  }
}

// The arguments are parsed already, so repeated keys can no longer be seen and the list of them is
// empty.
bool Dispatcher::dispatch(std::string_view name, json args, std::string window, Reply reply, AnswerForm form) {
  return dispatch_parsed(name, CallArgs{std::move(args), {}}, std::move(window), std::move(reply), form);
}

// Returns false when the command is unknown or has no handler, otherwise true, also while shutting
// down; in each case the reply gets an answer. The handler and decoders are copied under the
// shared lock so that the call can run without it.
bool Dispatcher::dispatch_parsed(std::string_view name, CallArgs args, std::string window, Reply reply, AnswerForm form) {
  const CommandSpec* command = table_.find(name);
  std::shared_lock lock(mutex_);
  Handler handler = command ? handlers_[command->index] : Handler();
  StreamHandler streamed;
  // Stays empty when the command has no streamed handler, and the call then gets a plain value
  // even though a stream was asked for.
  if (handler && form == AnswerForm::Stream) streamed = streamed_[command->index];
  if (!handler) {
    // Released before the reply, which is the caller's code: if it came back to register
    // something, it would wait for this very lock.
    lock.unlock();
    reply(Answer::error(not_found_message(name)));
    return false;
  }
  if (!accepting_) {
    lock.unlock();
    reply(Answer::error(std::string(kShuttingDown)));
    return true;
  }
  std::shared_ptr<const RecordDecoders> records = records_;
  if (command->mode == CommandMode::Sync) {
    // A sync command runs here on the calling thread. With the lock released, a slow one does not
    // hold up registrations, and shutdown() does not wait for it.
    lock.unlock();
    reply(run(*command, handler, streamed ? &streamed : nullptr, *records, args, std::move(window)));
    return true;
  }
  // Posted while the lock is held, so shutdown() cannot join the pools between the check above
  // and the post: every accepted call is run and answered.
  auto task = [this, command, handler = std::move(handler), streamed = std::move(streamed),
               records = std::move(records), args = std::move(args), window = std::move(window),
               reply = std::move(reply)]() mutable {
    Answer answer = run(*command, handler, streamed ? &streamed : nullptr, *records, args, std::move(window));
    try {
      reply(std::move(answer));
    } catch (...) {
      // The pool thread must survive a failing reply channel.
    }
  };
  boost::asio::thread_pool* lane = lane_of_[command->index];
  // A lane takes precedence over the mode. post does not run the task before it returns, so the
  // handler does not execute under the lock held here.
  boost::asio::post(lane ? *lane : command->mode == CommandMode::Async ? workers_ : blocking_, std::move(task));
  return true;
}

// Taking the lock exclusively waits for calls that are just posting; once accepting_ is false no
// further task is added, and the joins below run out what was queued. Calling it again is
// harmless.
void Dispatcher::shutdown() {
  {
    std::unique_lock lock(mutex_);
    accepting_ = false;
  }
  // Separate from mutex_, so that two callers do not join the same pool at once while tasks can
  // still take mutex_.
  std::lock_guard join(join_mutex_);
  workers_.join();
  blocking_.join();
  // The pools are listed under the lock but joined without it, as a running task that calls the
  // dispatcher needs mutex_ to finish. The pointers stay valid because lanes are not removed.
  std::vector<boost::asio::thread_pool*> lanes;
  {
    std::shared_lock lock(mutex_);
    for (auto& [name, lane] : lanes_) lanes.push_back(lane.get());
  }
  for (auto* lane : lanes) lane->join();
}

}  // namespace orvane
