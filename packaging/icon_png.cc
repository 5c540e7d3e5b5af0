// Writes the compiled-in window icon as the PNG files a desktop needs, so the
// icon in the theme, the macOS icon set and the window's own icon are one
// drawing.
//
//   vardlune-icon-png SIZE FILE [SIZE FILE]...
//
// writes each FILE (its folder is created) as a SIZE x SIZE PNG, SIZE from
// 16 to 256, scaled down from the 256-pixel drawing.  Exit 0, or 1 with one
// line on stderr.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/window_icon.h"

namespace {

namespace fs = std::filesystem;
using vardlune_lite::WindowIcon;

bool fail(const std::string& message) {
  std::fprintf(stderr, "vardlune-icon-png: %s\n", message.c_str());
  return false;
}

bool write_png(GdkPixbuf* full, std::string_view size_text, const fs::path& file) {
  int size = 0;
  const auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (error != std::errc() || end != size_text.data() + size_text.size() || size < 16 ||
      size > WindowIcon::kSize) {
    return fail("a size is a whole number from 16 to 256, not " + std::string(size_text));
  }
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return fail(file.parent_path().string() + ": " + ec.message());
  GdkPixbuf* scaled = size == WindowIcon::kSize ? GDK_PIXBUF(g_object_ref(full))
                                                : gdk_pixbuf_scale_simple(full, size, size, GDK_INTERP_HYPER);
  GError* error_saving = nullptr;
  // No text chunks: the same drawing gives the same bytes on every build.
  const bool saved = gdk_pixbuf_save(scaled, file.c_str(), "png", &error_saving, "compression", "9", nullptr);
  g_object_unref(scaled);
  if (saved) return true;
  const std::string message = error_saving->message;
  g_error_free(error_saving);
  return fail(file.string() + ": " + message);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    fail("usage: vardlune-icon-png SIZE FILE [SIZE FILE]...");
    return 1;
  }
  const WindowIcon icon = vardlune_lite::draw_window_icon();
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* full =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
  g_bytes_unref(bytes);
  bool ok = true;
  for (int i = 1; ok && i + 1 < argc; i += 2) ok = write_png(full, argv[i], argv[i + 1]);
  g_object_unref(full);
  return ok ? 0 : 1;
}
