/*
 * Runs an HTTP server on libmicrohttpd and hands each accepted request to one handler, which
 * answers at once or later through a callback. For a late answer the connection is suspended; the
 * callback stores the answer and resumes the connection, and the library calls OnRequest again to
 * send it. The request's state is an Exchange, shared by the library's callbacks and the
 * handler's, with a mutex guarding what both sides touch. When a request ends, one line about it
 * is logged and the library's hold on the Exchange is released.
 */
#include "quillon/server/http_daemon.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace quillon {

// One request from its first callback to its log line. The mutex guards connection, suspended and
// answer, which a handler's thread may touch; the last four fields, from start on, serve the log.
// It is held by shared_ptr, because the handler's callback may live longer than the connection.
struct HttpDaemon::Exchange {
  std::mutex mutex;
  MHD_Connection* connection = nullptr;  // while the library keeps it
  bool suspended = false;
  std::optional<Answer> answer;  // arrived while suspended
  HttpRequest request;
  std::chrono::steady_clock::time_point start;
  int status = 0;
  std::size_t bytes = 0;
  std::string firstReason;
};

namespace {

using Exchange = HttpDaemon::Exchange;
using Holder = std::shared_ptr<Exchange>;

// What a connection keeps between the library's callbacks: the request
// target exactly as sent (the library's own copy is split and decoded).
struct ConnectionContext {
  std::string target;
};

// Gives the client as address and port for the log, or "-" when the library knows no address.
// Ports are stored in network byte order, hence ntohs.
std::string PeerOf(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "-";
  char host[INET6_ADDRSTRLEN] = "-";
  int port = 0;
  if (info->client_addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(info->client_addr);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    port = ntohs(in->sin_port);
  } else if (info->client_addr->sa_family == AF_INET6) {
    const auto* in = reinterpret_cast<const sockaddr_in6*>(info->client_addr);
    inet_ntop(AF_INET6, &in->sin6_addr, host, sizeof host);
    port = ntohs(in->sin6_port);
  }
  return std::string(host) + ":" + std::to_string(port);
}

// Copies the next piece of the body, at most max bytes from pos. With full blocks of 65536 bytes,
// a body of 100000 goes out as 65536 and then 34464.
ssize_t ReadBody(void* cls, uint64_t pos, char* buf, size_t max) {
  const auto* body = static_cast<const std::string*>(cls);
  if (pos >= body->size()) return MHD_CONTENT_READER_END_OF_STREAM;
  const std::size_t n = std::min<std::size_t>(max, body->size() - pos);
  std::memcpy(buf, body->data() + pos, n);
  return static_cast<ssize_t>(n);
}

void FreeBody(void* cls) { delete static_cast<std::string*>(cls); }

MHD_Result Queue(Exchange& x, MHD_Connection* c, Answer a) {
  // Noted for the log line before the body is moved away. For a status other than 200 the body's
  // first line serves as the reason; with no line break that is the whole body.
  x.status = a.status;
  x.bytes = a.body.size();
  if (a.status != 200) x.firstReason = a.body.substr(0, a.body.find('\n'));
  // The body must live until the last byte is sent, long after this function returns. Once the
  // response exists it owns the body and frees it through FreeBody; only when creating it fails is
  // it deleted here.
  auto* body = new std::string(std::move(a.body));
  MHD_Response* r =
      MHD_create_response_from_callback(body->size(), 64 * 1024, ReadBody, body, FreeBody);
  if (!r) {
    delete body;
    return MHD_NO;
  }
  MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, a.contentType.c_str());
  MHD_add_response_header(r, MHD_HTTP_HEADER_SERVER, "quillon-server");
  for (const auto& [name, value] : a.headers)
    MHD_add_response_header(r, name.c_str(), value.c_str());
  const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(a.status), r);
  // Gives up only this function's reference. A queued response is kept by the library until it is
  // sent; if queueing failed, the response and its body are freed here.
  MHD_destroy_response(r);
  return ok;
}

