#pragma once
// Every program's own entry point, called by the system's entry (sorvane::program_entry) with the
// arguments as UTF-8 strings (on Windows converted from the wide command line), argv[argc] null.

int program_main(int argc, char** argv);
