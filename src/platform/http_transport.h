#pragma once
// How requests reach their hosts. The application always uses the system's resolver and CA store;
// the test build links its own definition of http_transport() to reach servers on 127.0.0.1.
#include <string>
#include <vector>

namespace tovrin::platform {

struct HttpTransport {
  // libcurl's "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries.
  std::vector<std::string> connect_to;
  // A CA bundle used instead of the system's; empty: the system's.
  std::string ca_file;
};

HttpTransport http_transport();

}  // namespace tovrin::platform
