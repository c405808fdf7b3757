/*
 * Hands the command line to OrlavoApp's main and returns its exit code.
 */
#include "app/OrlavoApp.h"

int main(int argc, char** argv) {
    return orlavo::OrlavoApp::main(argc, argv);
}
