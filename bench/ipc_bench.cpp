// Round trip of a command through the page channel, against WebKit's own message round trip
// (a bare script message handler with reply) measured in the same web view in the same run:
// a no-op command and a 50 MB answer.
//   orvane_ipc_bench [calls] [large-rounds]     (needs a display; bench/ipc.sh provides one)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lib/context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/events.hpp"
#include "lib/managed_state.hpp"
#include "lib/shell/channel.hpp"
#include "lib/shell/main_window.hpp"
#include "lib/shell/web_context.hpp"
#include "page_script.hpp"
#include "timing.hpp"  // (with it, the driver fails on request, as every driver does)

namespace {

// Built on the first call and kept until the process ends, so callers may hold pointers into it.
// The script's warm-up asks for the raw large answer before a timed block does, so filling the
// 50,000,000 bytes falls outside the measured times.
const std::string& large_answer() {
  static const std::string text(50u * 1000u * 1000u, 'x');
  return text;
}

// Raw and channel calls are interleaved in blocks so that neither side gains from running
// first (warm caches) or loses from running second (a heap filled by the other); each time is
// the median of its blocks, each ratio the median of the rounds' own ratios (a round holds one
// block of each side).
const char* kBenchScript = R"JS(
const o = window.__ORVANE__;
const raw = (m) => window.webkit.messageHandlers.raw.postMessage(m);
const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const block = async (n, f) => {
  const t0 = performance.now();
  for (let i = 0; i < n; i++) await f();
  return (performance.now() - t0) / n;
};
const compare = async (blocks, n, fs) => {
  const times = fs.map(() => []);
  for (const f of fs) await block(Math.min(n, 20), f);  // warm-up
  for (let b = 0; b < blocks; b++) {
    for (let k = 0; k < fs.length; k++) times[(k + b) % fs.length].push(await block(n, fs[(k + b) % fs.length]));
  }
  return times;
};
const pairRatio = (a, b) => median(a.map((x, i) => x / b[i]));
const checked = (f, who) => async () => {
  const s = await f();
  if (s.length !== 50000000) throw new Error(who + " answer " + s.length);
};
const out = {};
const small = await compare(10, Math.max(1, Math.floor(calls / 10)), [
  () => raw("small"),
  () => o.invoke("island_status", {}),
  () => o.invoke("mlx_serve_status", {}),
]);
[out.rawSmall, out.channelSmall, out.channelAsync] = small.map(median);
out.smallRatio = pairRatio(small[1], small[0]);
const large = await compare(rounds, 1, [
  checked(() => raw("large"), "raw"),
  checked(() => o.invoke("island_metrics", {}), "channel"),
]);
[out.rawLarge, out.channelLarge] = large.map(median);
out.largeRatio = pairRatio(large[1], large[0]);
return JSON.stringify(out);
)JS";

// The defaults hold when no arguments are given. The script spreads `calls` over 10 blocks, so
// 1000 gives 100 calls a block, while `rounds` is the number of blocks of one large call. `status`
// is the exit code and stays 1 until the results have been reported.
struct Bench {
  int calls = 1000;
  int rounds = 7;
  orvane::shell::AppWindow* window = nullptr;
  int status = 1;
};

// Answers within the signal handler itself, with no dispatcher in between, which makes it the
// baseline. A message other than "large" gets the text "null".
void on_raw(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  gchar* kind = jsc_value_to_string(message);
  JSCContext* ctx = jsc_value_get_context(message);
  JSCValue* answer = nullptr;
  if (g_strcmp0(kind, "large") == 0) {
    // Wraps the static string without copying it, which is valid only because large_answer() never
    // frees or changes its text.
    GBytes* bytes = g_bytes_new_static(large_answer().data(), large_answer().size());
    answer = jsc_value_new_string_from_bytes(ctx, bytes);
    g_bytes_unref(bytes);
  } else {
    answer = jsc_value_new_string(ctx, "null");
  }
  // The reply does not take over the caller's reference, so the value is released here afterwards,
  // as is the string that jsc_value_to_string allocated.
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  g_free(kind);
}

