// This program loads the encoder plug-ins of two application folders, and
// with them enough libraries with thread-local storage that the loader
// moves each thread's TLS table. LeakSanitizer then walks a stale entry of
// that table and crashes at exit (gcc 12's runtime). The TLS roots are left
// out here instead; the two blocks only they reach are the loader's table
// and glib's thread data.
#define MV_SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

MV_SANITIZER_HOOK const char* __lsan_default_options() { return "use_tls=0"; }

MV_SANITIZER_HOOK const char* __lsan_default_suppressions() {
  return "leak:_dl_resize_dtv\n"
         "leak:libglib-2.0.so\n";
}
