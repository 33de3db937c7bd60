#include "lib/heap_trim.hpp"

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvane {

namespace {

struct Trimmer {
  std::mutex mutex;
  std::condition_variable wake;
  bool wanted = false;

  Trimmer() {
    // never joined: it sleeps until asked and ends with the process
    std::thread([this] { run(); }).detach();
  }

  void run() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return wanted; });
      }
      // the answer of the work is handed over and freed meanwhile
      std::this_thread::sleep_for(std::chrono::seconds(1));
      {
        std::lock_guard lock(mutex);
        wanted = false;
      }
      malloc_trim(0);
    }
  }
};

}  // namespace

void heap_trim_soon() {
  // made once, never destroyed: its thread may outlive the statics of the process's end
  static Trimmer* const trimmer = new Trimmer();
  {
    std::lock_guard lock(trimmer->mutex);
    if (trimmer->wanted) return;
    trimmer->wanted = true;
  }
  trimmer->wake.notify_one();
}

}  // namespace orvane
