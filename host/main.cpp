// Tarvo's command line: parses options and hands over to the host driver.
#include <cstdio>
int main() { std::fprintf(stderr, "tarvo: the host driver is not built yet\n"); return 1; }
