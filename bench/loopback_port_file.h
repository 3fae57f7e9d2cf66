// The benchmarks' hosts listen on a loopback port the system picks and
// tell it to the script through a file, written whole (renamed into place)
// so that a reader never sees half a number.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

// A listening socket on 127.0.0.1 whose port is in `port_file`; -1 when
// none could be had.
inline int ListenOnLoopback(const std::string& port_file) {
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  if (server < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(server, 1) != 0 ||
      ::getsockname(server, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(server);
    return -1;
  }
  {
    std::ofstream out(port_file + ".part");
    out << ntohs(addr.sin_port) << "\n";
  }
  std::rename((port_file + ".part").c_str(), port_file.c_str());
  return server;
}

}  // namespace bench
