/*
 * Exercises the command table, the dispatcher and the window event router through their public
 * calls. Most dispatcher tests register small handlers on a fixture whose pools have two threads
 * each, start calls whose reply fills a promise, and compare the answer with the exact value or
 * message expected. Tests about waiting and overlap hold handlers on a gate, poll until those
 * handlers really run, and only then check what other calls do. The router tests register windows
 * that write down what they receive, then compare that record after each emit. Handlers and window
 * callbacks may run on other threads, so what they share with a test is atomic, locked, or read
 * only after the answer has come.
 */
#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/command_table.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/records.hpp"
#include "lib/states/feature_states.hpp"
#include "lib/ui_lang.hpp"

using namespace orvane;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Upper bound of the timed waits below: a lost answer then fails its test instead of hanging the
// run. It is far above what a call needs, so a slow machine does not trip it.
constexpr auto kPatience = 10s;

// Answers with the decoded arguments: every present key with its decoded value.
json echo(const Args& args, const CallContext&) {
  // Starts as an object, so a call with no present key answers `{}` and not null.
  json out = json::object();
  for (const auto& arg : args.command().args) {
    // `value` throws for an absent optional key, so `has` has to come first. A key that was
    // missing or null therefore does not show up in the echo at all.
    if (args.has(arg.key)) out[arg.key] = args.value(arg.key);
  }
  return out;
}

// A one-shot gate that handlers wait on; opening it twice is harmless.
class Gate {
 public:
  // Sets the flag under the mutex, so a waiter cannot check it, miss the notification and then go
  // to sleep. All waiters are woken, since two handlers may wait on one gate.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  // Returns the flag as it stands when waiting ends: true once opened, false when `kPatience` ran
  // out. Handlers pass this on as their result, so a test that expects `true` also learns that no
  // handler merely timed out.
  bool wait() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, kPatience, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  // Never reset, so a `wait` that comes after `open` returns true at once.
  bool open_ = false;
};

// Gives each test a fresh dispatcher with filled states and an event router without windows.
// `start` sends a call and returns at once, `await` collects its answer, and `call` does both. The
// dispatcher outlives the test body, so handlers that capture locals of a test by reference must
// have finished before that body returns.
class DispatcherTest : public ::testing::Test {
 protected:
  // The dispatcher already holds a reference to `states` at this point; filling the registry here
  // is early enough because no call has been made yet.
  DispatcherTest() { manage_feature_states(states); }

  // The outcome of one `dispatch`: its return value and the answer to come. The future is a shared
  // one, so a test can poll it, read it, and hand the call to `await` afterwards.
  struct Call {
    bool handled;
    std::shared_future<Answer> answer;
  };

  Call start(std::string_view name, json args, std::string window = "main") {
    // Held by shared pointer for two reasons: `Reply` is a std::function and needs a copyable
    // callable, which a lambda owning a promise is not, and a pool thread may run the reply after
    // `start` has returned.
    auto promise = std::make_shared<std::promise<Answer>>();
    Call call{false, promise->get_future().share()};
    call.handled = dispatcher.dispatch(name, std::move(args), std::move(window),
                                       [promise](Answer a) { promise->set_value(std::move(a)); });
    return call;
  }

  static Answer await(const Call& call) {
    if (call.answer.wait_for(kPatience) != std::future_status::ready) {
      // ADD_FAILURE and not an ASSERT, which may only be used in functions returning void. The
      // made-up error answer lets the caller carry on to its own checks.
      ADD_FAILURE() << "no answer";
      return Answer::error("no answer");
    }
    return call.answer.get();
  }

  // Returns only once the answer is in, so calls made one after another through this never
  // overlap; tests of concurrency use `start`.
  Answer call(std::string_view name, json args, std::string window = "main") {
    return await(start(name, std::move(args), std::move(window)));
  }

  // The order of these three members matters: members are destroyed in reverse, so the dispatcher
  // finishes its calls and joins its threads while the states and events its handlers use still
  // exist.
  StateRegistry states;
  WindowEventRouter events;
  // Small pools: two blocked calls fill either one, so work run on the wrong pool shows.
  Dispatcher dispatcher{states, events, {.workers = 2, .blocking_threads = 2}};
};

// ---- the table -------------------------------------------------------------------------------

TEST(CommandTable, HoldsEveryCommandWithItsModeAndSubsystem) {
  const auto& commands = command_table().commands();
  // Both splits add up to the 192 commands: 15 + 99 + 78 by mode, and 4 + 34 + 37 + 19 + 34 + 10 +
  // 31 + 11 + 12 by subsystem. Adding a command to the table means raising the total and one
  // number in each split; moving one changes two numbers of a split.
  EXPECT_EQ(commands.size(), 192u);
  std::map<CommandMode, int> modes;
  std::map<int, int> subsystems;
  for (const auto& c : commands) {
    ++modes[c.mode];
    ++subsystems[c.subsystem];
  }
  EXPECT_EQ(modes, (std::map<CommandMode, int>{
                       {CommandMode::Sync, 15}, {CommandMode::Async, 99}, {CommandMode::Blocking, 78}}));
  EXPECT_EQ(subsystems,
            (std::map<int, int>{{1, 4}, {2, 34}, {3, 37}, {4, 19}, {5, 34}, {6, 10}, {7, 31}, {8, 11}, {9, 12}}));

  const CommandSpec* create = command_table().find("terminal_create");
  // An ASSERT, because the lines after it dereference the pointer.
  ASSERT_NE(create, nullptr);
  // Key order is part of the check, since arguments are decoded in that order and the first
  // failing key is the one reported. A `?` marks an optional key.
  std::vector<std::string> keys;
  for (const auto& a : create->args) keys.push_back(a.key + (a.optional ? "?" : ""));
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "shell?", "args?", "cwd?", "env?", "cols", "rows", "sshPassword?",
                                            "sshKeychainId?", "loginEnv?"}));
  // Indexes follow the key list above: 2 is `args`, an array of strings, and 4 is `env`, a map.
  EXPECT_EQ(create->args[2].type.kind, ArgType::Kind::Array);
  EXPECT_EQ(create->args[2].type.element->kind, ArgType::Kind::String);
  EXPECT_EQ(create->args[4].type.kind, ArgType::Kind::Map);
  const auto& ingest = command_table().find("graphdb_ingest_ontology")->args;
  // For an array of records the record name sits on the element type; for a single record it sits
  // on the type itself.
  EXPECT_EQ(ingest[1].type.element->record, "OntologyEntityDto");
  EXPECT_EQ(ingest[3].type.record, "OntologySourceDto");
}

