/*
 * Asks the consent questions in GTK dialogs and runs the privacy steps of the application's start.
 * A request from a worker thread creates or joins a shared Question, has the main thread show it,
 * and waits on its condition variable; the launch questions use a callback instead, so the main
 * loop stays free. A response and a timeout both end in finish, which settles the question once,
 * wakes the waiters and runs the callbacks. install_privacy_shell must come before
 * run_privacy_startup, which relies on the prompt and the event sink it sets.
 */
#include "pim/consent_dialog.hpp"

#include <gtk/gtk.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lib/shell/chrome.hpp"
#include "lib/shell/main_window.hpp"
#include "lib/ui_lang.hpp"
#include "pim/consent_texts.hpp"
#include "pim/observer.hpp"
#include "pim/state.hpp"

namespace orvane::pim {

namespace {

using namespace std::chrono_literals;

// Runs `work` on the default main context: at once when the caller already owns it, otherwise
// queued without waiting. The work is called from GLib's C code, so the jobs that can fail by
// design catch their own exceptions.
void run_on_main(std::function<void()> work) {
  auto* job = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      job, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string ui_lang(StateRegistry& states) {
  auto ui = states.try_get<UiLangState>();
  return ui ? ui->raw() : "";
}

// One question on screen; every request for the same service while it shows shares it.
struct Question {
  // Guards `done` and `answer`, which waiting threads read; the dialog and the callbacks are left
  // to the main thread and need no lock.
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  // Stays empty when the question timed out or its window was closed without a choice.
  std::optional<bool> answer;
  GtkWidget* dialog = nullptr;  // main thread
  std::vector<std::function<void(std::optional<bool>)>> on_done;  // main thread
};

// Must be owned by a shared_ptr: queued jobs and the dialog's handler keep the prompt alive
// through shared_from_this.
class GtkConsentPrompt final : public ConsentPrompt, public std::enable_shared_from_this<GtkConsentPrompt> {
 public:
  // Blocks the calling thread, so it belongs off the main thread, whose loop has to deliver the
  // answer. The predicate covers spurious wakeups and a joined question that is already settled.
  std::optional<bool> ask(Service service, std::string_view lang, std::chrono::milliseconds limit) override {
    auto q = question(service, std::string(lang));
    std::unique_lock lock(q->mutex);
    if (q->cv.wait_for(lock, limit, [&] { return q->done; })) return q->answer;
    // finish locks this same mutex and could run inside run_on_main, so it is released first. The
    // timeout settles the question for everyone sharing it, not just for this caller.
    lock.unlock();
    // Unanswered in time: the question goes away.
    run_on_main([self = shared_from_this(), service, q] { self->finish(service, q, std::nullopt); });
    return std::nullopt;
  }

  // Main thread: asks and calls `done` with the answer, without a time limit.
  void ask_then(Service service, const std::string& lang, std::function<void(std::optional<bool>)> done) {
    auto q = question(service, lang);
    // On the main thread finish cannot run between this check and the push below, so the callback
    // is not missed.
    if (q->done) return done(q->answer);
    q->on_done.push_back(std::move(done));
  }

 private:
  std::shared_ptr<Question> question(Service service, const std::string& lang) {
    // Finding and filling the slot under one lock keeps two simultaneous requests from opening two
    // dialogs. On the main thread show runs with this mutex held, so show must not lock it.
    std::lock_guard lock(mutex_);
    auto& slot = open_[service];
    if (slot) return slot;
    slot = std::make_shared<Question>();
    auto q = slot;
    if (g_main_context_is_owner(g_main_context_default())) {
      show(service, lang, q);
    } else {
      run_on_main([self = shared_from_this(), service, lang, q] { self->show(service, lang, q); });
    }
    return q;
  }

  void show(Service service, const std::string& lang, const std::shared_ptr<Question>& q) {
    {
      std::lock_guard lock(q->mutex);
      // The waiting caller may have timed out before the main thread got here; a settled question
      // gets no dialog.
      if (q->done) return;
    }
    const ConsentTexts texts = consent_texts(service, lang);
    const std::string title(texts.title), message(texts.message), allow(texts.allow), deny(texts.deny);
    shell::AppWindow* main = shell::find_app_window("main");
    // The text goes through "%s" so that a percent sign in it is not read as a format directive.
    GtkWidget* dialog =
        gtk_message_dialog_new(main ? main->window : nullptr,
                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), deny.c_str(), GTK_RESPONSE_REJECT);
    gtk_dialog_add_button(GTK_DIALOG(dialog), allow.c_str(), GTK_RESPONSE_ACCEPT);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    q->dialog = dialog;
    // Owns the prompt and the question for as long as the signal connection exists; the
    // connection's destroy notification deletes it.
    struct Link {
      std::shared_ptr<GtkConsentPrompt> self;
      Service service;
      std::shared_ptr<Question> q;
    };
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer p) {
          auto* link = static_cast<Link*>(p);
          // Closing the dialog gives neither response below, so the answer stays empty and is not
          // taken for a refusal.
          std::optional<bool> answer;
          if (response == GTK_RESPONSE_ACCEPT) answer = true;
          if (response == GTK_RESPONSE_REJECT) answer = false;
          link->self->finish(link->service, link->q, answer);
        }),
        new Link{shared_from_this(), service, q}, +[](gpointer p, GClosure*) { delete static_cast<Link*>(p); },
        G_CONNECT_DEFAULT);
    std::fprintf(stderr, "[orvane] consent question shown: %s\n", title.c_str());
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
  }

  // Main thread.
  void finish(Service service, const std::shared_ptr<Question>& q, std::optional<bool> answer) {
    {
      std::lock_guard lock(q->mutex);
      // The first outcome wins: a timeout that arrives after a click, or the reverse, changes
      // nothing.
      if (q->done) return;
      q->done = true;
      q->answer = answer;
    }
    q->cv.notify_all();
    {
      std::lock_guard lock(mutex_);
      // The slot is cleared before the callbacks run, so a request made from one of them opens a
      // new question instead of joining this finished one.
      if (open_[service] == q) open_.erase(service);
    }
    // Null when the question ended before it was shown.
    if (GtkWidget* d = std::exchange(q->dialog, nullptr)) gtk_widget_destroy(d);
    auto callbacks = std::move(q->on_done);
    for (auto& cb : callbacks) cb(answer);
  }

  std::mutex mutex_;
  std::map<Service, std::shared_ptr<Question>> open_;
};