// The library calls this several times for one request. The first call finds *conCls empty,
// creates the Exchange and asks the handler; later calls find the Exchange and send the answer if
// it has come.
MHD_Result OnRequest(void* cls, MHD_Connection* c, const char* url, const char* method,
                     const char* version, const char* /*upload*/, size_t* uploadSize,
                     void** conCls) {
  auto* daemon = static_cast<HttpDaemon*>(cls);
  if (auto* holder = static_cast<Holder*>(*conCls)) {
    Exchange& x = **holder;
    *uploadSize = 0;  // request bodies are not read: no request of ours has one
    std::unique_lock<std::mutex> lock(x.mutex);
    // Returning MHD_YES with nothing queued asks the library to call again.
    if (!x.answer) return MHD_YES;
    Answer a = std::move(*x.answer);
    x.answer.reset();
    lock.unlock();
    return Queue(x, c, std::move(a));
  }
  // The library can keep only a plain pointer, so the shared_ptr itself is put on the heap;
  // OnCompleted deletes it.
  auto* holder = new Holder(std::make_shared<Exchange>());
  *conCls = holder;
  Exchange& x = **holder;
  x.connection = c;
  x.start = std::chrono::steady_clock::now();
  x.request.method = method;
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  const auto* context =
      info ? static_cast<const ConnectionContext*>(info->socket_context) : nullptr;
  x.request.target = context ? context->target : url;
  x.request.peer = PeerOf(c);
  const char* encoding =
      MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING);
  x.request.acceptsGzip = encoding && AcceptsGzip(encoding);
  const MHD_ConnectionInfo* head =
      MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  // The version and the head's size are checked before the handler is asked, so a refused request
  // never reaches it.
  if (std::strcmp(version, MHD_HTTP_VERSION_1_1) != 0 &&
      std::strcmp(version, MHD_HTTP_VERSION_1_0) != 0)
    return Queue(x, c, TextAnswer(400, {"Неверная версия HTTP"}));
  if (head && head->header_size > kMaxRequestHead)
    return Queue(x, c,
                 TextAnswer(431, {"Заголовок запроса длиннее " + std::to_string(kMaxRequestHead) +
                                  " байт"}));
  // Held while the handler runs, so that an answer from another thread waits until the connection
  // is suspended and marked so. Without it the answer could come in between, see suspended still
  // false and never resume the connection. For the same reason the handler must return an
  // immediate answer and not pass it to the callback before returning.
  std::unique_lock<std::mutex> lock(x.mutex);
  const Holder shared = *holder;
  std::optional<Answer> now = daemon->handler()(x.request, [shared](Answer a) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    // The request has already ended, for example because the client left, so the late answer is
    // dropped.
    if (!shared->connection) return;
    shared->answer = std::move(a);
    if (shared->suspended) {
      shared->suspended = false;
      MHD_resume_connection(shared->connection);
    }
  });
  if (!now) {
    MHD_suspend_connection(c);
    x.suspended = true;
    return MHD_YES;
  }
  lock.unlock();
  return Queue(x, c, std::move(*now));
}

// Null stands for a normal end, for which the log line gets no remark.
const char* EndText(MHD_RequestTerminationCode toe) {
  switch (toe) {
    case MHD_REQUEST_TERMINATED_COMPLETED_OK: return nullptr;
    case MHD_REQUEST_TERMINATED_TIMEOUT_REACHED: return "истекло время";
    case MHD_REQUEST_TERMINATED_DAEMON_SHUTDOWN: return "сервер останавливается";
    case MHD_REQUEST_TERMINATED_CLIENT_ABORT: return "клиент ушёл";
    default: return "ошибка соединения";
  }
}

void OnCompleted(void* cls, MHD_Connection*, void** conCls, MHD_RequestTerminationCode toe) {
  auto* holder = static_cast<Holder*>(*conCls);
  if (!holder) return;
  Exchange& x = **holder;
  {
    // Taken so that a late answer either finishes with the connection before this or finds it
    // null. It never resumes a connection that is gone.
    std::lock_guard<std::mutex> lock(x.mutex);
    x.connection = nullptr;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - x.start)
                      .count();
  // Method and target come from the client and are escaped before they are logged. A status of 0
  // means that no answer was queued and is shown as "-".
  std::string line = x.request.peer + " " + EscapeForLog(x.request.method) + " " +
                     EscapeForLog(x.request.target) + " -> " +
                     (x.status ? std::to_string(x.status) : "-") + ", " + std::to_string(x.bytes) +
                     " байт, " + std::to_string(ms) + " мс";
  if (!x.firstReason.empty()) line += ": " + x.firstReason;
  if (const char* end = EndText(toe)) line += " (" + std::string(end) + ")";
  static_cast<HttpDaemon*>(cls)->Log(line);
  // Frees the library's share only; the Exchange itself stays while a handler's callback still
  // holds it.
  delete holder;
  *conCls = nullptr;
}