// Each text breaks one thing: a name listed twice, the mode `later`, the type `u8`, a map type
// written as `{"map":"string"}`, a missing `subsystem`, and JSON that is cut off. All must surface
// as std::invalid_argument, the last one too, although the JSON library's own parse error is not
// of that type.
TEST(CommandTable, RefusesAMalformedTable) {
  for (
      const char* text : {
          R"({"commands":[{"name":"a","mode":"sync","subsystem":1,"args":[]},{"name":"a","mode":"sync","subsystem":1,"args":[]}]})",
          R"({"commands":[{"name":"a","mode":"later","subsystem":1,"args":[]}]})",
          R"({"commands":[{"name":"a","mode":"sync","subsystem":1,"args":[{"key":"k","type":"u8","optional":false}]}]})",
          R"({"commands":[{"name":"a","mode":"sync","subsystem":1,"args":[{"key":"k","type":{"map":"string"},"optional":false}]}]})",
          R"({"commands":[{"name":"a","mode":"sync","args":[]}]})",
          R"({"commands":)",
      }) {
    EXPECT_THROW(CommandTable::parse(text), std::invalid_argument) << text;
  }
}

// ---- names -------------------------------------------------------------------------------------

TEST_F(DispatcherTest, OnlyTheExactNameOfARegisteredCommandIsHandled) {
  // The only handler installed, so the loop covers near misses of this name (case, one letter
  // short, one too many, a leading space), the empty name, and a table command that has no
  // handler.
  dispatcher.register_command("note_read", echo);
  for (const char* name : {"note_reaD", "Note_read", "note_rea", "note_readx", " note_read", "", "plugin:event|listen",
                           "git_push" /* in the table, no handler here */}) {
    auto started = start(name, json::object());
    EXPECT_FALSE(started.handled) << name;
    // A wait of zero only polls: it is ready just when the reply already ran inside `dispatch`.
    // The ASSERT keeps the `get` below from blocking.
    ASSERT_EQ(started.answer.wait_for(0s), std::future_status::ready) << "answered before dispatch returned: " << name;
    auto answer = started.answer.get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Command " + std::string(name) + " not found");
  }
  // The counterpart to the loop: the exact name is handled and succeeds with both of its keys
  // given.
  EXPECT_TRUE(call("note_read", {{"root", "/w"}, {"relPath", "a.md"}}).ok);
}

TEST_F(DispatcherTest, StreamedFormsGoToTheCallersThatTakeStreams) {
  // A stream giving its text in three pieces.
  struct Pieces final : AnswerStream {
    // Joined, the pieces read `[1,2]`, the compact text of the value the plain handler returns.
    // The cuts fall inside the array, so a single piece need not be JSON by itself.
    std::vector<std::string> left{"[1,", "2", "]"};
    bool next(std::string& out) override {
      // The end is reported without touching `out`, so a reader can append all pieces to one
      // string and stop on false.
      if (left.empty()) return false;
      out += left.front();
      left.erase(left.begin());
      return true;
    }
  };
  dispatcher.register_command(
      "workspace_list_notes",
      [](const Args&, const CallContext&) -> json {
        return json::array({1, 2});
      },
      [](const Args&, const CallContext&) -> std::unique_ptr<AnswerStream> { return std::make_unique<Pieces>(); });
  dispatcher.register_command("workspace_list_files", echo);
  // An empty function in the dispatcher's list stands for "no streamed form", so passing one
  // explicitly is refused. The name used here has to be one of the table, as an unknown name
  // throws the same type and would hide what is tested.
  EXPECT_THROW(dispatcher.register_command("workspace_scan", echo, StreamHandler()), std::logic_error);

  // Sends the same arguments under either answer form, so only the command and the form differ
  // between cases.
  auto call_as = [&](std::string_view name, AnswerForm form) {
    std::promise<Answer> promise;
    auto future = promise.get_future();
    dispatcher.dispatch(
        name, json{{"root", "/w"}}, "main", [&](Answer a) { promise.set_value(std::move(a)); }, form);
    return future.get();
  };
  const struct {
    const char* command;
    AnswerForm form;
    bool streamed;
  } cases[] = {
      {"workspace_list_notes", AnswerForm::Value, false},
      {"workspace_list_notes", AnswerForm::Stream, true},
      {"workspace_list_files", AnswerForm::Stream, false},  // no streamed form: its value
  };
  for (const auto& c : cases) {
    Answer a = call_as(c.command, c.form);
    ASSERT_TRUE(a.ok) << c.command;
    // `Stream` is a request and not a demand: the second case gets a stream, while the third asks
    // for one and still gets a value because its command registered only the plain form.
    EXPECT_EQ(a.stream != nullptr, c.streamed) << c.command;
    if (a.stream) {
      EXPECT_TRUE(a.value.is_null());
      // Ties the two forms together: the drained text must equal `[1,2]`, the dump of the value
      // that the other form answers.
      EXPECT_EQ(drain(*a.stream), json::array({1, 2}).dump());
    }
  }
  EXPECT_EQ(call_as("workspace_list_notes", AnswerForm::Value).value, json::array({1, 2}));
  // A call whose arguments are refused answers its error, never a stream.
  std::promise<Answer> promise;
  dispatcher.dispatch(
      "workspace_list_notes", json::object(), "main", [&](Answer a) { promise.set_value(std::move(a)); },
      AnswerForm::Stream);
  Answer missing = promise.get_future().get();
  EXPECT_FALSE(missing.ok);
  // The empty object fails in decoding, so neither handler runs and no stream can have been made.
  EXPECT_FALSE(missing.stream);
}

TEST_F(DispatcherTest, RegistrationIsCheckedAgainstTheTable) {
  EXPECT_THROW(dispatcher.register_command("no_such_command", echo), std::logic_error);
  // Names are matched with their case at registration too, so a misspelt name fails at start-up
  // and does not linger as a command that answers "not found".
  EXPECT_THROW(dispatcher.register_command("Note_read", echo), std::logic_error);
  dispatcher.register_command("note_read", echo);
  // A second handler throws and does not replace the first. Tests that share a command between
  // rows therefore have to register it once only.
  EXPECT_THROW(dispatcher.register_command("note_read", echo), std::logic_error);
  EXPECT_THROW(dispatcher.register_record("NoSuchDto", [](const json& j) { return j; }), std::logic_error);
}

