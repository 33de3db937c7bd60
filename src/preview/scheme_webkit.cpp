/*
 * Answers the web view's requests for preview addresses without doing file system work on the main
 * thread. `on_request` packs the path and the state into a Job and starts a GTask; a worker thread
 * opens the file, and `on_opened` then finishes the request with a stream or a 404. The Job
 * belongs to the task and is used by one thread at a time: the worker until it returns its result,
 * the main thread after that.
 */
#include "preview/scheme_webkit.hpp"

#include <gio/gunixinputstream.h>

#include <memory>
#include <optional>
#include <string>

#include "preview/preview.hpp"
#include "preview/state.hpp"

namespace orvane {

namespace {

struct Job {
  // A share of its own keeps the state alive while the worker uses it.
  std::shared_ptr<PreviewState> state;
  std::string path;
  // Filled in by the worker; still empty afterwards when the request is refused.
  std::optional<preview::OpenedFile> file;
};

void finish_not_found(WebKitURISchemeRequest* request) {
  GInputStream* empty = g_memory_input_stream_new();
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(empty, 0);
  webkit_uri_scheme_response_set_status(response, 404, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(empty);
}

void finish_with_file(WebKitURISchemeRequest* request, preview::OpenedFile& file) {
  // TRUE makes the stream close the descriptor, so ownership is released from `file` first;
  // otherwise it would be closed twice.
  GInputStream* stream = g_unix_input_stream_new(file.release(), TRUE);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(file.size));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, file.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : preview::served_headers(file.content_type)) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The request takes references of its own, so these calls drop only the ones created here.
  g_object_unref(response);
  g_object_unref(stream);
}

// On a worker thread: the file system work of one request.
void open_on_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  job->file = preview::open_for_serving(*job->state, job->path);
  g_task_return_boolean(task, TRUE);
}

// Back on the main thread: hand the opened file (or the refusal) to the web view, which reads
// the stream asynchronously.
void on_opened(GObject* source, GAsyncResult* result, gpointer) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  if (job->file) {
    finish_with_file(request, *job->file);
  } else {
    finish_not_found(request);
  }
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<std::shared_ptr<PreviewState>*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto* job = new Job{*state, path ? path : "", std::nullopt};
  // The task holds a reference to the request until `on_opened` has run, so the request outlives
  // the worker's part.
  GTask* task = g_task_new(request, nullptr, on_opened, nullptr);
  // Deleting the Job also closes a file that was opened but never passed on to a stream.
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, open_on_worker);
  // The running task keeps its own reference, so dropping this one does not end it.
  g_object_unref(task);
}

}  // namespace

void register_preview_scheme(WebKitWebContext* context, StateRegistry& states) {
  auto state = states.try_get<PreviewState>();
  // Failing at registration shows a missing state at startup instead of at the first request.
  if (!state) throw std::logic_error("the preview scheme needs the PreviewState");
  // WebKit keeps one untyped pointer for the handler, so the shared pointer is put on the heap and
  // freed by the destroy callback when the registration ends.
  webkit_web_context_register_uri_scheme(context, preview::kScheme, on_request,
                                         new std::shared_ptr<PreviewState>(std::move(state)),
                                         [](gpointer p) { delete static_cast<std::shared_ptr<PreviewState>*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, preview::kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, preview::kScheme);
}

}  // namespace orvane
