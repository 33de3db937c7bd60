/*
 * Keeps one source registry and the connected calendar clients in a table that callers on other
 * threads borrow from. A lookup checks the table under the mutex; on a miss it starts the thread
 * if needed and has run make the object there, blocking until it is done. Registry and client
 * signals drop the entries of the source concerned, so its next lookup connects again. The mutex
 * must not be held while run waits, because the jobs take it themselves.
 */
#include "pim/clients.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane::pim {

namespace {

// One source can have a client per kind, so the kind is part of the key: UID "work" with kind
// number 1 gives "work", a newline and "1".
std::string key_of(const std::string& uid, ECalClientSourceType type) {
  return uid + '\n' + std::to_string(static_cast<int>(type));
}

std::string uid_of(ESource* source) {
  const char* uid = source ? e_source_get_uid(source) : nullptr;
  return uid ? uid : "";
}

}  // namespace

struct EdsClients::Impl {
  struct Kept {
    std::string uid;
    Ref<ECalClient> client;
    gulong died = 0;
  };

  std::mutex mutex;  // guards everything below but the thread's own loop
  std::thread thread;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  Ref<ESourceRegistry> registry;  // made and signalled on the thread
  std::map<std::string, Kept> clients;
  std::atomic<int> connects{0};

  ~Impl() {
    if (!thread.joinable()) return;
    run([this] {
      // Moved out under the mutex and released after it: the mutex is not recursive, and a signal
      // handler reached during a release would lock it in forget.
      std::vector<Kept> gone;
      {
        std::lock_guard lock(mutex);
        for (auto& [key, kept] : clients) gone.push_back(std::move(kept));
        clients.clear();
        // Callers may still hold the registry, so its handlers, which point at this Impl, must go
        // before the Impl does.
        if (registry) g_signal_handlers_disconnect_by_data(registry.get(), this);
      }
      for (auto& kept : gone) release(kept);
      Ref<ESourceRegistry> r;
      {
        std::lock_guard lock(mutex);
        r = std::move(registry);
      }
    });
    // The quit is queued as a source of the loop itself, so it takes effect once the loop runs; a
    // quit issued before g_main_loop_run would be lost.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        +[](gpointer l) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop, nullptr);
    g_source_attach(quit, context);
    g_source_unref(quit);
    thread.join();
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  // Starts the thread at the first use. Under `mutex`.
  void ensure_thread() {
    if (thread.joinable()) return;
    context = g_main_context_new();
    loop = g_main_loop_new(context, FALSE);
    thread = std::thread([this] {
      pthread_setname_np(pthread_self(), "pim-eds");
      g_main_context_push_thread_default(context);
      g_main_loop_run(loop);
      while (g_main_context_iteration(context, FALSE)) {
      }
      g_main_context_pop_thread_default(context);
    });
  }

  // Runs `work` on the thread and waits for it; what it throws is thrown here.
  void run(std::function<void()> work) {
    // On the thread itself the work runs at once, since waiting there would block the loop that
    // has to run it. The context must exist, so ensure_thread comes first.
    if (g_main_context_is_owner(context)) return work();
    // The packaged task keeps an exception in its future, so it does not unwind through GLib's C
    // frames; done.get() rethrows it to the waiting caller.
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    auto done = task->get_future();
    auto* job = new std::shared_ptr<std::packaged_task<void()>>(task);
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        +[](gpointer p) -> gboolean {
          (**static_cast<std::shared_ptr<std::packaged_task<void()>>*>(p))();
          return G_SOURCE_REMOVE;
        },
        job, +[](gpointer p) { delete static_cast<std::shared_ptr<std::packaged_task<void()>>*>(p); });
    done.get();
  }

  static void release(Kept& kept) {
    // A borrower may keep the client alive past this point, so the handler pointing at the Impl is
    // disconnected first.
    if (kept.client && kept.died) g_signal_handler_disconnect(kept.client.get(), kept.died);
    kept.client.reset();
  }

  void forget(const std::string& uid) {
    std::vector<Kept> gone;
    {
      std::lock_guard lock(mutex);
      for (auto it = clients.begin(); it != clients.end();) {
        if (it->second.uid == uid) {
          gone.push_back(std::move(it->second));
          it = clients.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& kept : gone) release(kept);
  }

  // On the thread.
  static void on_source(ESourceRegistry*, ESource* source, gpointer self) {
    static_cast<Impl*>(self)->forget(uid_of(source));
  }

  static void on_backend_died(EClient* client, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    ESource* source = e_client_get_source(client);
    std::fprintf(stderr, "[orvane] calendar backend ended: %s\n", source ? display_name(source).c_str() : "?");
    impl->forget(uid_of(source));
  }

  // On the thread.
  void open_registry_here() {
    {
      std::lock_guard lock(mutex);
      // Two callers can miss together; their jobs run one after the other, and the second finds
      // the registry made.
      if (registry) return;
    }
    // Opened without the mutex, so lookups of connected clients go on meanwhile. If it throws,
    // registry stays empty and the next use tries again.
    auto made = open_registry();
    for (const char* signal : {"source-changed", "source-removed", "source-disabled"}) {
      g_signal_connect(made.get(), signal, G_CALLBACK(on_source), this);
    }
    std::lock_guard lock(mutex);
    registry = std::move(made);
  }
};

EdsClients::EdsClients() : impl_(std::make_unique<Impl>()) {}

EdsClients::~EdsClients() = default;

Ref<ESourceRegistry> EdsClients::registry() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->registry) return Ref<ESourceRegistry>::borrow(impl_->registry.get());
    impl_->ensure_thread();
  }
  impl_->run([this] { impl_->open_registry_here(); });
  std::lock_guard lock(impl_->mutex);
  return Ref<ESourceRegistry>::borrow(impl_->registry.get());
}

Ref<ECalClient> EdsClients::calendar(ESource* source, ECalClientSourceType type) {
  const std::string uid = uid_of(source);
  const std::string key = key_of(uid, type);
  {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->clients.find(key); it != impl_->clients.end()) {
      return Ref<ECalClient>::borrow(it->second.client.get());
    }
    impl_->ensure_thread();
  }
  Ref<ESource> held = Ref<ESource>::borrow(source);
  Ref<ECalClient> out;
  // Capturing locals by reference works because run returns after the job has finished.
  impl_->run([&] {
    {
      // Another caller may have connected it while this one waited for its turn.
      std::lock_guard lock(impl_->mutex);
      if (auto it = impl_->clients.find(key); it != impl_->clients.end()) {
        out = Ref<ECalClient>::borrow(it->second.client.get());
        return;
      }
    }
    auto client = connect_calendar(held.get(), type);
    ++impl_->connects;
    if (type == E_CAL_CLIENT_SOURCE_TYPE_EVENTS) {
      if (ICalTimezone* local = e_cal_util_get_system_timezone()) e_cal_client_set_default_timezone(client.get(), local);
    }
    Impl::Kept kept{uid, Ref<ECalClient>::borrow(client.get()), 0};
    // The handler id is in place before the entry enters the table, so a forget that finds the
    // entry can disconnect it.
    kept.died = g_signal_connect(client.get(), "backend-died", G_CALLBACK(Impl::on_backend_died), impl_.get());
    out = std::move(client);
    std::lock_guard lock(impl_->mutex);
    impl_->clients[key] = std::move(kept);
  });
  return out;
}

void EdsClients::forget(const std::string& uid) { impl_->forget(uid); }

int EdsClients::connects() const { return impl_->connects.load(); }

}  // namespace orvane::pim
