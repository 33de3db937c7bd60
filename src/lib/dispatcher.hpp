// The command dispatcher: matches a call's name against the command table, decodes the call's
// arguments in table order and runs the command's handler in the place its mode names: inside
// `dispatch` (sync), on the worker pool (async) or on the pool for blocking work (blocking).
// No GTK here: the shell hands calls in and marshals answers back to its main loop.
#pragma once

#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_table.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"

namespace orvane {

// A long result given as its JSON text in pieces, so that neither the whole value nor its whole
// text need be held at once: the pieces, joined, are exactly the compact text of the value the
// command answers otherwise.
class AnswerStream {
 public:
  virtual ~AnswerStream() = default;
  // Appends the next piece of the text to `out` and returns true; returns false, appending
  // nothing, once the whole text has been given. Called by one thread at a time, any thread;
  // throws only on memory exhaustion.
  virtual bool next(std::string& out) = 0;
};

// The whole text of a stream (for a caller that needs it in one piece).
std::string drain(AnswerStream& stream);

// The answer to one call: the handler's result (null for none), or a plain error message string.
// A streamed result leaves `value` null and is read from `stream`.
struct Answer {
  bool ok = true;
  nlohmann::json value;
  std::shared_ptr<AnswerStream> stream;

  static Answer result(nlohmann::json value) { return {true, std::move(value), nullptr}; }
  static Answer error(std::string message) { return {false, std::move(message), nullptr}; }
  static Answer streamed(std::shared_ptr<AnswerStream> stream) { return {true, nullptr, std::move(stream)}; }
};

// How a caller takes results: as values, or as streams from the commands that have a streamed
// form (and as values from the others).
enum class AnswerForm { Value, Stream };

// The decoded arguments of one call, one per key of the command's table entry. An optional key
// that was missing or null is absent. Integers are range-checked, numbers are stored as floating
// point values, records as the owning subsystem's decoder returned them.
class Args {
 public:
  Args(const CommandSpec& command, std::vector<std::optional<nlohmann::json>> values)
      : command_(&command), values_(std::move(values)) {}

  const CommandSpec& command() const { return *command_; }

  // Whether the key holds a value (always true for a required key).
  bool has(std::string_view key) const { return slot(key).has_value(); }

  // The decoded value; throws std::logic_error for an absent optional key.
  const nlohmann::json& value(std::string_view key) const;

  template <class T>
  T get(std::string_view key) const {
    return value(key).template get<T>();
  }

  template <class T>
  std::optional<T> optional(std::string_view key) const {
    const auto& v = slot(key);
    if (!v) return std::nullopt;
    return v->template get<T>();
  }

 private:
  // Asking for a key the command does not read is a programming error (std::logic_error).
  const std::optional<nlohmann::json>& slot(std::string_view key) const;

  const CommandSpec* command_;
  std::vector<std::optional<nlohmann::json>> values_;
};

// What a handler receives besides its arguments.
struct CallContext {
  std::string window;  // label of the calling window
  StateRegistry& states;
  EventSink& events;
};

// Runs one command. Returns the result (null for none); an exception reports the error, its
// what() being the message the caller sees.
using Handler = std::function<nlohmann::json(const Args&, const CallContext&)>;

// Runs one command to a streamed result; as Handler otherwise. The stream is read after the
// handler has returned, on the caller's thread.
using StreamHandler = std::function<std::unique_ptr<AnswerStream>(const Args&, const CallContext&)>;

// Receives the one answer of a call: inside `dispatch` for sync commands and for calls that are
// not handled or come after shutdown(), on the pool thread that ran the command otherwise.
using Reply = std::function<void(Answer)>;

// Decodes a record argument (a JSON object, or a JSON array for a record that takes the array
// form) into its normalised JSON form; throws to refuse it, its what() being the reason
// ("missing field `title`").
using RecordDecoder = std::function<nlohmann::json(const nlohmann::json&)>;

// The JSON forms a record argument may take: an object only, or also an array of its values in
// declaration order.
enum class RecordForm { Object, ObjectOrArray };

struct RecordCodec {
  RecordDecoder decode;
  RecordForm form = RecordForm::Object;
};

// "invalid args `<key>` for command `<name>`: <reason>"
std::string invalid_args_message(std::string_view command, std::string_view key, std::string_view reason);

using RecordDecoders = std::map<std::string, RecordCodec, std::less<>>;

// The arguments of one call as a window sent them: the parsed JSON object and, for every
// top-level key under which some object repeats a key (the top-level key itself included), the
// first key repeated there. JSON readers keep the last of repeated keys silently; a call that
// repeats one is refused instead ("duplicate field `id`").
struct CallArgs {
  nlohmann::json value = nlohmann::json::object();
  std::map<std::string, std::string, std::less<>> repeated;

