/*
 * Passes the arguments to velk::run and returns its exit code.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) { return velk::run(argc, argv); }
