/*
 * Decodes picture files as they are stored and answers lookups from the decoded images. Both store
 * calls share one decoding helper, which reports a failure before anything is changed, so a bad
 * file leaves the stores as they were. Names are compared by their CellText id. Lookups return
 * pointers into the containers, so a caller must not keep one across a later store or clear.
 */
#include "terminal/screen/pictures/picture_stores.h"

#include <iostream>

#include "platform/codepage.h"
#include "terminal/screen/pictures/picture_decoder.h"

namespace terminal::screen {
namespace {

// The match is exact and case-sensitive: "jpg" counts as an unknown type and is stored as an empty
// picture.
bool large_type(const std::string& type) {
  return type == "JPG" || type == "JPEG" || type == "BMP" || type == "ICO" || type == "WMF" ||
         type == "EMF";
}

// Names and types are host text (code page 866).
void report_failure(const std::string& name, const std::string& type, const std::string& why) {
  std::cerr << "Картинка «" << platform::ToUtf8(platform::CodePage::Cp866, name) << "» ("
            << platform::ToUtf8(platform::CodePage::Cp866, type) << ") не загружена: " << why
            << '\n';
}

std::optional<QImage> decoded(const std::string& name, const std::string& type,
                              const std::uint8_t* data, std::size_t size) {
  DecodedPicture d = decode_picture(data, size);
  if (d.image.isNull()) {
    report_failure(name, type, d.error);
    return std::nullopt;
  }
  return std::move(d.image);
}

}  // namespace

bool PictureStores::store_back_picture(const std::string& name, const std::string& type,
                                       const std::uint8_t* data, std::size_t size) {
  std::optional<QImage> picture = decoded(name, type, data, size);
  if (!picture) return false;
  back_[CellText(name).id()] = std::move(*picture);
  // Runs after the new picture is in place, so a redraw started by the callback already finds it.
  changed();
  return true;
}

bool PictureStores::store_large_picture(int store, const std::string& name, const std::string& type,
                                        const std::uint8_t* data, std::size_t size) {
  QImage picture;
  if (large_type(type)) {
    std::optional<QImage> d = decoded(name, type, data, size);
    if (!d) return false;
    picture = std::move(*d);
  }
  std::deque<Entry>& list = large_[index(store)];
  // The empty check matters for a limit of zero or less, where pop_front would otherwise run on an
  // empty list; such a store still holds one entry.
  if (!list.empty() && int(list.size()) >= limit_[index(store)]) list.pop_front();
  list.push_back(Entry{CellText(name).id(), std::move(picture)});
  return true;
}

void PictureStores::set_picture_limits(std::optional<int> limit0, std::optional<int> limit1) {
  if (limit0) limit_[0] = *limit0;
  if (limit1) limit_[1] = *limit1;
}

void PictureStores::clear_picture_stores() {
  back_.clear();
  large_[0].clear();
  large_[1].clear();
  changed();
}

const QImage* PictureStores::back_picture(CellText name) const {
  const auto it = back_.find(name.id());
  return it == back_.end() ? nullptr : &it->second;
}

const QImage* PictureStores::large_picture(int store, CellText name) const {
  for (const Entry& e : large_[index(store)])
    if (e.name == name.id()) return &e.picture;
  return nullptr;
}

}  // namespace terminal::screen