// Holds null until install_privacy_shell fills it, which ask_in_turn checks for.
std::shared_ptr<GtkConsentPrompt>& the_prompt() {
  static std::shared_ptr<GtkConsentPrompt> prompt;
  return prompt;
}

EventSink* g_events = nullptr;

// Main thread.
void open_privacy_on_main(const std::string& pane) {
  if (!shell::find_app_window("main")) throw std::runtime_error("주 창이 없습니다");
  shell::show_main_window();
  g_events->emit_to("main", kOpenPrivacyEvent, {{"pane", pane}});
}

void show_app_management_alert(const std::string& lang) {
  const auto texts = app_management_alert_texts(lang);
  const std::string message(texts.message), detail(texts.detail), open(texts.open), later(texts.later);
  shell::AppWindow* main = shell::find_app_window("main");
  GtkWidget* dialog = gtk_message_dialog_new(main ? main->window : nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), later.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), open.c_str(), GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer) {
                     // The alert is closed first; `response` was passed by value and stays usable
                     // after it. Exceptions are caught below because GTK's C code calls this
                     // handler.
                     gtk_widget_destroy(GTK_WIDGET(d));
                     if (response != GTK_RESPONSE_ACCEPT) return;
                     try {
                       open_privacy_on_main("appManagement");
                     } catch (const std::exception& e) {
                       std::fprintf(stderr, "[orvane] privacy settings not opened: %s\n", e.what());
                     }
                   }),
                   nullptr);
  gtk_widget_show_all(dialog);
}

void log_answer(const char* what, std::optional<bool> answer) {
  std::fprintf(stderr, "[orvane] %s consent request → %s\n", what,
               answer ? (*answer ? "granted" : "refused") : "unanswered");
}