// The context belongs to the connection, not to a request: with keep-alive, several requests use
// it one after another, and OnUri overwrites the target for each.
void OnConnection(void*, MHD_Connection*, void** socketContext,
                  MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    *socketContext = new ConnectionContext;
  } else {
    delete static_cast<ConnectionContext*>(*socketContext);
    *socketContext = nullptr;
  }
}

// Runs before the library splits the target, and so before OnRequest. The value returned becomes
// the request's first *conCls; it must be null, because OnRequest takes anything else for its own
// Holder.
void* OnUri(void*, const char* uri, MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  if (info && info->socket_context)
    static_cast<ConnectionContext*>(info->socket_context)->target = uri;
  return nullptr;
}

// Targets are decoded by the routes, from the bytes as sent.
size_t KeepEscapes(void*, MHD_Connection*, char* s) { return std::strlen(s); }

void OnLibraryMessage(void* cls, const char* format, va_list ap) {
  // A longer message is cut to 1023 characters. Line breaks and spaces at the end are removed, so
  // that each message stays one log line.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, ap);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  static_cast<HttpDaemon*>(cls)->Log("MHD: " + EscapeForLog(message));
}

}  // namespace

HttpDaemon::HttpDaemon(Handler handler, Logger logger)
    : handler_(std::move(handler)), logger_(std::move(logger)) {}

HttpDaemon::~HttpDaemon() { Stop(); }

// The address must be a numeric IPv4 or IPv6 one; host names are not looked up. On failure the
// reason is in error and no daemon is running.
bool HttpDaemon::Start(const std::string& address, int port, const HttpLimits& limits,
                       std::string& error) {
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* sa = nullptr;
  // Suspending and resuming must be allowed here, or late answers would not work.
  unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
  if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    sa = reinterpret_cast<const sockaddr*>(&v4);
  } else if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<uint16_t>(port));
    sa = reinterpret_cast<const sockaddr*>(&v6);
    flags |= MHD_USE_IPv6;
  } else {
    error = "Неверный адрес \"" + address + "\": нужен адрес IPv4 или IPv6";
    return false;
  }
  // Room for the largest head allowed, and the library's own bookkeeping.
  const size_t memory = kMaxRequestHead + 16 * 1024;
  // The options are a list of names, each followed by its values, and must end with
  // MHD_OPTION_END. The callbacks get this object as their argument, so it must stay at the same
  // address while the daemon runs.
  daemon_ = MHD_start_daemon(
      flags, static_cast<uint16_t>(port), nullptr, nullptr, &OnRequest, this,
      MHD_OPTION_EXTERNAL_LOGGER, &OnLibraryMessage, this, MHD_OPTION_SOCK_ADDR, sa,
      MHD_OPTION_THREAD_POOL_SIZE, limits.threads, MHD_OPTION_CONNECTION_LIMIT, limits.connections,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.perAddress, MHD_OPTION_CONNECTION_TIMEOUT,
      limits.idleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory, MHD_OPTION_STRICT_FOR_CLIENT,
      1, MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, this, MHD_OPTION_NOTIFY_CONNECTION,
      &OnConnection, this, MHD_OPTION_URI_LOG_CALLBACK, &OnUri, this, MHD_OPTION_UNESCAPE_CALLBACK,
      &KeepEscapes, this, MHD_OPTION_END);
  if (!daemon_) {
    error = std::string("не удается слушать: ") + std::strerror(errno);
    return false;
  }
  // Asks for the port really bound: with port 0 the system chooses a free one.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : port;
  return true;
}

void HttpDaemon::Stop() {
  if (daemon_) MHD_stop_daemon(daemon_);
  // Cleared so that the destructor does nothing more after an explicit Stop.
  daemon_ = nullptr;
}

}  // namespace quillon