// ---- argument decoding ------------------------------------------------------------------------

struct DecodeCase {
  // Arguments and expected answers are JSON text parsed before use, so spacing and key order
  // within a row make no difference. Error messages are compared letter by letter.
  const char* command;
  const char* args;
  const char* answer;  // the echoed arguments (JSON) when ok, else the error message
  bool ok;
};

// Rows probe the edges of each type. For u16, 65535 passes and 70000 fails; 4294967296 is one past
// the largest u32, 9223372036854775808 one past the largest i64, and 18446744073709551615 is the
// largest u64 and passes. A wrong kind reads "invalid type", a right kind out of range "invalid
// value"; `80.0` is the wrong kind although it is a whole number. Null counts as absent for an
// optional key, but fails a required string, while `status` of `island_update` accepts null and
// still has to be present.
const DecodeCase kDecodeCases[] = {
    // Optional keys: missing and null are both absent; extra keys are ignored.
    {"agent_run", R"({"runId":"r1","provider":"claude","root":"/w","prompt":"hi"})",
     R"({"runId":"r1","provider":"claude","root":"/w","prompt":"hi"})", true},
    {"agent_run",
     R"({"runId":"r1","provider":"claude","root":"/w","prompt":"hi","model":null,"readOnly":true,"extra":[1]})",
     R"({"runId":"r1","provider":"claude","root":"/w","prompt":"hi","readOnly":true})", true},
    {"agent_run", R"({"runId":"r1","provider":"claude","root":"/w"})",
     "invalid args `prompt` for command `agent_run`: command agent_run missing required key prompt", false},
    {"agent_run", R"({"runId":"r1","provider":"claude","root":"/w","prompt":"hi","readOnly":"yes"})",
     "invalid args `readOnly` for command `agent_run`: invalid type: string \"yes\", expected a boolean", false},
    // The first failing key in table order is the one reported.
    {"note_read", R"({})", "invalid args `root` for command `note_read`: command note_read missing required key root",
     false},
    {"note_read", R"({"root":"/w"})",
     "invalid args `relPath` for command `note_read`: command note_read missing required key relPath", false},
    {"note_read", R"({"root":"/w","relPath":null})",
     "invalid args `relPath` for command `note_read`: invalid type: null, expected a string", false},
    {"note_read", R"({"root":7,"relPath":false})",
     "invalid args `root` for command `note_read`: invalid type: integer `7`, expected a string", false},
    {"note_read", R"([])", "invalid args `root` for command `note_read`: command note_read missing required key root",
     false},
    {"graphdb_list_objects", R"({"limit":-1})",
     "invalid args `objectType` for command `graphdb_list_objects`: command graphdb_list_objects missing required key "
     "objectType",
     false},
    // Integers within their width.
    {"terminal_create", R"({"id":"t","cols":70000,"rows":24})",
     "invalid args `cols` for command `terminal_create`: invalid value: integer `70000`, expected u16", false},
    {"terminal_create", R"({"id":"t","cols":65535,"rows":0})", R"({"id":"t","cols":65535,"rows":0})", true},
    {"terminal_create", R"({"id":"t","cols":80.0,"rows":24})",
     "invalid args `cols` for command `terminal_create`: invalid type: floating point `80.0`, expected u16", false},
    {"terminal_create", R"({"id":"t","cols":"80","rows":24})",
     "invalid args `cols` for command `terminal_create`: invalid type: string \"80\", expected u16", false},
    {"git_pr_detail", R"({"root":"/w","number":-1})", R"({"root":"/w","number":-1})", true},
    {"git_pr_detail", R"({"root":"/w","number":9223372036854775808})",
     "invalid args `number` for command `git_pr_detail`: invalid value: integer `9223372036854775808`, expected i64",
     false},
    {"graphdb_list_objects", R"({"objectType":"Person","limit":-1})",
     "invalid args `limit` for command `graphdb_list_objects`: invalid value: integer `-1`, expected u32", false},
    {"graphdb_list_objects", R"({"objectType":"Person","limit":4294967296})",
     "invalid args `limit` for command `graphdb_list_objects`: invalid value: integer `4294967296`, expected u32",
     false},
    {"terminal_prune", R"({"beforeMs":18446744073709551615})", R"({"beforeMs":18446744073709551615})", true},
    {"terminal_prune", R"({"beforeMs":-5})",
     "invalid args `beforeMs` for command `terminal_prune`: invalid value: integer `-5`, expected u64", false},
    // Numbers: an integer is accepted; f32 keeps single precision.
    {"island_set_size", R"({"width":300,"height":48.5})", R"({"width":300.0,"height":48.5})", true},
    {"island_set_size", R"({"width":true,"height":1})",
     "invalid args `width` for command `island_set_size`: invalid type: boolean `true`, expected f64", false},
    {"graphdb_semantic_search", R"({"query":"q","limit":5,"minScore":0.1})", nullptr, true},  // checked below
    // Arrays, objects of strings, records, any value.
    {"terminal_create", R"({"id":"t","args":["-l"],"env":{"A":"1"},"cols":80,"rows":24,"loginEnv":null})",
     R"({"id":"t","args":["-l"],"env":{"A":"1"},"cols":80,"rows":24})", true},
    {"terminal_create", R"({"id":"t","args":"-l","cols":80,"rows":24})",
     "invalid args `args` for command `terminal_create`: invalid type: string \"-l\", expected a sequence", false},
    {"git_stage", R"({"root":"/w","paths":["a",2]})",
     "invalid args `paths` for command `git_stage`: invalid type: integer `2`, expected a string", false},
    {"http_post_json", R"({"url":"u","headers":{"A":1},"body":""})",
     "invalid args `headers` for command `http_post_json`: invalid type: integer `1`, expected a string", false},
    {"http_post_json", R"({"url":"u","headers":[],"body":""})",
     "invalid args `headers` for command `http_post_json`: invalid type: sequence, expected a map", false},
    {"graphdb_upsert_object_type", R"({"root":"/w","objectType":"Person"})",
     "invalid args `objectType` for command `graphdb_upsert_object_type`: invalid type: string \"Person\", expected "
     "struct ObjectTypeDto",
     false},
    {"graphdb_ingest_schema", R"({"root":"/w","objectTypes":[{"apiName":"P"},[]],"reset":false})",
     "invalid args `objectTypes` for command `graphdb_ingest_schema`: invalid type: sequence, expected struct "
     "ObjectTypeDto",
     false},
    {"island_update", R"({"status":null})", R"({"status":null})", true},
    {"island_update", R"({"status":{"kind":"agent","items":[1,"x",null]}})",
     R"({"status":{"kind":"agent","items":[1,"x",null]}})", true},
    {"island_update", R"({})",
     "invalid args `status` for command `island_update`: command island_update missing required key status", false},
    // How mismatched strings are quoted.
    {"set_autostart", R"({"enabled":"a\"b\\c\n\u0001"})",
     R"(invalid args `enabled` for command `set_autostart`: invalid type: string "a\"b\\c\n\u{1}", expected a boolean)",
     false},
    {"set_autostart", R"({"enabled":1e300})",
     "invalid args `enabled` for command `set_autostart`: invalid type: floating point `1e300`, expected a boolean",
     false},
    {"set_autostart", R"({"enabled":{}})",
     "invalid args `enabled` for command `set_autostart`: invalid type: map, expected a boolean", false},
};

