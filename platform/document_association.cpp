/*
 * Finds the desktop's default application for a document through GIO, and either names it or
 * launches it. Both public functions start with DefaultApplication, so the id reported and the
 * program started come from the same lookup.
 */
#include "platform/document_association.h"

#include <gio/gio.h>

#include <fstream>
#include <memory>

namespace platform {
namespace {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
// Owns one GObject reference and drops it at the end of the scope, on early returns too.
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

// The default application of the file's type: the type from its name and,
// when readable, its first bytes.
GPtr<GAppInfo> DefaultApplication(const std::string& path) {
  char head[4096];
  std::size_t length = 0;
  std::ifstream in(path, std::ios::binary);
  if (in) {
    in.read(head, sizeof head);
    // A file shorter than the buffer makes read fail, yet gcount still holds the bytes received.
    // With none, the guess rests on the name alone.
    length = static_cast<std::size_t>(in.gcount());
  }
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(
      path.c_str(), length ? reinterpret_cast<const guchar*>(head) : nullptr, length, &uncertain);
  GPtr<GAppInfo> app(type ? g_app_info_get_default_for_type(type, FALSE) : nullptr);
  g_free(type);
  return app;
}

}  // namespace

std::string AssociatedApplicationId(const std::string& path) {
  GPtr<GAppInfo> app = DefaultApplication(path);
  // The id belongs to app, so it is copied into the returned string before app is released.
  const char* id = app ? g_app_info_get_id(app.get()) : nullptr;
  return id ? id : "";
}

OpenResult OpenWithAssociatedApplication(const std::string& path) {
  GPtr<GAppInfo> app = DefaultApplication(path);
  if (!app) return OpenResult::NoApplication;
  GPtr<GFile> file(g_file_new_for_path(path.c_str()));
  // A one-element list on the stack that borrows `file`; nothing in it needs freeing.
  GList files{file.get(), nullptr, nullptr};
  GError* error = nullptr;
  const bool started = g_app_info_launch(app.get(), &files, nullptr, &error);
  if (error) g_error_free(error);
  return started ? OpenResult::Opened : OpenResult::StartFailed;
}

}  // namespace platform