  // Parses the JSON text of a call's arguments; text that is not JSON reads as an empty object.
  static CallArgs parse(std::string_view text);
};

// Decodes one value as an argument of `type` is decoded; throws std::runtime_error whose what()
// is the reason ("invalid type: integer `5`, expected a string").
nlohmann::json decode_value(const ArgType& type, const nlohmann::json& value, const RecordDecoders& records = {});

// Decodes `args` for `command`, key by key in table order; throws std::invalid_argument with the
// message of the first key that fails (later keys are not looked at). A record argument is
// checked by the decoder `records` holds for its name, if any. A payload that is not an object
// reads as an empty object. A key listed in `repeated` fails with "duplicate field `<key>`".
Args decode_args(const CommandSpec& command, const nlohmann::json& args, const RecordDecoders& records = {},
                 const std::map<std::string, std::string, std::less<>>& repeated = {});

class Dispatcher {
 public:
  struct Options {
    unsigned workers = 0;            // threads for async commands; 0: one per core, at least 2
    unsigned blocking_threads = 16;  // threads for blocking commands
  };

  // The message answered for a name that is not a command (or a command with no handler).
  static std::string not_found_message(std::string_view name) { return "Command " + std::string(name) + " not found"; }
  // The message answered for a call made after shutdown().
  static constexpr std::string_view kShuttingDown = "the application is shutting down";

  // `states` and `events` must outlive the dispatcher; handlers receive them with every call.
  Dispatcher(StateRegistry& states, EventSink& events, Options options);
  Dispatcher(StateRegistry& states, EventSink& events) : Dispatcher(states, events, Options{}) {}
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;
  ~Dispatcher();  // shutdown()

  const CommandTable& table() const { return table_; }

  // Installs the handler of a command of the table. A name outside the table, or a second
  // handler for a command, is a programming error (std::logic_error).
  void register_command(std::string_view name, Handler handler);
  // As above, with the streamed form that callers asking for streams get. Both forms must
  // answer the same: the stream's text is the compact text of the value.
  void register_command(std::string_view name, Handler handler, StreamHandler streamed);

  // Installs the decoder of a record type that some command takes. A name no command uses, or a
  // second decoder, is a programming error (std::logic_error).
  void register_record(std::string_view record, RecordDecoder decoder, RecordForm form = RecordForm::Object);

  // Runs `command` (async or blocking) on the lane `lane`: an executor of its own, made with
  // `threads` threads by the first command put on it. Commands that wait for one another (on a
  // feature's lock) then hold none of the threads that the other commands run on. A command not
  // in the table is a programming error (std::logic_error).
  void use_lane(std::string_view command, std::string_view lane, unsigned threads = 1);

  // Takes one call from window `window`. Returns whether the call was handled: the name is a
  // command of the table with a handler. Every call is answered exactly once through `reply`; a
  // call that is not handled is answered "Command <name> not found" before this returns. With
  // `form` Stream, a command that has a streamed form answers with a stream.
  bool dispatch(std::string_view name, nlohmann::json args, std::string window, Reply reply,
                AnswerForm form = AnswerForm::Value);
  // As above, with the arguments as parsed from a window's text (repeated keys refused).
  bool dispatch_parsed(std::string_view name, CallArgs args, std::string window, Reply reply,
                       AnswerForm form = AnswerForm::Value);

  // Refuses further calls, lets the running and queued ones finish, and joins the pools and
  // lanes. Must not be called from a pool thread. Idempotent.
  void shutdown();

 private:
  // Decodes and runs one call; never throws.
  Answer run(const CommandSpec& command, const Handler& handler, const StreamHandler* streamed,
             const RecordDecoders& records, const CallArgs& args, std::string window) const;
  Answer run_untraced(const CommandSpec& command, const Handler& handler, const StreamHandler* streamed,
                      const RecordDecoders& records, const CallArgs& args, std::string window) const;

  const CommandTable& table_;
  StateRegistry& states_;
  EventSink& events_;
  mutable std::shared_mutex mutex_;                // guards the handlers, records, lanes and accepting_
  std::vector<Handler> handlers_;                  // by command index; empty: no handler
  std::vector<StreamHandler> streamed_;            // by command index; empty: no streamed form
  std::shared_ptr<const RecordDecoders> records_;  // replaced, never changed, on registration
  bool accepting_ = true;
  std::mutex join_mutex_;
  boost::asio::thread_pool workers_;
  boost::asio::thread_pool blocking_;
  std::map<std::string, std::unique_ptr<boost::asio::thread_pool>, std::less<>> lanes_;
  std::vector<boost::asio::thread_pool*> lane_of_;  // by command index; null: the mode's pool
};

}  // namespace orvane