TEST_F(DispatcherTest, DecodesArgumentsInTableOrderInEveryMode) {
  std::set<std::string> registered;
  for (const auto& c : kDecodeCases) {
    // Several rows use the same command and a second registration throws, so only the first
    // insertion of a name registers it.
    if (registered.insert(c.command).second) dispatcher.register_command(c.command, echo);
  }
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    auto answer = call(c.command, json::parse(c.args));
    EXPECT_EQ(answer.ok, c.ok) << answer.value.dump();
    // A row without an expected answer is checked for `ok` alone; its value is looked at after the
    // loop.
    if (!c.answer) continue;
    if (c.ok) {
      // The JSON library holds integer 300 equal to 300.0, so this comparison cannot tell whether
      // a number was stored as floating point. That is why `island_set_size` is called again
      // below.
      EXPECT_EQ(answer.value, json::parse(c.answer));
    } else {
      EXPECT_EQ(answer.value, c.answer);
    }
  }
  // Numbers arrive as floating point values, f32 ones at single precision.
  auto size = call("island_set_size", {{"width", 300}, {"height", 20}});
  EXPECT_TRUE(size.value["width"].is_number_float());
  auto search = call("graphdb_semantic_search", {{"query", "q"}, {"limit", 5}, {"minScore", 0.1}});
  // 0.1f widened to double is about 0.10000000149, not 0.1. The comparison is exact, so it fails
  // if the value skipped the step through single precision.
  EXPECT_EQ(search.value["minScore"].get<double>(), static_cast<double>(0.1f));
}

TEST_F(DispatcherTest, HandlersReadArgumentsThroughTypedGetters) {
  dispatcher.register_command("terminal_create", [](const Args& args, const CallContext&) -> json {
    // These checks run inside the handler, and `call` waits for its answer, so their failures are
    // recorded before the test ends.
    EXPECT_EQ(args.get<std::string>("id"), "t1");
    EXPECT_EQ(args.get<std::uint16_t>("cols"), 120);
    EXPECT_EQ(args.optional<std::vector<std::string>>("args"), (std::vector<std::string>{"-l"}));
    // The same absent key can be asked for in two ways: `optional` gives nullopt, while `value`
    // and `get` throw. A handler picks `get` for required keys, or after `has`.
    EXPECT_EQ(args.optional<std::string>("shell"), std::nullopt);
    EXPECT_FALSE(args.has("env"));
    EXPECT_THROW(args.value("env"), std::logic_error);      // absent optional key
    // An unknown key throws even though it is simply not there, so a typing error in a handler is
    // not mistaken for an argument left out.
    EXPECT_THROW(args.value("columns"), std::logic_error);  // not a key of the command
    return nullptr;
  });
  // The inner braces `{"-l"}` build a JSON array with one string, which is what the key takes; a
  // bare "-l" would be refused as not a sequence.
  auto answer = call("terminal_create", {{"id", "t1"}, {"args", {"-l"}}, {"cols", 120}, {"rows", 30}});
  EXPECT_TRUE(answer.ok);
  EXPECT_TRUE(answer.value.is_null());
}

TEST_F(DispatcherTest, RecordDecodersRunInKeyOrder) {
  dispatcher.register_record("OntologySourceDto", [](const json& source) -> json {
    // The text thrown here becomes the reason in the caller's message, after the prefix that names
    // the key and the command.
    if (!source.contains("kind")) throw std::runtime_error("missing field `kind`");
    json normal = source;
    // Fills in a default, so the test can tell the decoder's output from the raw input.
    normal["reference"] = source.value("reference", "");
    return normal;
  });
  dispatcher.register_command("graphdb_ingest_ontology", echo);
  // Two keys are wrong at first: `source` lacks `kind`, and `reset` is a string. The checks below
  // mend them one at a time, and each call must report the next bad key in table order. This shows
  // that a record decoder runs at its key's turn, not before or after the plain keys.
  json args = {{"root", "/w"},
               {"entities", json::array()},
               {"relations", json::array()},
               {"source", json::object()},
               {"reset", "no"}};
  EXPECT_EQ(call("graphdb_ingest_ontology", args).value,
            "invalid args `source` for command `graphdb_ingest_ontology`: missing field `kind`");
  args["source"] = {{"kind", "note"}};
  EXPECT_EQ(
      call("graphdb_ingest_ontology", args).value,
      "invalid args `reset` for command `graphdb_ingest_ontology`: invalid type: string \"no\", expected a boolean");
  args["reset"] = true;
  auto answer = call("graphdb_ingest_ontology", args);
  ASSERT_TRUE(answer.ok) << answer.value;
  // The handler received what the decoder returned: `reference` is there although the caller never
  // sent it.
  EXPECT_EQ(answer.value["source"], (json{{"kind", "note"}, {"reference", ""}}));
}

