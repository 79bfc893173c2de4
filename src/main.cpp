#include <cstdio>

int main() {
  std::fputs("vestrim: the window is not built yet; use --rescue-run <input> <out-dir>\n", stderr);
  return 2;
}
