// Code of a loadable bundle used by the bundle tests.
namespace {
int calls = 0;
}

extern "C" __attribute__((visibility("default"))) int kelmorTestAdd(int a, int b) { return a + b; }

// State survives between lookups only if the code stays loaded.
extern "C" __attribute__((visibility("default"))) int kelmorTestCount() { return ++calls; }