// Starts the page script and leaves the reporting to the callback, which holds `bench` by
// reference; main keeps that object on its stack until the loop has ended.
void run_bench(Bench& bench) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  // The keys must stay `calls` and `rounds`, the names the script reads, and "i" must match the
  // int fields.
  g_variant_dict_insert(&dict, "calls", "i", bench.calls);
  g_variant_dict_insert(&dict, "rounds", "i", bench.rounds);
  orvane_bench::run_page_script(bench.window->view, kBenchScript, g_variant_dict_end(&dict), [&bench](const nlohmann::json& r) {
    // Taken from the script, not from the printed medians, and the two can differ: channel blocks
    // of 2, 3 and 9 ms against raw blocks of 1, 3 and 3 ms give ratios 2, 1 and 3, so 2.00, though
    // both medians are 3 ms.
    double small = r["smallRatio"].get<double>();
    double large = r["largeRatio"].get<double>();
    char line[512];
    std::snprintf(line, sizeof line,
                  "no-op command: %.3f ms vs raw %.3f ms, ratio %.2f (async no-op %.3f ms); "
                  "50 MB answer: %.0f ms vs raw %.0f ms, ratio %.2f; target 1.2 or less for both (load %s)",
                  r["channelSmall"].get<double>(), r["rawSmall"].get<double>(), small, r["channelAsync"].get<double>(),
                  r["channelLarge"].get<double>(), r["rawLarge"].get<double>(), large, orvane_bench::load_now().c_str());
    std::printf("%s\n", line);
    if (const char* out = std::getenv("ORVANE_BENCH_OUT")) std::ofstream(out) << line << "\n";
    orvane_bench::record_ratio_value("command channel, no-op command ÷ WebKit's script-message round trip", small, 1.2);
    orvane_bench::record_ratio_value("command channel, 50 MB answer ÷ WebKit's script-message round trip", large, 1.2);
    bench.status = 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Bench bench;
  if (argc > 1) bench.calls = std::atoi(argv[1]);
  if (argc > 2) bench.rounds = std::atoi(argv[2]);

  auto ctx = orvane::make_context();
  orvane::StateRegistry states;
  orvane::WindowEventRouter router;
  orvane::Dispatcher dispatcher(states, router);
  dispatcher.register_command("island_status", [](const orvane::Args&, const orvane::CallContext&) { return nullptr; });
  // Has the same empty body as island_status, so a gap between their two figures does not come
  // from the handlers.
  dispatcher.register_command("mlx_serve_status",
                              [](const orvane::Args&, const orvane::CallContext&) { return nullptr; });
  // Copies the 50 MB text into a new JSON value on each call, and that copy counts in the
  // channel's time.
  dispatcher.register_command(
      "island_metrics", [](const orvane::Args&, const orvane::CallContext&) { return nlohmann::json(large_answer()); });

  WebKitWebContext* web = orvane::shell::create_app_web_context(ctx, {});
  orvane::shell::ChannelHost host;
  host.dispatcher = &dispatcher;
  host.router = &router;
  host.on_page_ready = [&bench](orvane::shell::AppWindow&) { run_bench(bench); };
  GtkApplication* app = gtk_application_new("dev.orvane.bench", G_APPLICATION_NON_UNIQUE);
  // Registered by hand because gtk_main runs the loop here, not g_application_run, which would do
  // it.
  g_application_register(G_APPLICATION(app), nullptr, nullptr);
  // run_bench reads bench.window, so it must be set before a ready page is handled.
  bench.window = orvane::shell::create_app_window(app, web, ctx.main_window, false, host);
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(bench.window->view);
  // Connected before the handler is registered, so no message can arrive unheard. The signal
  // detail, the registered name and the script's messageHandlers.raw must agree.
  g_signal_connect(content, "script-message-with-reply-received::raw", G_CALLBACK(on_raw), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "raw", nullptr);
  // Ends a run that hangs after 300 seconds; `status` is still 1 if no results came.
  g_timeout_add_seconds(
      300,
      +[](gpointer) -> gboolean {
        std::fprintf(stderr, "bench timed out\n");
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  // _exit neither flushes stdio nor runs destructors, so the result line has to be flushed first.
  std::fflush(stdout);
  _exit(bench.status);
}
