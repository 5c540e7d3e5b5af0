// Sanitizer settings for the test binary (read only in sanitizer builds).
//
// GLib 2.74's g_file_trash leaks a few hundred bytes when its rename into the
// Trash fails, as it does for the loser of two moves of one file.  GLib is
// built without frame pointers, so the leak's stack reaches the GIO frame
// only with the slow unwinder.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libgio-2.0.so\n"; }

// GLib is not built with ThreadSanitizer and guards its caches (the time
// zone cache that g_file_trash reaches while writing the .trashinfo date)
// with its own futex-based locks, which TSan cannot see.  Races whose
// stacks pass through GLib are therefore reported falsely; our own code
// stays fully checked.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libglib-2.0.so\nrace:libgio-2.0.so\nrace:libgobject-2.0.so\n";
}