// Records read by field name or as arrays; repeated keys in the call's text refused.
TEST_F(DispatcherTest, FieldRecordsTakeTheArrayFormAndRepeatedKeysAreRefused) {
  const ArgType text = ArgType::parse("string");
  // Declaration order matters here: in the array form the first element is read as `id` and the
  // second as `title`.
  dispatcher.register_record("NodeDto", field_record("NodeDto", {{"id", text}, {"title", text}}),
                             RecordForm::ObjectOrArray);
  // The `false` makes `target` a field that may be left out. No array form is asked for, so the
  // default, objects only, applies.
  dispatcher.register_record("EdgeDto", field_record("EdgeDto", {{"source", text}, {"target", text, false}}));
  dispatcher.register_command("graphdb_sync_graph", echo);
  // Sends raw text and not a json value, because parsing to json already drops the earlier of two
  // equal keys; `CallArgs::parse` records the repeat. The parameter hides the ArgType `text`
  // declared above.
  auto sync = [&](std::string_view text) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    dispatcher.dispatch_parsed("graphdb_sync_graph", CallArgs::parse(text), "main",
                        [promise](Answer a) { promise->set_value(std::move(a)); });
    return future.wait_for(kPatience) == std::future_status::ready ? future.get() : Answer::error("no answer");
  };
  // The part of the message that does not vary. An error inside a record names the top-level key
  // `nodes`, not the element or field at fault.
  const std::string pre = "invalid args `nodes` for command `graphdb_sync_graph`: ";
  struct Case {
    const char* nodes;
    const char* answer;  // the decoded nodes, or the error after `pre`
  };
  // In the first row the object loses its unknown key `extra`, and the array `["b.md","B"]`
  // becomes an object with `id` and `title`. The array form needs exactly two elements: one or
  // three are refused, with different messages. The repeated `id` is refused although either value
  // alone would be valid.
  const Case cases[] = {
      {R"([{"id":"a.md","title":"A","extra":1},["b.md","B"]])", R"([{"id":"a.md","title":"A"},{"id":"b.md","title":"B"}])"},
      {R"([{"id":"a.md"}])", "missing field `title`"},
      {R"([{"id":"a.md","title":"A","id":"b.md"}])", "duplicate field `id`"},
      {R"([{"id":"a.md","title":5}])", "invalid type: integer `5`, expected a string"},
      {R"([["a.md"]])", "invalid length 1, expected struct NodeDto with 2 elements"},
      {R"([["a.md","A","x"]])", "invalid length 3, expected fewer elements in array"},
      {R"(["a.md"])", "invalid type: string \"a.md\", expected struct NodeDto"},
  };
  for (const auto& c : cases) {
    auto answer = sync(std::string(R"({"nodes":)") + c.nodes + R"(,"edges":[],"reset":false})");
    if (answer.ok) {
      // A row meant to fail cannot slip through here: its expected text is no JSON, so the parse
      // throws and fails the test.
      EXPECT_EQ(answer.value["nodes"], json::parse(c.answer)) << c.nodes;
    } else {
      EXPECT_EQ(answer.value, pre + c.answer) << c.nodes;
    }
  }
  // A record registered for objects only refuses arrays; an absent optional field is empty.
  EXPECT_EQ(sync(R"({"nodes":[],"edges":[["a","b"]],"reset":false})").value,
            "invalid args `edges` for command `graphdb_sync_graph`: invalid type: sequence, expected struct EdgeDto");
  // The decoder gives the absent `target` an empty string, so a handler can read the field without
  // asking whether it was sent.
  EXPECT_EQ(sync(R"({"nodes":[],"edges":[{"source":"a"}],"reset":false})").value["edges"],
            json::parse(R"([{"source":"a","target":""}])"));
  // Keys are taken in table order: an earlier bad key is reported before a later repeat.
  EXPECT_EQ(sync(R"({"nodes":[],"edges":[],"reset":false,"reset":true})").value,
            "invalid args `reset` for command `graphdb_sync_graph`: duplicate field `reset`");
  // Both `nodes` and `edges` are faulty. Although the repeat is known as soon as the text is
  // parsed, it is reported only at its key's turn, so the wrong type of `nodes` comes first.
  EXPECT_EQ(sync(R"({"nodes":7,"edges":[{"source":"a","source":"b"}],"reset":false})").value,
            pre + "invalid type: integer `7`, expected a sequence");
  // Repeats under keys the command does not read, and text that is no JSON, are as before.
  EXPECT_TRUE(sync(R"({"nodes":[],"edges":[],"reset":false,"x":{"a":1,"a":2}})").ok);
  EXPECT_EQ(CallArgs::parse("{nope").value, json::object());
  // The outermost value is an array, so there is no top-level key under which the repeated `a`
  // could be listed.
  EXPECT_TRUE(CallArgs::parse(R"([{"a":1,"a":2}])").repeated.empty());
}

TEST_F(DispatcherTest, ACommandOnALaneHoldsNoWorkerWhileItWaits) {
  Gate release;
  // Counts handlers that have started, which is how the test knows that both lane threads are
  // taken.
  std::atomic<int> waiting{0};
  for (const char* name : {"graphdb_status", "graphdb_close"}) {
    dispatcher.register_command(name, [&](const Args&, const CallContext&) -> json {
      ++waiting;
      return release.wait();
    });
    // Both commands name the same lane. The first call creates it with two threads and the second
    // joins it, so the two handlers can wait side by side.
    dispatcher.use_lane(name, "graph", 2);
  }
  dispatcher.register_command("agent_cancel", [](const Args&, const CallContext&) -> json { return "cancelled"; });
  auto first = start("graphdb_status", json::object());
  auto second = start("graphdb_close", json::object());
  // Waits for both handlers to be running. Without this the checks below could pass before
  // anything was blocked, and so prove nothing.
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       waiting < 2 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(waiting.load(), 2);
  // Both worker threads are free although two async commands wait.
  EXPECT_EQ(call("agent_cancel", {{"runId", "a"}}).value, "cancelled");
  // On the shared pool of two workers the waiting commands would leave no thread for these calls,
  // which would then stay unanswered until the gate's wait ran out.
  EXPECT_EQ(call("agent_cancel", {{"runId", "b"}}).value, "cancelled");
  release.open();
  EXPECT_EQ(await(first).value, true);
  EXPECT_EQ(await(second).value, true);
  EXPECT_THROW(dispatcher.use_lane("no_such_command", "graph"), std::logic_error);
}

// ---- handlers and their context ---------------------------------------------------------------