// The launch-time questions, one after another (each only while undetermined).
void ask_in_turn(StateRegistry& states, std::vector<std::pair<Service, const char*>> rest) {
  if (rest.empty()) return;
  // Copied out of the list, so erasing the entry does not touch them.
  const auto [service, what] = rest.front();
  rest.erase(rest.begin());
  auto& state = states.get<PimState>();
  // A service already decided is passed over at once. With contacts authorized and the other two
  // undetermined, calendar is asked first and reminders from calendar's callback.
  if (state.consent().status(service) != kNotDetermined || !the_prompt()) return ask_in_turn(states, std::move(rest));
  // `rest` is captured by value because this call returns while the question is still open;
  // `states` is a reference and has to outlive it.
  the_prompt()->ask_then(service, ui_lang(states), [&states, service, what, rest](std::optional<bool> answer) {
    log_answer(what, answer);
    // Without an answer nothing is recorded, so the service stays undetermined and is asked again
    // at a later launch.
    if (answer) {
      try {
        states.get<PimState>().consent().record(service, *answer ? kAuthorized : kDenied);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "[orvane] %s consent not stored: %s\n", what, e.what());
      }
    }
    ask_in_turn(states, rest);
  });
}

void start_up_now(StateRegistry& states, EventSink& events, bool ask) {
  if (!ask) return;
  // Returns as soon as the first question is up, so the steps below do not wait for the answers.
  ask_in_turn(states, {{Service::Contacts, "Contacts"}, {Service::Calendar, "Calendar"}, {Service::Reminders, "Reminders"}});
  auto& state = states.get<PimState>();
  const std::string app_management = state.consent().status(Service::AppManagement);
  std::fprintf(stderr, "[orvane] App Management consent → %s\n", app_management.c_str());
  if (app_management == kDenied) show_app_management_alert(ui_lang(states));
  start_reminder_change_observer(state, events);
}

}  // namespace

void install_privacy_shell(StateRegistry& states, EventSink& events) {
  g_events = &events;
  the_prompt() = std::make_shared<GtkConsentPrompt>();
  auto& state = states.get<PimState>();
  state.set_prompt(the_prompt());
  state.open_privacy_settings = [](const std::string& pane) {
    // Shared with the queued job, which may still set the value after this caller has given up
    // waiting.
    auto done = std::make_shared<std::promise<std::string>>();
    auto result = done->get_future();
    run_on_main([pane, done] {
      try {
        open_privacy_on_main(pane);
        // An empty string stands for success; a failure crosses to the waiting thread as its
        // message and is thrown again there.
        done->set_value("");
      } catch (const std::exception& e) {
        done->set_value(e.what());
      }
    });
    if (result.wait_for(10s) != std::future_status::ready) throw std::runtime_error("주 창이 응답하지 않습니다");
    if (auto error = result.get(); !error.empty()) throw std::runtime_error(error);
  };
}

void run_privacy_startup(StateRegistry& states, EventSink& events, bool at_launch) {
  static bool once = false;
  if (once) return;
  once = true;
  // no questions at start (a WebDriver run): the observer follows the store once a command uses it
  if (!at_launch) return states.get<PimState>().observe_from_first_use(events);
  shell::AppWindow* main = shell::find_app_window("main");
  // With no main window, or one already in focus, the start goes ahead now; otherwise it waits
  // until the window first becomes active.
  if (!main || gtk_window_is_active(main->window)) return start_up_now(states, events, at_launch);
  // Carries the arguments to the signal handler and, once connecting has returned it, the
  // handler's own id. The handler frees it after its single start.
  struct Env {
    StateRegistry* states;
    EventSink* events;
    bool ask;
    gulong handler = 0;
  };
  auto* env = new Env{&states, &events, at_launch};
  env->handler = g_signal_connect(main->window, "notify::is-active", G_CALLBACK(+[](GtkWindow* w, GParamSpec*, gpointer p) {
                                    auto* e = static_cast<Env*>(p);
                                    // The property also notifies when focus is lost, which must
                                    // not start anything.
                                    if (!gtk_window_is_active(w)) return;
                                    // Disconnected before the start, because the dialogs opened
                                    // there move the focus and would trigger this handler again.
                                    g_signal_handler_disconnect(w, e->handler);
                                    start_up_now(*e->states, *e->events, e->ask);
                                    delete e;
                                  }),
                                  env);
}

}  // namespace orvane::pim

namespace orvane {

void register_pim_lifecycle(Lifecycle& lifecycle) {
  lifecycle.on_start([](StateRegistry& states, const StartContext& start) {
    pim::install_privacy_shell(states, start.events);
    pim::run_privacy_startup(states, start.events, start.at_launch);
  });
}

}  // namespace orvane
