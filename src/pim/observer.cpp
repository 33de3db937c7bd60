/*
 * Watches the desktop's calendars and task lists on a thread of its own and tells the event sink
 * when something in them changed. Signals of the registry and of one live view per source all end
 * in changed(), which only notes the time and starts a timer; the timer's tick decides when a
 * burst of changes becomes one event. Those callbacks run on the observer thread's main context
 * and so need no lock. The mutex covers only starting, readiness and stopping, which other threads
 * take part in.
 */
#include "pim/observer.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "pim/eds.hpp"
#include "pim/state.hpp"

namespace orvane::pim {

namespace {

using Clock = std::chrono::steady_clock;

bool observed_kind(ESource* source) {
  return e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR) ||
         e_source_has_extension(source, E_SOURCE_EXTENSION_TASK_LIST);
}

}  // namespace

struct StoreObserver::Impl {
  std::mutex mutex;
  std::condition_variable cv;
  bool started = false;
  bool ready = false;
  std::thread thread;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  EventSink* sink = nullptr;
  Timing timing;

  // The observer thread's own state.
  ESourceRegistry* registry = nullptr;
  // Holds one reference to each client and view, released by close_view. The view is null when the
  // client connected but gave no view.
  std::map<std::string, std::pair<ECalClient*, ECalClientView*>> views;  // by source UID
  bool pending = false;
  Clock::time_point last_change{}, first_change{}, last_emit{};
  GSource* timer = nullptr;

  void run() {
    // Must come before the registry and clients are made, so that their signals are delivered to
    // this context and run in this thread's loop.
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
      std::fprintf(stderr, "[orvane] store observer: calendar store unavailable: %s\n",
                   error ? error->message : "unknown error");
      g_clear_error(&error);
    } else {
      for (const char* ext : {E_SOURCE_EXTENSION_CALENDAR, E_SOURCE_EXTENSION_TASK_LIST}) {
        for (auto& s : list_sources(registry, ext, true)) open_view(s.get());
      }
      g_signal_connect(registry, "source-added", G_CALLBACK(on_source_up), this);
      g_signal_connect(registry, "source-enabled", G_CALLBACK(on_source_up), this);
      g_signal_connect(registry, "source-removed", G_CALLBACK(on_source_down), this);
      g_signal_connect(registry, "source-disabled", G_CALLBACK(on_source_down), this);
    }
    {
      std::lock_guard lock(mutex);
      // Set even when the registry could not be opened: ready means that the start-up is over, so
      // a waiter is not held up. The loop runs in that case too, and stop() works the same way.
      ready = true;
    }
    cv.notify_all();
    g_main_loop_run(loop);
    // Tear-down goes from the timer to the views to the registry, then runs what is still queued
    // before the context is popped. A change still waiting for its tick is dropped.
    if (timer) {
      g_source_destroy(timer);
      g_source_unref(timer);
      timer = nullptr;
    }
    for (auto& [uid, v] : views) close_view(v);
    views.clear();
    if (registry) {
      g_signal_handlers_disconnect_by_data(registry, this);
      g_object_unref(registry);
      registry = nullptr;
    }
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
  }

  void open_view(ESource* source) {
    const char* uid = e_source_get_uid(source);
    // The UID check keeps one view per source, since a source may come up twice: listed under both
    // extensions, or announced as added and again as enabled. A source with both extensions is
    // watched for events.
    if (!uid || views.count(uid) || !observed_kind(source)) return;
    const auto type = e_source_has_extension(source, E_SOURCE_EXTENSION_CALENDAR) ? E_CAL_CLIENT_SOURCE_TYPE_EVENTS
                                                                                   : E_CAL_CLIENT_SOURCE_TYPE_TASKS;
    GError* error = nullptr;
    EClient* client = nullptr;
    try {
      // The Ref returned by connect_calendar is a temporary that drops its reference at the end of
      // this statement, so a reference of our own is taken first.
      client = E_CLIENT(g_object_ref(connect_calendar(source, type).get()));
    } catch (const EdsError& e) {
      std::fprintf(stderr, "[orvane] store observer: %s\n", e.what());
    }
    ECalClientView* view = nullptr;
    if (client && e_cal_client_get_view_sync(E_CAL_CLIENT(client), "#t", &view, nullptr, &error)) {
      // Only changes count: the objects there already are not announced.
      e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
      g_signal_connect(view, "objects-added", G_CALLBACK(on_objects), this);
      g_signal_connect(view, "objects-modified", G_CALLBACK(on_objects), this);
      g_signal_connect(view, "objects-removed", G_CALLBACK(on_objects), this);
      e_cal_client_view_start(view, &error);
    }
    if (error) {
      std::fprintf(stderr, "[orvane] store observer: %s: %s\n", display_name(source).c_str(), error->message);
      g_clear_error(&error);
    }
    // After a failed connect nothing is stored, so a later signal for the same source tries again.
    if (client) views[uid] = {E_CAL_CLIENT(client), view};
  }

  static void close_view(std::pair<ECalClient*, ECalClientView*>& v) {
    if (v.second) {
      // Disconnected before the view stops, so that nothing it still sends reaches changed().
      g_signal_handlers_disconnect_matched(v.second, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                           reinterpret_cast<gpointer>(on_objects), nullptr);
      e_cal_client_view_stop(v.second, nullptr);
      g_object_unref(v.second);
    }
    if (v.first) g_object_unref(v.first);
  }

  static void on_objects(ECalClientView*, gpointer, gpointer self) { static_cast<Impl*>(self)->changed(); }

  static void on_source_up(ESourceRegistry*, ESource* source, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    // A source added while disabled is passed over here; the source-enabled signal brings it back.
    if (!observed_kind(source) || !e_source_get_enabled(source)) return;
    impl->open_view(source);
    impl->changed();
  }

  static void on_source_down(ESourceRegistry*, ESource* source, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (!observed_kind(source)) return;
    const char* uid = e_source_get_uid(source);
    if (auto it = uid ? impl->views.find(uid) : impl->views.end(); it != impl->views.end()) {
      close_view(it->second);
      impl->views.erase(it);
    }
    // Reported even if no view was open, as the set of sources itself has changed.
    impl->changed();
  }

  void changed() {
    const auto now = Clock::now();
    // first_change stays at the start of the burst while last_change moves with every change;
    // on_tick needs both. One timer serves the whole burst.
    if (!pending) first_change = now;
    pending = true;
    last_change = now;
    if (!timer) {
      timer = g_timeout_source_new(25);
      g_source_set_callback(timer, on_tick, this, nullptr);
      g_source_attach(timer, context);
    }
  }

  // Emits once the burst has been quiet long enough or has lasted for the spacing, but never
  // closer than the spacing to the last event. If quiet were 100 ms and spacing 1 s, changes at 0
  // and 60 ms would give one event at the tick near 175 ms, while changes every 50 ms without end
  // would give about one a second.
  static gboolean on_tick(gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const auto now = Clock::now();
    const bool quiet = now - impl->last_change >= impl->timing.quiet;
    const bool long_burst = now - impl->first_change >= impl->timing.spacing;
    const bool spaced = now - impl->last_emit >= impl->timing.spacing;
    if (!(quiet || long_burst) || !spaced) return G_SOURCE_CONTINUE;
    impl->last_emit = now;
    impl->pending = false;
    // An exception must not travel through GLib's C frames, which called this function.
    try {
      impl->sink->emit(kRemindersChangedEvent, {{"id", ""}, {"change", "store"}});
    } catch (...) {
    }
    // Drops our own reference; the return value makes the context drop its one. With timer null,
    // the next change starts a new timer.
    g_source_unref(impl->timer);
    impl->timer = nullptr;
    return G_SOURCE_REMOVE;
  }
};