TEST_F(DispatcherTest, AFailingHandlerAnswersItsErrorAndEverythingGoesOn) {
  dispatcher.register_command("set_ui_lang", [](const Args&, const CallContext&) -> json {
    // The text is not ASCII: a message has to reach the caller unchanged, with no prefix added to
    // it.
    throw std::runtime_error("언어 설정 실패: 알 수 없음");
  });
  dispatcher.register_command("agent_cancel", [](const Args& args, const CallContext&) -> json {
    if (args.get<std::string>("runId") == "bad") throw std::runtime_error("run not found: bad");
    // An int has no `what()` to pass on, so the answer falls back to a general message that names
    // the command.
    if (args.get<std::string>("runId") == "odd") throw 42;
    return true;
  });
  dispatcher.register_command("git_fetch",
                              [](const Args&, const CallContext&) -> json { throw std::out_of_range("fetch failed"); });

  EXPECT_EQ(call("set_ui_lang", {{"lang", "ko"}}).value, "언어 설정 실패: 알 수 없음");
  EXPECT_EQ(call("agent_cancel", {{"runId", "bad"}}).value, "run not found: bad");
  EXPECT_EQ(call("agent_cancel", {{"runId", "odd"}}).value, "command agent_cancel failed");
  EXPECT_EQ(call("git_fetch", {{"root", "/w"}}).value, "fetch failed");
  // The same command succeeds after two failures, so a thrown error leaves neither the handler nor
  // its thread unusable.
  auto after = call("agent_cancel", {{"runId", "good"}});
  EXPECT_TRUE(after.ok);
  EXPECT_EQ(after.value, true);
}

TEST_F(DispatcherTest, HandlersReceiveTheCallingWindowStatesAndEvents) {
  // Needs no lock: there is one call, and the vector is read only after that call has been
  // answered.
  std::vector<std::pair<std::string, std::string>> received;
  events.add_window("main",
                    [&](const std::string& name, const std::string& payload) { received.emplace_back(name, payload); });
  dispatcher.register_command("set_ui_lang", [](const Args& args, const CallContext& ctx) -> json {
    ctx.states.get<UiLangState>().set(args.get<std::string>("lang"));
    // Sends the window label as the payload, which lets the check below see the context through
    // the event.
    ctx.events.emit("schedule://tick", ctx.window);
    return nullptr;
  });
  // No window of this name is registered with the router. The label is only carried in the call's
  // context, and the event still goes to `main`.
  EXPECT_TRUE(call("set_ui_lang", {{"lang", "ja"}}, "sticky-note").ok);
  EXPECT_EQ(states.get<UiLangState>().raw(), "ja");
  // Payloads arrive as JSON text, so a string keeps its quotes: `"sticky-note"`, 13 characters and
  // not 11.
  EXPECT_EQ(received, (std::vector<std::pair<std::string, std::string>>{{"schedule://tick", "\"sticky-note\""}}));
}

// ---- modes and concurrency --------------------------------------------------------------------

TEST_F(DispatcherTest, SyncCommandsRunOnTheCallingThreadOthersOnPools) {
  std::map<std::string, std::thread::id> threads;
  std::mutex mutex;
  // One handler serves all three commands and files its thread under the name found in the
  // arguments' command entry.
  auto record = [&](const Args& args, const CallContext&) -> json {
    std::lock_guard lock(mutex);
    threads[args.command().name] = std::this_thread::get_id();
    return nullptr;
  };
  for (const char* name : {"island_show", "agent_end_input", "git_info"}) dispatcher.register_command(name, record);

  // Null in place of an arguments object reads as an empty object, which is enough for this
  // command.
  auto sync = start("island_show", nullptr);
  EXPECT_TRUE(sync.handled);
  // For a sync command the answer is already there when `dispatch` returns, so a poll without
  // waiting must find it.
  ASSERT_EQ(sync.answer.wait_for(0s), std::future_status::ready);
  EXPECT_TRUE(await(start("agent_end_input", {{"runId", "r"}})).ok);
  EXPECT_TRUE(await(start("git_info", {{"root", "/w"}})).ok);

  std::lock_guard lock(mutex);
  EXPECT_EQ(threads["island_show"], std::this_thread::get_id());
  EXPECT_NE(threads["agent_end_input"], std::this_thread::get_id());
  EXPECT_NE(threads["git_info"], std::this_thread::get_id());
  // The two ids differ because each mode has a pool of its own; no thread serves both.
  EXPECT_NE(threads["agent_end_input"], threads["git_info"]);
}

TEST_F(DispatcherTest, ConcurrentCallsAreAnsweredWithTheirOwnResults) {
  std::atomic<int> running{0}, most{0};
  dispatcher.register_command("agent_input", [&](const Args& args, const CallContext& ctx) -> json {
    int now = ++running;
    // Raises `most` to `now` unless it is already as high. A failed exchange reloads `seen`, so
    // the loop ends either when the store succeeds or when another thread has stored at least as
    // much. With `now` 2 and `seen` 1 it stores 2; if another thread got there first, `seen`
    // becomes 2 and the loop stops.
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // Sleeps between 200 and 999 microseconds depending on the id, so calls overlap and need not
    // finish in the order they began.
    std::this_thread::sleep_for(
        std::chrono::microseconds(200 + std::hash<std::string>{}(args.get<std::string>("runId")) % 800));
    --running;
    // Returns everything that identifies the call, so an answer delivered to the wrong caller, or
    // paired with another call's window, shows up in the comparison.
    return json{{"id", args.get<std::string>("runId")}, {"data", args.get<std::string>("data")}, {"window", ctx.window}};
  });
  constexpr int kCalls = 200;
  std::vector<Call> calls;
  for (int i = 0; i < kCalls; ++i) {
    // Odd calls come from `main` and even ones from `pip`; the expected values below repeat that
    // rule.
    calls.push_back(start("agent_input", {{"runId", "t" + std::to_string(i)}, {"data", "d" + std::to_string(i)}},
                          i % 2 ? "main" : "pip"));
    EXPECT_TRUE(calls.back().handled);
  }
  for (int i = 0; i < kCalls; ++i) {
    auto answer = await(calls[i]);
    EXPECT_EQ(
        answer.value,
        (json{{"id", "t" + std::to_string(i)}, {"data", "d" + std::to_string(i)}, {"window", i % 2 ? "main" : "pip"}}));
  }
  // With two workers the highest count possible is 2, so above 1 means that both were busy at
  // once.
  EXPECT_GT(most.load(), 1) << "async calls did not overlap";
}

