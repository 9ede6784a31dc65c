#include "pelmox.hpp"
extern "C" { double par[5]; }
int main() { return 0; }
