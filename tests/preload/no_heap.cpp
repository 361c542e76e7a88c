// Preloaded into a program, refuses every request to the C library's heap
// from the process's very first allocation on: the C++ runtime's own reserve
// for exceptions, made before main, is refused too. Nothing is ever handed
// out, so freeing has nothing to do.
#include <cerrno>
#include <cstddef>

extern "C" {

void* malloc(std::size_t) {
  errno = ENOMEM;
  return nullptr;
}
void* calloc(std::size_t, std::size_t) { return malloc(0); }
void* realloc(void*, std::size_t) { return malloc(0); }
void* reallocarray(void*, std::size_t, std::size_t) { return malloc(0); }
void* memalign(std::size_t, std::size_t) { return malloc(0); }
void* aligned_alloc(std::size_t, std::size_t) { return malloc(0); }
void* valloc(std::size_t) { return malloc(0); }
void* pvalloc(std::size_t) { return malloc(0); }
int posix_memalign(void**, std::size_t, std::size_t) { return ENOMEM; }
void free(void*) {}

}  // extern "C"
