// The terminal pane in the application's window: `cat` of a large file painted by the pane's xterm
// (the session's output through the window, xterm's parser and its renderer, paced by xterm's
// write callbacks) against a plain reader of a pseudo-terminal running the same `cat`, rounds
// alternating; then keystroke to painted echo over 200 keys. Targets: ratio 4 or less, echo
// median 10 ms or less.
//   orvane_terminal_pane_bench <file> <page script> [rounds]   (needs a display; see terminal_pane_bench.sh)
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "page_script.hpp"
#include "pty_reader.hpp"
#include "terminal_window.hpp"
#include "timing.hpp"

namespace {

const orvane_bench::Clock::time_point started = orvane_bench::Clock::now();
double now_ms() { return orvane_bench::ms_since(started); }

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes a plain reader gets from the same command on a pseudo-terminal.
std::size_t plain(const std::string& file) {
  auto child = orvane::PtyChild::spawn({.program = "/bin/sh",
                                                  .args = {"-c", "stty -onlcr; exec cat '" + file + "'"},
                                                  .env = orvane_bench::environment()});
  return orvane_bench::read_to_end(child, 65536);
}

// Runs `body` in the page and waits for its JSON answer.
nlohmann::json in_page(WebKitWebView* view, const std::string& body, GVariant* args) {
  nlohmann::json answer;
  orvane_bench::run_page_script(view, body.c_str(), args, [&](const nlohmann::json& r) { answer = r; });
  gtk_main();
  return answer;
}

GVariant* args_of(const std::string& file, const std::string& id) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "file", "s", file.c_str());
  g_variant_dict_insert(&dict, "id", "s", id.c_str());
  return g_variant_dict_end(&dict);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <file> <page script> [rounds]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const std::string harness = read_all(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;

  orvane_bench::TerminalWindowHost window_host;
  auto& host = window_host.host;
  bool ready = false;
  host.on_page_ready = [&ready](orvane::shell::AppWindow&) {
    if (!ready) gtk_main_quit();
    ready = true;
  };
  auto* window = window_host.open();
  g_timeout_add_seconds(
      900,
      +[](gpointer) -> gboolean {
        std::fprintf(stderr, "bench timed out\n");
        _exit(3);
      },
      nullptr);
  gtk_main();

  in_page(window->view, harness + "\nreturn JSON.stringify({ loaded: typeof window.terminalPaneBench });", nullptr);
  std::vector<double> pane_ms, plain_ms;
  std::size_t pane_bytes = 0, plain_bytes = 0;
  const std::size_t file_bytes = read_all(file).size();
  int run = 0;
  orvane_bench::alternate(
      rounds,
      [&] {
        auto r = in_page(window->view, "return JSON.stringify(await window.terminalPaneBench.paint(file, id));",
                         args_of(file, "pane-bench-" + std::to_string(run++)));
        pane_ms.push_back(r["ms"].get<double>());
        pane_bytes = r["bytes"].get<std::size_t>();
      },
      [&] {
        auto t0 = orvane_bench::Clock::now();
        plain_bytes = plain(file);
        plain_ms.push_back(orvane_bench::ms_since(t0));
      });
  // Keystroke to painted echo: from before the key is given to the page to the window's first
  // paint of the web view after the page has rendered the echo into the pane's rows. The page's
  // answer and its paint come over the same connection in that order, so that paint is the one
  // that shows the echo. Keys come at pauses stepping evenly through 2 to 34 ms (two frames), as a
  // typist's keys fall anywhere in a frame.
  static std::vector<double> paints;
  g_signal_connect_after(window->view, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                           paints.push_back(now_ms());
                           return FALSE;
                         }),
                         nullptr);
  in_page(window->view, "return JSON.stringify(await window.terminalPaneBench.keysOpen(id));",
          args_of(file, "pane-keys"));
  std::vector<double> key_ms;
  for (int i = 0; i < 200; ++i) {
    g_timeout_add(
        2 + (i * 37) % 33,
        +[](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "i", "i", i);
    const double t0 = now_ms();
    in_page(window->view, "return JSON.stringify(await window.terminalPaneBench.key(i));", g_variant_dict_end(&dict));
    const std::size_t answered = paints.size();
    // a paint that never comes counts as half a second
    static bool late;
    late = false;
    const guint limit = g_timeout_add(
        500,
        +[](gpointer) -> gboolean {
          late = true;
          return G_SOURCE_REMOVE;
        },
        nullptr);
    while (paints.size() == answered && !late) g_main_context_iteration(nullptr, TRUE);
    if (!late) g_source_remove(limit);
    key_ms.push_back(late ? now_ms() - t0 : paints[answered] - t0);
  }
  in_page(window->view, "return JSON.stringify(window.terminalPaneBench.keysClose());", nullptr);

  const double p = orvane_bench::median(pane_ms), q = orvane_bench::median(plain_ms), k = orvane_bench::median(key_ms);
  // the ratio: the median of the rounds' own ratios (each round one pair)
  const double ratio = orvane_bench::pair_ratio(pane_ms, plain_ms);
  char line[640];
  std::snprintf(line, sizeof line,
                "cat of %.0f MB painted in the pane's xterm: %.0f ms (%.1f MB/s, %zu bytes parsed of %zu) vs plain pty "
                "reader %.0f ms (%.0f MB/s, %zu bytes), ratio %.2f (target 4 or less); keystroke to painted echo: "
                "median %.1f ms of %zu keys, to the window's paint (target 10 or less)",
                file_bytes / 1e6, p, pane_bytes / 1e3 / p, pane_bytes, file_bytes, q, plain_bytes / 1e3 / q,
                plain_bytes, ratio, k, key_ms.size());
  // each round's figures, for the spread between rounds of one run
  std::string spread = "rounds: pane";
  for (double ms : pane_ms) spread += " " + std::to_string(static_cast<long>(ms + 0.5));
  spread += " ms; plain";
  for (double ms : plain_ms) spread += " " + std::to_string(static_cast<long>(ms + 0.5));
  spread += " ms";
  std::printf("%s\n%s\n", line, spread.c_str());
  if (const char* out = std::getenv("ORVANE_BENCH_OUT")) std::ofstream(out, std::ios::app) << line << "\n" << spread << "\n";
  std::fflush(stdout);
  orvane_bench::record_ratio_value("terminal pane, cat of 100 MB painted ÷ a plain pty reader", ratio, 4);
  char echo[32];
  std::snprintf(echo, sizeof echo, "%.1f ms", k);
  orvane_bench::record_figure("terminal pane, keystroke to painted echo", echo, "≤ 10 ms", k <= 10 ? "met" : "NOT met");
  // a missed target is in the figures; the driver fails when the bytes differ
  _exit(pane_bytes == file_bytes ? 0 : 1);
}
