// The page and its scripts, built into the gateway: no file from outside
// is ever served.
#pragma once

#include <string_view>

namespace terminal::web {

struct PageFile {
  std::string_view path;  // "/index.html", "/js/app.js", ...
  std::string_view contentType;
  std::string_view bytes;
};

// The file served at `path` ("/" is "/index.html"); null for any other.
const PageFile* FindPageFile(std::string_view path);

}  // namespace terminal::web
