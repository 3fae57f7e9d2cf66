// The connection to the host: the three kinds of server (Telnet host, Dorne
// application server, session server with resumption), the block send and
// receive primitives with their retry and reconnect rules, and the socket
// error messages.
//
// One Transport per process. Its current socket is read by every send and
// receive and replaced only by a successful reconnect, on the window thread.
// SendBlock may be called from the reader and the window thread at once;
// each block is handed to the socket in one call, without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "terminal/session/front_end.h"
#include "terminal/session/reconnect_dialog.h"
#include "terminal/session/session_settings.h"
#include "terminal/session/socket_api.h"

namespace terminal::session {

class FrontEnd;
class TrafficLog;

// Codes of ReportSocketError.
constexpr int kErrorConnect = 1;
constexpr int kErrorSilent = 2;
constexpr int kErrorRead = 3;
constexpr int kErrorWrite = 4;
constexpr int kErrorNoIni = 5;

class Transport {
 public:
  static constexpr std::size_t kMaxSessionId = 31;

  // settings: read for the server type, KOL_TR, RECONNECT_TIMEOUT,
  // SHOW_SOCKET_ERROR, the server text and the DORNE values (a password
  // entered after a refusal replaces dorne.password there).
  Transport(SessionSettings& settings, FrontEnd& frontEnd, TrafficLog& log,
            SocketApi& sockets = SystemSockets());
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Address (dotted text, converted as it is: text that does not parse
  // gives an address no connect reaches) and port of the server.
  void SetServer(const std::string& address, int port);
  int port() const { return port_; }

  // Connects according to the server type (2 DorneLogin, 3 ConnectSession,
  // else ConnectPlain) and makes the socket current. False on failure; the
  // caller then reports kErrorConnect.
  bool Connect();

  // The connect operations; each returns a connected socket or -1 and shows
  // its own messages.
  int ConnectPlain();
  int ConnectSession();    // "connect" request; keeps SessionId
  int ReconnectSession();  // "reconnect" request with SessionId
  int DorneLogin();        // login, then the session port becomes the port

  const std::string& sessionId() const { return sessionId_; }

  // Sends one block on the current socket. On server types 2 and 3 a
  // failure waits a second and, when KOL_TR >= 1, retries without end on
  // whatever socket is current then; other types make KOL_TR attempts (at
  // least one).
  bool SendBlock(const void* data, std::size_t length);
  // Receives one block (at least one byte) on the current socket. On server
  // types 2 and 3 a failure or a closed connection runs the reconnect dialog
  // on the window thread; a reconnect closes every open output (the
  // after-reconnect hook) and resumes reading only when KOL_TR >= 1.
  bool ReceiveBlock(void* buffer, std::size_t capacity, std::size_t& count);
  // False when the host has left no room on the current socket for a send
  // within timeoutMs (it reads nothing); true otherwise.
  bool WaitWritable(int timeoutMs);

  // Closes the current socket (none afterwards).
  void CloseConnection();
  int socket() const { return socket_.load(); }
  // Takes over an already connected socket as the current one.
  void SetSocket(int fd) { socket_.store(fd); }

  // The message for a socket error code, with the program's error caption
  // ("Morvex Error" unless set).
  void ReportSocketError(int code);
  void SetErrorCaption(std::string caption) { errorCaption_ = std::move(caption); }
  // Its text, "" for code 2.
  std::string SocketErrorText(int code) const;
  // A reason added on its own line to the connect failure message (what
  // plink said when the SSH tunnel did not open).
  void SetConnectFailureDetail(std::string detail) { connectDetail_ = std::move(detail); }

  // Runs after every successful reconnect, on the window thread, before the
  // reader goes on (closes open outputs, clears the host's busy state).
  void SetAfterReconnect(std::function<void()> hook) { afterReconnect_ = std::move(hook); }

  // The reconnect dialog (run by ReceiveBlock on the window thread): closes
  // the current socket, shows the dialog, and makes the socket of a
  // successful attempt current. Returns it, or -1 when cancelled.
  int RunReconnectDialog();
  ReconnectState& reconnectState() { return reconnectState_; }
  // Successful reconnects so far.
  int reconnects() const { return reconnects_.load(); }

  // Waits used by the retry rules and the dialogs; tests put a fake clock
  // here. The default sleeps.
  void SetSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }

  // Ends every retry loop (the program is ending).
  void Stop() { stopped_.store(true); }

 private:
  int OpenSocket();
  bool ConnectSocket(int fd, int port);
  bool SendRaw(int fd, const std::string& data, const std::string& logged);
  std::optional<std::string> ReceiveReply(int fd);
  std::string ServerText() const;
  void Sleep(int ms) { sleep_(ms); }

  SessionSettings& settings_;
  FrontEnd& frontEnd_;
  TrafficLog& log_;
  SocketApi& sockets_;
  std::optional<std::uint32_t> address_;
  int port_ = 0;
  std::atomic<int> socket_{-1};
  std::string sessionId_;
  std::string connectDetail_;
  std::string connectFailure_;  // why the last connect failed
  std::string errorCaption_ = kCaptionMorvexError;
  ReconnectState reconnectState_;
  std::function<void()> afterReconnect_;
  std::function<void(int)> sleep_;
  std::atomic<bool> stopped_{false};
  std::atomic<int> reconnects_{0};
};

}  // namespace terminal::session
