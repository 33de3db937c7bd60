#include "lib/shell/channel.hpp"

#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/capability.hpp"
#include "lib/context.hpp"
#include "lib/shell/channel_scripts.hpp"
#include "lib/shell/main_window.hpp"

namespace orvane::shell {

namespace {

// A terminal output payload as the event router serialises it: {"data":"…","id":"…"}.
constexpr std::string_view kOutputPrefix = R"({"data":")";
constexpr std::string_view kOutputMiddle = R"(","id":)";

// The text and the id (as JSON) of a terminal output payload; false for any other shape. Inside
// the escaped data every quote follows a backslash, so the middle occurs only where the data ends.
bool split_output(std::string_view payload, std::string& text, std::string& id) {
  if (!payload.starts_with(kOutputPrefix) || !payload.ends_with("\"}")) return false;
  auto middle = payload.find(kOutputMiddle, kOutputPrefix.size());
  if (middle == std::string_view::npos) return false;
  std::string_view quoted = payload.substr(kOutputPrefix.size() - 1, middle + 2 - kOutputPrefix.size());
  std::string_view id_part =
      payload.substr(middle + kOutputMiddle.size(), payload.size() - 1 - middle - kOutputMiddle.size());
  if (id_part.size() < 2 || id_part.front() != '"') return false;
  try {
    text = nlohmann::json::parse(quoted).get<std::string>();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  id = id_part;
  return true;
}

// A string variant of `text`'s bytes, without a copy: the variant owns the string.
GVariant* string_variant(std::string text) {
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(owned->c_str(), owned->size() + 1,
                                             +[](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GVariant* v = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE);
  g_bytes_unref(bytes);
  return v;
}

// A streamed answer handed to the page in pieces of about kPieceBytes, each cut after a whole
// UTF-8 character (the bytes of a character cut short go with the next piece). An answer that
// ends within its first piece goes whole, as before.
constexpr std::size_t kPieceBytes = 4u << 20;

class Pieces {
 public:
  explicit Pieces(std::shared_ptr<AnswerStream> stream) : stream_(std::move(stream)) {}

  // The next piece into `out` (true), or false at the end; `ended()` tells whether the stream has
  // nothing more. On the thread that reads the stream; one call at a time.
  bool next(std::string& out) {
    out.swap(carry_);
    carry_.clear();
    while (!ended_ && out.size() < kPieceBytes) {
      if (!stream_->next(out)) ended_ = true;
    }
    if (!ended_) {
      // the start of the last character, and whether all of its bytes are here
      std::size_t start = out.size();
      while (start > 0 && out.size() - start < 4 && (static_cast<unsigned char>(out[start - 1]) & 0xC0) == 0x80) --start;
      if (start > 0) {
        const auto lead = static_cast<unsigned char>(out[start - 1]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (out.size() - (start - 1) < length) {
          carry_.assign(out, start - 1, std::string::npos);
          out.resize(start - 1);
        }
      }
    }
    if (ended_) stream_.reset();
    return !out.empty();
  }
  bool ended() const { return ended_ && carry_.empty(); }

 private:
  std::shared_ptr<AnswerStream> stream_;
  std::string carry_;
  bool ended_ = false;
};

}  // namespace

class WindowChannel : public std::enable_shared_from_this<WindowChannel> {
 public:
  WindowChannel(AppWindow& window, ChannelHost& host) : window_(&window), host_(host) {
    g_weak_ref_init(&view_, nullptr);
  }
  ~WindowChannel() { g_weak_ref_clear(&view_); }

  void attach(WebKitWebView* view) {
    g_weak_ref_set(&view_, view);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer p) {
                       // A new page starts with no listeners and has not mounted yet.
                       if (event == WEBKIT_LOAD_STARTED) static_cast<WindowChannel*>(p)->reset_page();
                     }),
                     this);
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    host_.router->remove_window(label_);
    window_ = nullptr;
  }

  // Main thread: one message from the isolated world.
  gboolean on_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    if (closed_ || !from_app_page()) {
      webkit_script_message_reply_return_error_message(reply, "the command channel is closed");
      return TRUE;
    }
    JSCContext* ctx = jsc_value_get_context(message);
    // "r" when the page has mounted; "c", the command name and its JSON arguments for a call,
    // separated by line feeds.
    std::string text = to_string(message);
    if (text.rfind("p\n", 0) == 0) {
      pull(ctx, reply, text.substr(2));
      return TRUE;
    }
    if (text == "r") {
      reply_value(ctx, reply, Answer::result(nullptr));
      if (!ready_sent_) {
        ready_sent_ = true;
        if (host_.on_page_ready && window_) host_.on_page_ready(*window_);
      }
      return TRUE;
    }
    auto first = text.find('\n');
    auto second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    if (text.rfind("c\n", 0) != 0 || second == std::string::npos) {
      webkit_script_message_reply_return_error_message(reply, "malformed command call");
      return TRUE;
    }
    std::string name = text.substr(first + 1, second - first - 1);
    CallArgs args = CallArgs::parse(std::string_view(text).substr(second + 1));
    text.clear();
    text.shrink_to_fit();

    webkit_script_message_reply_ref(reply);
    g_object_ref(ctx);
    auto self = shared_from_this();
    Reply answer = [self, reply, ctx](Answer a) {
      // A streamed answer's first piece is read here, on the thread that ran the command. An
      // answer that ends within it goes whole; a longer one is kept, and the page is answered
      // with its number and asks for its pieces.
      std::shared_ptr<std::string> text;
      std::uint64_t kept = 0;
      if (a.ok && a.stream) {
        auto pieces = std::make_shared<Pieces>(std::move(a.stream));
        text = std::make_shared<std::string>();
        pieces->next(*text);
        if (!pieces->ended()) {
          kept = self->keep(pieces, std::move(*text));
          text.reset();
        }
      }
      on_main_thread([reply, ctx, a = std::move(a), text, kept] {
        if (kept)
          reply_stream_number(ctx, reply, kept);
        else if (text)
          reply_json_text(ctx, reply, *text);
        else
          reply_value(ctx, reply, a);
        webkit_script_message_reply_unref(reply);
        g_object_unref(ctx);
      });
    };

    if (name.starts_with("plugin:")) {
      if (!capability_allows(label_, name) || !host_.facility || !window_) {
        answer(Answer::error("Command " + name + " not allowed by ACL"));
      } else if (name == "plugin:event|listen" || name == "plugin:event|unlisten") {
        answer(listen(name == "plugin:event|listen", args.value));
      } else {
        host_.facility(*window_, name, args.value, std::move(answer));
      }
      return TRUE;
    }
    host_.dispatcher->dispatch_parsed(name, std::move(args), label_, std::move(answer), AnswerForm::Stream);
    return TRUE;
  }

  // Any thread: an event for this window. Events are queued and go to the page as one script;
  // the receipts are kept until the page has run that script and its listeners' promises have
  // settled. While the page has no batch still to run, the queue goes at the next main-loop
  // iteration (a keystroke's echo is not held back); while it has one, the queue waits until
  // that batch is done or a frame's time has passed, so a stream of output goes as a few large
  // batches rather than one per read. A session's output is taken out of its JSON here, on the
  // emitting thread: the page gets the text itself and its main thread does not parse it.
  void deliver(const std::string& name, const std::string& payload, WindowEventRouter::Receipt receipt) {
    Queued q{name, {}, {}, std::move(receipt), false};
    if (name == "terminal://output" && split_output(payload, q.text, q.output_id))
      q.output = true;
    else
      q.payload = payload;
    bool schedule = false;
    {
      std::lock_guard lock(queue_mutex_);
      queue_.push_back(std::move(q));
      schedule = !flush_scheduled_;
      flush_scheduled_ = true;
    }
    if (!schedule) return;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer p) -> gboolean {
          (*static_cast<std::shared_ptr<WindowChannel>*>(p))->flush_when_due();
          return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<WindowChannel>(shared_from_this()),
        +[](gpointer p) { delete static_cast<std::shared_ptr<WindowChannel>*>(p); });
  }

  const std::string& label() const { return label_; }
  void set_label(std::string label) { label_ = std::move(label); }

 private:
  // Answers with the decoded JSON value, or rejects with the error message. A string result
  // goes over as it is; anything else as JSON that WebKit decodes into the page's value.
  static void reply_value(JSCContext* ctx, WebKitScriptMessageReply* reply, const Answer& answer) {
    auto dump = [](const nlohmann::json& v) {
      // Invalid UTF-8 in a result or message is replaced rather than failing the answer.
      return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    if (!answer.ok) {
      std::string message = answer.value.is_string() ? answer.value.get<std::string>() : dump(answer.value);
      if (!g_utf8_validate(message.data(), static_cast<gssize>(message.size()), nullptr)) {
        message = dump(nlohmann::json(message)).substr(1);
        message.pop_back();
      }
      webkit_script_message_reply_return_error_message(reply, message.c_str());
      return;
    }
    JSCValue* value = nullptr;
    if (answer.value.is_string()) {
      const auto& s = answer.value.get_ref<const std::string&>();
      if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) {
        GBytes* bytes = g_bytes_new_static(s.data(), s.size());
        value = jsc_value_new_string_from_bytes(ctx, bytes);
        g_bytes_unref(bytes);
      }
    } else if (answer.value.is_object() || answer.value.is_array()) {
      reply_json_text(ctx, reply, dump(answer.value));
      return;
    }
    if (!value) value = jsc_value_new_from_json(ctx, dump(answer.value).c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  // Answers with the number of a kept stream ({"orvane:stream": n}), whose pieces the page asks for.
  static void reply_stream_number(JSCContext* ctx, WebKitScriptMessageReply* reply, std::uint64_t n) {
    JSCValue* value = jsc_value_new_from_json(ctx, nlohmann::json{{"orvane:stream", n}}.dump().c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  // Answers with an object or array given as its JSON text. The text crosses to the page as one
  // string ({"orvane:text": text}) that the page parses once: building the value here would make
  // every object of it in this process's script context, then copy it to the web process and
  // again from the isolated world to the page's, which for a listing of thousands of entries
  // costs many times the command itself. A text that is not valid UTF-8 is decoded here as before.
  static void reply_json_text(JSCContext* ctx, WebKitScriptMessageReply* reply, const std::string& text) {
    JSCValue* value = nullptr;
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
      GBytes* bytes = g_bytes_new_static(text.data(), text.size());
      JSCValue* string = jsc_value_new_string_from_bytes(ctx, bytes);
      g_bytes_unref(bytes);
      value = jsc_value_new_object(ctx, nullptr, nullptr);
      jsc_value_object_set_property(value, "orvane:text", string);
      g_object_unref(string);
    } else {
      value = jsc_value_new_from_json(ctx, text.c_str());
    }
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  static std::string to_string(JSCValue* v) {
    std::string out;
    if (!jsc_value_is_string(v)) return out;
    GBytes* bytes = jsc_value_to_string_as_bytes(v);
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    out.assign(data ? data : "", size);
    g_bytes_unref(bytes);
    return out;
  }

  // The native check: the message came from this window's view while it shows an application
  // page (the isolated world has already checked frame and origin).
  bool from_app_page() {
    WebKitWebView* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
    if (!view) return false;
    const char* uri = webkit_web_view_get_uri(view);
    bool ok = uri && std::string_view(uri).starts_with(std::string(kAppOrigin) + "/");
    g_object_unref(view);
    return ok && is_app_window(label_);
  }

  Answer listen(bool add, const nlohmann::json& args) {
    if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
      return Answer::error("invalid args `event` for command `plugin:event|" +
                           std::string(add ? "listen" : "unlisten") + "`: command " + (add ? "listen" : "unlisten") +
                           " missing required key event");
    }
    std::string event = args["event"];
    if (add) {
      ++listened_[event];
    } else if (auto it = listened_.find(event); it != listened_.end() && --it->second <= 0) {
      listened_.erase(it);
    }
    return Answer::result(nullptr);
  }

  void reset_page() {
    listened_.clear();
    ready_sent_ = false;
    // the answers a page left unread go with it
    std::lock_guard lock(streams_mutex_);
    streams_.clear();
  }

  // A streamed answer kept for the page, its first piece read; answers its number. Any thread.
  struct Kept {
    std::shared_ptr<Pieces> pieces;
    std::string first;
  };
  std::uint64_t keep(std::shared_ptr<Pieces> pieces, std::string first) {
    std::lock_guard lock(streams_mutex_);
    const std::uint64_t n = ++last_stream_;
    streams_[n] = std::make_shared<Kept>(Kept{std::move(pieces), std::move(first)});
    return n;
  }

  // Main thread: the page asks for the next piece of the kept answer `number`: a text, or null
  // after the last (the answer is then forgotten). The stream is read on a thread of its own.
  void pull(JSCContext* ctx, WebKitScriptMessageReply* reply, const std::string& number) {
    std::shared_ptr<Kept> kept;
    std::uint64_t n = 0;
    try {
      n = std::stoull(number);
    } catch (const std::exception&) {
    }
    {
      std::lock_guard lock(streams_mutex_);
      if (auto it = streams_.find(n); it != streams_.end()) kept = it->second;
    }
    if (!kept) {
      webkit_script_message_reply_return_error_message(reply, "the answer's stream is gone");
      return;
    }
    webkit_script_message_reply_ref(reply);
    g_object_ref(ctx);
    auto self = shared_from_this();
    std::thread([self, kept, n, reply, ctx] {
      auto piece = std::make_shared<std::string>();
      bool more;
      if (!kept->first.empty()) {
        piece->swap(kept->first);
        more = true;
      } else {
        more = kept->pieces->next(*piece);
      }
      on_main_thread([self, n, reply, ctx, piece, more] {
        if (more) {
          GBytes* bytes = g_bytes_new_static(piece->data(), piece->size());
          JSCValue* value = jsc_value_new_string_from_bytes(ctx, bytes);
          g_bytes_unref(bytes);
          webkit_script_message_reply_return_value(reply, value);
          g_object_unref(value);
        } else {
          {
            std::lock_guard lock(self->streams_mutex_);
            self->streams_.erase(n);
          }
          JSCValue* value = jsc_value_new_null(ctx);
          webkit_script_message_reply_return_value(reply, value);
          g_object_unref(value);
        }
        webkit_script_message_reply_unref(reply);
        g_object_unref(ctx);
      });
    }).detach();
  }

  struct Queued {
    std::string name;
    std::string payload;    // the JSON payload of any event but a session's output
    std::string text;       // a session's output: its text
    WindowEventRouter::Receipt receipt;
    bool output;
    std::string output_id;  // and its id, as JSON
  };

  // How long queued events wait for the page's batch in hand before they go anyway.
  static constexpr gint64 kHoldUs = 16'000;

  // Main thread: sends the queue now, or, while the page is running a batch that went less than
  // kHoldUs ago, once that batch is done or the time is up.
  void flush_when_due() {
    if (in_page_ > 0) {
      const gint64 waited = g_get_monotonic_time() - sent_us_;
      if (waited < kHoldUs) {
        if (!hold_timer_) {
          hold_timer_ = g_timeout_add_full(
              G_PRIORITY_DEFAULT, static_cast<guint>((kHoldUs - waited + 999) / 1000),
              +[](gpointer p) -> gboolean {
                auto& self = *static_cast<std::shared_ptr<WindowChannel>*>(p);
                self->hold_timer_ = 0;
                self->flush_when_due();
                return G_SOURCE_REMOVE;
              },
              new std::shared_ptr<WindowChannel>(shared_from_this()),
              +[](gpointer p) { delete static_cast<std::shared_ptr<WindowChannel>*>(p); });
        }
        return;
      }
    }
    if (hold_timer_) {
      g_source_remove(hold_timer_);
      hold_timer_ = 0;
    }
    flush();
  }

  // Main thread: the page has run a batch; what waited for it goes now.
  void batch_done() {
    if (in_page_ > 0) --in_page_;
    bool waiting;
    {
      std::lock_guard lock(queue_mutex_);
      waiting = flush_scheduled_;
    }
    if (waiting && in_page_ == 0) flush_when_due();
  }

  // Main thread: runs the queued events in the page as one script. A session's consecutive
  // output chunks go as one event, whose text goes beside the JSON list as a string argument of
  // its own ("0", "1", … of `texts`), and the list holds [name, {"id": …}, its text's key].
  void flush() {
    std::vector<Queued> batch;
    {
      std::lock_guard lock(queue_mutex_);
      batch.swap(queue_);
      flush_scheduled_ = false;
    }
    if (closed_ || batch.empty()) return;
    WebKitWebView* view = static_cast<WebKitWebView*>(g_weak_ref_get(&view_));
    if (!view) return;
    auto receipts = std::make_unique<std::vector<WindowEventRouter::Receipt>>();
    std::string list = "[";
    GVariantDict texts;
    g_variant_dict_init(&texts, nullptr);
    int text_count = 0;
    std::string joined;                      // the text of the output being joined
    const std::string* joined_id = nullptr;  // and its id
    auto comma = [&] {
      if (list.size() > 1) list += ',';
    };
    auto close_joined = [&] {
      if (!joined_id) return;
      const std::string key = std::to_string(text_count++);
      comma();
      list += "[\"terminal://output\",{\"id\":" + *joined_id + "}," + key + "]";
      g_variant_dict_insert_value(&texts, key.c_str(), string_variant(std::move(joined)));
      joined.clear();
      joined_id = nullptr;
    };
    for (auto& q : batch) {
      if (!listened_.contains(q.name)) continue;
      receipts->push_back(std::move(q.receipt));
      if (q.output) {
        if (joined_id && *joined_id != q.output_id) close_joined();
        if (!joined_id) {
          joined_id = &q.output_id;
          joined = std::move(q.text);
        } else {
          joined += q.text;
        }
        continue;
      }
      close_joined();
      comma();
      list += "[" + nlohmann::json(q.name).dump() + "," + q.payload + "]";
    }
    close_joined();
    list += ']';
    if (receipts->empty()) {
      g_variant_dict_clear(&texts);
      g_object_unref(view);
      return;
    }
    // The list goes as a text argument that the page parses as JSON: one function body for every
    // batch, and JSON is read faster than script source.
    static constexpr std::string_view kBody =
        "const o = window.__ORVANE__; if (!o || !o.__emitAll) return null;"
        "const events = JSON.parse(batch);"
        "for (const e of events) if (e.length > 2) e[1].data = texts[e[2]];"
        "return o.__emitAll(events);";
    GVariantDict args;
    g_variant_dict_init(&args, nullptr);
    g_variant_dict_insert_value(&args, "batch", string_variant(std::move(list)));
    g_variant_dict_insert_value(&args, "texts", g_variant_dict_end(&texts));
    struct InPage {
      std::shared_ptr<WindowChannel> channel;
      std::vector<WindowEventRouter::Receipt> receipts;
    };
    ++in_page_;
    sent_us_ = g_get_monotonic_time();
    webkit_web_view_call_async_javascript_function(
        view, kBody.data(), static_cast<gssize>(kBody.size()), g_variant_dict_end(&args), nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer p) {
          // The page has run the batch and its listeners' promises have settled: the receipts go.
          std::unique_ptr<InPage> done(static_cast<InPage*>(p));
          GError* error = nullptr;
          JSCValue* value =
              webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (value) g_object_unref(value);
          if (error) g_error_free(error);
          done->receipts.clear();
          done->channel->batch_done();
        },
        new InPage{shared_from_this(), std::move(*receipts)});
    g_object_unref(view);
  }

  AppWindow* window_;
  ChannelHost& host_;
  std::string label_;
  GWeakRef view_;
  std::map<std::string, int, std::less<>> listened_;  // main thread only
  std::mutex queue_mutex_;                            // guards queue_ and flush_scheduled_
  std::vector<Queued> queue_;
  bool flush_scheduled_ = false;
  int in_page_ = 0;         // batches sent that the page has not finished; main thread only
  gint64 sent_us_ = 0;      // when the last batch went; main thread only
  guint hold_timer_ = 0;    // the timer of a held queue; main thread only
  bool ready_sent_ = false;
  bool closed_ = false;
  std::mutex streams_mutex_;  // guards streams_ and last_stream_
  std::map<std::uint64_t, std::shared_ptr<Kept>> streams_;
  std::uint64_t last_stream_ = 0;
};

void queue_on_main_thread(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      +[](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

void on_main_thread(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::shared_ptr<WindowChannel> install_channel(WebKitUserContentManager* content, AppWindow& window,
                                               ChannelHost& host) {
  auto channel = std::make_shared<WindowChannel>(window, host);
  channel->set_label(window.label);

  const char* allow[] = {"orvane://localhost/*", nullptr};
  WebKitUserScript* isolated =
      webkit_user_script_new_for_world(kIsolatedScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kChannelWorld, allow, nullptr);
  std::string page(kPageScript);
  page.replace(page.find("%LABEL%"), 7, nlohmann::json(window.label).dump());
  WebKitUserScript* page_script = webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, isolated);
  webkit_user_content_manager_add_script(content, page_script);
  webkit_user_script_unref(isolated);
  webkit_user_script_unref(page_script);

  std::string signal = std::string("script-message-with-reply-received::") + kChannelHandler;
  // The handler keeps the channel alive for as long as the content manager exists.
  g_signal_connect_data(
      content, signal.c_str(),
      G_CALLBACK(
          +[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer p) -> gboolean {
            return (*static_cast<std::shared_ptr<WindowChannel>*>(p))->on_message(message, reply);
          }),
      new std::shared_ptr<WindowChannel>(channel),
      +[](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<WindowChannel>*>(p); }, GConnectFlags(0));
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannelHandler, kChannelWorld);

  std::weak_ptr<WindowChannel> weak = channel;
  host.router->add_window(window.label, WindowEventRouter::TrackedDeliver(
                                            [weak](const std::string& name, const std::string& payload,
                                                   WindowEventRouter::Receipt receipt) {
                                              if (auto c = weak.lock()) c->deliver(name, payload, std::move(receipt));
                                            }));
  return channel;
}

void attach_view(const std::shared_ptr<WindowChannel>& channel, WebKitWebView* view) { channel->attach(view); }

void close_channel(const std::shared_ptr<WindowChannel>& channel) { channel->close(); }

}  // namespace orvane::shell