StoreObserver::StoreObserver() : impl_(std::make_unique<Impl>()) {}

StoreObserver::~StoreObserver() { stop(); }

bool StoreObserver::start(EventSink& sink) { return start(sink, Timing{}); }

// Works once per object: started is never reset, so a call after stop() returns false too. The
// sink is kept by address and must outlive the thread. Context and loop are made here, before the
// thread, so that stop() can use them at once.
bool StoreObserver::start(EventSink& sink, Timing timing) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->started) return false;
  impl_->started = true;
  impl_->sink = &sink;
  impl_->timing = timing;
  impl_->context = g_main_context_new();
  impl_->loop = g_main_loop_new(impl_->context, FALSE);
  impl_->thread = std::thread([impl = impl_.get()] {
    pthread_setname_np(pthread_self(), "pim-observer");
    impl->run();
  });
  return true;
}

// False when patience runs out, which is also the result, after the full wait, if start() was
// never called.
bool StoreObserver::wait_ready(std::chrono::milliseconds patience) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->cv.wait_for(lock, patience, [&] { return impl_->ready; });
}

// The thread is moved out under the lock, so only one caller joins it, and joined outside the
// lock, because run() takes the same mutex to set ready and would otherwise deadlock. Not to be
// called from the observer thread, which cannot join itself.
void StoreObserver::stop() {
  std::thread thread;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->thread.joinable()) return;
    thread = std::move(impl_->thread);
  }
  // The loop may not run yet: the quit waits in its context until it does.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      +[](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      impl_->loop, nullptr);
  g_source_attach(quit, impl_->context);
  g_source_unref(quit);
  thread.join();
  // Only after the join, since run() uses both until its end.
  g_main_loop_unref(impl_->loop);
  g_main_context_unref(impl_->context);
  impl_->loop = nullptr;
  impl_->context = nullptr;
}

// The result is ignored: a repeated call finds the observer started and changes nothing.
void start_reminder_change_observer(PimState& state, EventSink& sink) { state.observer().start(sink); }

}  // namespace orvane::pim
