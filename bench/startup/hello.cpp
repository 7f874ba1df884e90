// The floor for start-up: a C++ program that links the standard library and
// writes one line, compiled with the same flags as tarvo.
#include <iostream>

int main() {
  std::cout << "hello\n";
  return 0;
}