TEST_F(DispatcherTest, AnAsyncAnswerMayComeAfterLaterCalls) {
  // Opened by the reply to the second call, so the first cannot finish before the second has been
  // answered. The order is thus forced and does not hang on timing.
  Gate second_answered;
  std::mutex mutex;
  std::vector<std::string> order;
  dispatcher.register_command("agent_input", [&](const Args& args, const CallContext&) -> json {
    if (args.get<std::string>("data") == "first") {
      // Holds one worker until the gate opens. The second call needs another, so this test depends
      // on the pool having at least two.
      EXPECT_TRUE(second_answered.wait());
    }
    return args.get<std::string>("data");
  });
  auto reply = [&](Answer a) {
    std::lock_guard lock(mutex);
    // Recorded before the gate opens. The other way round, the first call could be released and
    // add its entry ahead of "second".
    order.push_back(a.value.get<std::string>());
    if (a.value == "second") second_answered.open();
  };
  std::promise<void> done;
  dispatcher.dispatch("agent_input", {{"runId", "r"}, {"data", "first"}}, "main", [&](Answer a) {
    // The entry is made before `done` is set, so the list is complete when the test stops waiting.
    reply(std::move(a));
    done.set_value();
  });
  dispatcher.dispatch("agent_input", {{"runId", "r"}, {"data", "second"}}, "main", reply);
  ASSERT_EQ(done.get_future().wait_for(kPatience), std::future_status::ready);
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
}

