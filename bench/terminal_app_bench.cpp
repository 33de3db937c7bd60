// A terminal session's output through the application's window to a page listener: `cat` of a
// large file in a session made with `terminal_create` through the page's command channel; the
// page's listener counts what arrives until "terminal://exit". Reports the throughput, the bytes
// received against the file's, and the peak memory of the application and of its web process.
//   orvane_terminal_app_bench <file>      (needs a display; bench/terminal_bench.sh provides one)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <dirent.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "page_script.hpp"
#include "terminal_window.hpp"
#include "timing.hpp"  // (with it, the driver fails on request, as every driver does)

namespace {

// The listener awaits a promise now and then, as a terminal view writing its buffer would.
const char* kScript = R"JS(
const o = window.__ORVANE__;
let bytes = 0, events = 0, last = "";
const t0 = performance.now();
const done = new Promise((resolve) => {
  o.listen("terminal://exit", (p) => resolve(p));
});
await o.listen("terminal://output", (p) => {
  if (p.id !== "bench") return;
  bytes += p.data.length;
  events += 1;
  last = p.data.slice(-16);
  if (wait && events % 8 === 0) return new Promise((r) => setTimeout(r, 0));
});
await o.invoke("terminal_create", { id: "bench", shell: "/bin/cat", args: [file], cols: 120, rows: 40 });
const exit = await done;
return JSON.stringify({ ms: performance.now() - t0, bytes, events, code: exit.code });
)JS";

struct Bench {
  std::string file;
  orvane::shell::AppWindow* window = nullptr;
  int status = 1;
};

// VmHWM of a process, in MB.
double peak_mb(const std::string& status_path) {
  std::ifstream in(status_path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

double cpu_ms() {
  rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long parent_of(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(stat, s);
  auto close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(s.substr(close + 2));
  char state;
  long ppid = 0;
  rest >> state >> ppid;
  return ppid;
}

// Whether this process is among the first few ancestors of `pid` (web processes may be started
// through a sandbox launcher).
bool descends_from_us(long pid) {
  for (int i = 0; i < 4 && pid > 1; ++i) {
    pid = parent_of(pid);
    if (pid == ::getpid()) return true;
  }
  return false;
}

// The largest peak among this process's web processes.
double web_peak_mb() {
  double most = 0;
  DIR* proc = ::opendir("/proc");
  while (dirent* e = proc ? ::readdir(proc) : nullptr) {
    std::string pid = e->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("WebKitWebProc", 0) == 0 && descends_from_us(std::stol(pid)))
      most = std::max(most, peak_mb("/proc/" + pid + "/status"));
  }
  if (proc) ::closedir(proc);
  return most;
}

void run_bench(Bench& bench) {
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "file", "s", bench.file.c_str());
  g_variant_dict_insert(&dict, "wait", "i", std::getenv("ORVANE_BENCH_NO_WAIT") == nullptr ? 1 : 0);
  orvane_bench::run_page_script(bench.window->view, kScript, g_variant_dict_end(&dict), [&bench](const nlohmann::json& r) {
    std::ifstream file(bench.file, std::ios::binary | std::ios::ate);
    const double file_bytes = static_cast<double>(file.tellg());
    const double ms = r["ms"].get<double>();
    const double bytes = r["bytes"].get<double>();
    char line[512];
    std::snprintf(line, sizeof line,
                  "through the window to a page listener: %.0f MB in %.0f ms, %.0f MB/s, %.0f of %.0f bytes "
                  "(the terminal adds a CR per line), %d events, exit code %s; peak memory: application %.0f MB, "
                  "web process %.0f MB; application CPU %.0f ms",
                  bytes / 1e6, ms, bytes / 1e3 / ms, bytes, file_bytes, r["events"].get<int>(), r["code"].dump().c_str(),
                  peak_mb("/proc/self/status"), web_peak_mb(), cpu_ms());
    std::printf("%s\n", line);
    if (const char* out = std::getenv("ORVANE_BENCH_OUT")) std::ofstream(out, std::ios::app) << line << "\n";
    bench.status = 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
    return 2;
  }
  Bench bench;
  bench.file = argv[1];

  orvane_bench::TerminalWindowHost window_host;
  auto& host = window_host.host;
  host.on_page_ready = [&bench](orvane::shell::AppWindow&) { run_bench(bench); };
  bench.window = window_host.open();
  g_timeout_add_seconds(
      600,
      +[](gpointer) -> gboolean {
        std::fprintf(stderr, "bench timed out\n");
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
  std::fflush(stdout);
  _exit(bench.status);
}
