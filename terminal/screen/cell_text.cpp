#include "terminal/screen/cell_text.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace terminal::screen {
namespace {

struct Pool {
  std::mutex lock;
  std::deque<std::string> texts{std::string()};  // index = handle; 0 is ""
  std::unordered_map<std::string_view, std::uint32_t> index;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: cells may outlive statics
  return *p;
}

}  // namespace

CellText::CellText(std::string_view text) {
  if (text.empty()) return;
  Pool& p = pool();
  std::lock_guard<std::mutex> guard(p.lock);
  auto it = p.index.find(text);
  if (it != p.index.end()) {
    id_ = it->second;
    return;
  }
  // deque elements never move, so the map may key on views into them.
  p.texts.emplace_back(text);
  id_ = static_cast<std::uint32_t>(p.texts.size() - 1);
  p.index.emplace(p.texts.back(), id_);
}

std::string CellText::str() const {
  if (id_ == 0) return std::string();
  Pool& p = pool();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.texts[id_];
}

}  // namespace terminal::screen