TEST_F(DispatcherTest, SlowBlockingWorkDelaysNeitherAsyncNorSyncCalls) {
  Gate release;
  // Reaches 2 when the fixture's two blocking threads are both inside the handler; only then do
  // the later checks mean anything.
  std::atomic<int> blocked{0};
  dispatcher.register_command("git_fetch", [&](const Args&, const CallContext&) -> json {
    ++blocked;
    return release.wait();
  });
  dispatcher.register_command("agent_cancel", [](const Args&, const CallContext&) -> json { return "cancelled"; });
  dispatcher.register_command("island_status", [](const Args&, const CallContext&) -> json { return "idle"; });

  // Both threads of the blocking pool are taken.
  auto fetch1 = start("git_fetch", {{"root", "/a"}});
  auto fetch2 = start("git_fetch", {{"root", "/b"}});
  for (auto deadline = std::chrono::steady_clock::now() + kPatience;
       blocked < 2 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(blocked.load(), 2);

  // One async and one sync command, both answered while no blocking thread is free.
  EXPECT_EQ(call("agent_cancel", {{"runId", "r"}}).value, "cancelled");
  EXPECT_EQ(call("island_status", json::object()).value, "idle");
  // Confirms that the fetches were still waiting during those calls, so the answers did not come
  // simply because the pool had freed up.
  EXPECT_EQ(fetch1.answer.wait_for(0s), std::future_status::timeout);

  release.open();
  EXPECT_EQ(await(fetch1).value, true);
  EXPECT_EQ(await(fetch2).value, true);
}

TEST(DispatcherLifecycle, ShutdownAnswersEveryAcceptedCallThenRefusesNewOnes) {
  // Declared outside the inner block because the dispatchers in it refer to them and must be
  // destroyed first.
  StateRegistry states;
  WindowEventRouter events;
  std::atomic<int> answered{0};
  std::vector<Answer> late;
  {
    Dispatcher dispatcher(states, events, {.workers = 2, .blocking_threads = 1});
    dispatcher.register_command("git_status", [](const Args&, const CallContext&) -> json {
      // Makes each call slow enough that 20 of them pile up on a pool this small, so `shutdown`
      // meets calls that have not started yet.
      std::this_thread::sleep_for(5ms);
      return "clean";
    });
    dispatcher.register_command("agent_cancel", [](const Args&, const CallContext&) -> json { return nullptr; });
    for (int i = 0; i < 20; ++i) {
      dispatcher.dispatch("git_status", {{"root", "/w"}}, "main", [&](Answer a) {
        EXPECT_EQ(a.value, "clean");
        ++answered;
      });
    }
    dispatcher.shutdown();
    // No further waiting is needed: `shutdown` returns only after the queued calls have run and
    // the threads are joined.
    EXPECT_EQ(answered.load(), 20);
    // Returns true although the call is refused: "handled" says only that the name has a handler,
    // and the refusal is in the answer. The reply runs inside `dispatch`, so `late` needs no lock.
    EXPECT_TRUE(
        dispatcher.dispatch("agent_cancel", {{"runId", "r"}}, "main", [&](Answer a) { late.push_back(std::move(a)); }));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_FALSE(late[0].ok);
    EXPECT_EQ(late[0].value, std::string(Dispatcher::kShuttingDown));
    dispatcher.shutdown();  // again, then once more by the destructor

    // A reply channel that throws does not take a pool thread down.
    Dispatcher second(states, events, {.workers = 1, .blocking_threads = 1});
    second.register_command("agent_cancel", [](const Args&, const CallContext&) -> json { return nullptr; });
    second.dispatch("agent_cancel", {{"runId", "r"}}, "main", [](Answer) { throw std::runtime_error("window gone"); });
    // There is a single worker, the one whose previous reply threw. This call can be counted only
    // if that thread lived on. Leaving the block destroys `second`, which first lets the queued
    // call finish.
    second.dispatch("agent_cancel", {{"runId", "r"}}, "main", [&](Answer) { ++answered; });
  }
  // 20 answers from the first dispatcher and one from the second. The refused call and the
  // throwing reply do not count.
  EXPECT_EQ(answered.load(), 21);
}

// ---- events ------------------------------------------------------------------------------------

struct Received {
  std::string window, name, payload;
  // Kept only to compare addresses. The string belongs to the router's delivery and may be gone
  // afterwards, so it must not be read through this pointer.
  const std::string* text;  // the payload string object handed over
  // Leaves `text` out, so expected entries can give nullptr for it.
  bool operator==(const Received& o) const { return window == o.window && name == o.name && payload == o.payload; }
};

// Registers four windows that append each delivery to one list, with the label they were
// registered under. Tests emit, then call `take` to compare what arrived.
class EventRouterTest : public ::testing::Test {
 protected:
  EventRouterTest() {
    for (const char* label : {"main", "island", "pip", "sticky-note"}) add(label);
  }
  void add(const std::string& label) {
    // `label` is captured by value: the callback outlives this function and the string it was
    // given.
    router.add_window(label, [this, label](const std::string& name, const std::string& payload) {
      std::lock_guard lock(mutex);
      received.push_back({label, name, payload, &payload});
    });
  }
  std::vector<Received> take() {
    std::lock_guard lock(mutex);
    // Hands over the list and leaves an empty one, so each `take` shows only what came since the
    // last.
    return std::exchange(received, {});
  }

  WindowEventRouter router;
  std::mutex mutex;
  std::vector<Received> received;
};

TEST_F(EventRouterTest, IslandEventsReachOnlyTheIslandWindow) {
  router.emit("island://status", {{"kind", "agent"}});
  router.emit("island://outside-click", nullptr);
  // An event without data still has a payload, the text `null`.
  EXPECT_EQ(take(), (std::vector<Received>{{"island", "island://status", R"({"kind":"agent"})", nullptr},
                                           {"island", "island://outside-click", "null", nullptr}}));
  // Routing goes by the whole name: one letter more and the event is no longer an island event, so
  // all four windows get it.
  router.emit("island://statusx", nullptr);
  EXPECT_EQ(take().size(), 4u);
}

TEST_F(EventRouterTest, OtherEventsReachEveryWindowSerialisedOnce) {
  router.emit("workspace://changed", {{"root", "/w"}, {"paths", {"a.md"}}});
  auto got = take();
  ASSERT_EQ(got.size(), 4u);
  std::set<std::string> windows;
  for (const auto& r : got) {
    windows.insert(r.window);
    EXPECT_EQ(r.name, "workspace://changed");
    // The JSON library keeps object keys sorted, hence `paths` before `root` although they were
    // given the other way round.
    EXPECT_EQ(r.payload, R"({"paths":["a.md"],"root":"/w"})");
    // Equal addresses mean that every window was handed the same string, so a large payload is not
    // serialised once per window.
    EXPECT_EQ(r.text, got[0].text) << "each window got a serialisation of its own";
  }
  EXPECT_EQ(windows, (std::set<std::string>{"main", "island", "pip", "sticky-note"}));
}

TEST_F(EventRouterTest, EmitToReachesOneLabel) {
  router.emit_to("pip", "menu:print", nullptr);
  // No window has this label. The event is dropped without an error, and the check below finds
  // only the delivery to `pip`.
  router.emit_to("web-0123abcd", "menu:print", nullptr);
  EXPECT_EQ(take(), (std::vector<Received>{{"pip", "menu:print", "null", nullptr}}));
}

TEST_F(EventRouterTest, WindowsComeGoAndFailAlone) {
  router.remove_window("pip");
  // Adding a label that exists replaces its callback. The new one throws, which must not keep the
  // event from the windows that come after it.
  router.add_window("main", [](const std::string&, const std::string&) { throw std::runtime_error("web view gone"); });
  router.emit("schedule://tick", 1);
  std::set<std::string> windows;
  for (const auto& r : take()) windows.insert(r.window);
  EXPECT_EQ(windows, (std::set<std::string>{"island", "sticky-note"}));
  // A failed delivery does not unregister the window: `main` is still listed, once, and in its
  // first place despite the replacement.
  EXPECT_EQ(router.labels(), (std::vector<std::string>{"main", "island", "sticky-note"}));
}

TEST(EventRouterRoom, AProducerWaitsUntilTheWindowsHaveRunItsEvents) {
  WindowEventRouter router;
  // The limit on undelivered bytes past which a producer has to wait.
  router.set_room(100);
  std::mutex mutex;
  // An event counts as undelivered for as long as its receipt exists. Keeping receipts here plays
  // a window that has not yet run its events.
  std::vector<WindowEventRouter::Receipt> held;
  router.add_window("main", WindowEventRouter::TrackedDeliver(
                                [&](const std::string&, const std::string&, WindowEventRouter::Receipt r) {
                                  std::lock_guard lock(mutex);
                                  held.push_back(std::move(r));
                                }));
  router.add_window("pip", [](const std::string&, const std::string&) {});  // runs events at once
  // Each payload is 71 characters long: 60 of these and 11 of JSON around them. One such event
  // stays under the limit of 100, two make 142 and pass it.
  const std::string chunk(60, 'x');
  router.emit("terminal://output", {{"data", chunk}});
  router.wait_for_room();  // one event held: still room
  router.emit("terminal://output", {{"data", chunk}});
  EXPECT_GT(router.undelivered(), 100u);
  std::atomic<bool> through{false};
  std::thread producer([&] {
    router.wait_for_room();
    through = true;
  });
  // Gives the thread time to get past the wait if it wrongly could; checking at once might only
  // show that it had not started.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(through) << "the producer went on past the room";
  {
    std::lock_guard lock(mutex);
    // Destroying the receipt gives its bytes back. One event is left, which is below the limit, so
    // the producer may go on.
    held.erase(held.begin());  // the window ran the first event
  }
  producer.join();
  EXPECT_TRUE(through);
  {
    std::lock_guard lock(mutex);
    held.clear();
  }
  EXPECT_EQ(router.undelivered(), 0u);
  router.remove_window("main");
  router.emit("terminal://output", {{"data", chunk}});
  // Only `pip` is left, whose plain callback takes no receipt, so its event is settled as soon as
  // the callback returns.
  EXPECT_EQ(router.undelivered(), 0u) << "a window that ran the event at once left bytes counted";
}

TEST_F(EventRouterTest, EmitsFromManyThreadsWhileWindowsChange) {
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    // Round i adds window i % 8 and removes (i + 4) % 8, so each window lives for about four
    // rounds. The first rounds remove labels that were never added, which has to be harmless.
    for (int i = 0; !stop; ++i) {
      add("web-" + std::to_string(i % 8));
      router.remove_window("web-" + std::to_string((i + 4) % 8));
    }
  });
  std::vector<std::thread> emitters;
  for (int t = 0; t < 4; ++t) {
    emitters.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) router.emit("terminal://output", {{"id", t}, {"seq", i}});
    });
  }
  for (auto& e : emitters) e.join();
  // Set only after the emitters have ended, so windows keep coming and going during the whole run
  // of emits.
  stop = true;
  churn.join();
  int to_main = 0;
  // The short-lived windows write to the same list, and how many events they catch depends on
  // timing, so only `main` is counted.
  for (const auto& r : take()) to_main += r.window == "main";
  // `main` was registered throughout and must have each of the 2000 events exactly once, none lost
  // or doubled by changes to the window list.
  EXPECT_EQ(to_main, 4 * 500);
}

}  // namespace
