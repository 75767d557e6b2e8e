// The window tests of the program start build/quorvix the same way the
// headless ones do; the suite's GUI executable compiles only this folder.
#include "../QuorvixRunner.cpp"
