// Start-up, the title screen, the mode menu, the failure traps and the window-close question.
// The program's entry file only picks the window backend and calls vorlan_main.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

/// Non-zero while an editor holds work that has not been saved; closing the window then asks.
extern int unsaved_work;
/// Scratch buffer for one formatted screen line (the memory line of the menu).
extern char main_banner[256];

/// The text of the title line.
inline constexpr const char* VORLAN_TITLE = "Vorlan Version 0.5 Beta";
/// The main directory when VORLAN is not set.
inline constexpr const char* DEFAULT_MAINDIR = "c:\\VORLAN";

/// Exit statuses of the program.
enum {
    EXIT_OK = 0,
    EXIT_FATAL = 1,        // graphics failure, out of memory, unusable settings
    EXIT_BAD_SCRIPT = 2,   // VORLAN_SCRIPT missing or malformed, or a step not possible
    EXIT_SCRIPT_ENDED = 3  // the input script ran out while a screen still polled
};

/// Makes the windowed backend; on failure returns nullptr and describes why in `error`.
using WindowBackendMaker = std::unique_ptr<host::Backend> (*)(std::string& error);

/// The whole program: traps, directories, graphics, then help topic argv[1] or title and
/// menu. Returns the exit status.
int vorlan_main(int argc, char** argv, WindowBackendMaker make_window);

/// Runs the mode menu until the user chooses Quit.
void main_loop();
/// The title screen: types the title line and waits three seconds.
void do_intro();
/// Draws `s` at (x, y) one more character at a time, as if typed.
void slow_outtextxy(int x, int y, const char* s);

/// The three mode actions of the menu.
void edit_drawing_proc();
void edit_scenario_proc();
void edit_beast_proc();

/// Sets maindir from the value of VORLAN (nullptr: the default). Returns false, leaving
/// maindir unchanged, when the value does not fit.
bool set_maindir(const char* env_value);
/// Records the current working directory as the file chooser's directory.
void record_current_dir();

/// Available memory in bytes: MemAvailable of /proc/meminfo, else the free physical pages.
long available_memory();
/// MemAvailable in bytes from the text of /proc/meminfo, or -1 when it is absent.
long parse_mem_available(const char* meminfo_text);

/// Installs the six signal catchers and the failed-allocation handler.
void install_traps();
/// The failed-allocation handler: prints its line and ends the program with status 1.
void my_new_failed();
/// Signal catchers. The fault catchers (FPE, ILL, SEGV) end the process with the signal's
/// default action after their pause, since returning would re-run the faulting instruction.
void sigcatchfpe(int sig);
void sigcatchill(int sig);
void sigcatchint(int sig);
void sigcatchabrt(int sig);
void sigcatchsegv(int sig);
void sigcatchterm(int sig);

/// Graphics could not start: prints the message, waits for a key when `key_fd` is a
/// terminal, and ends the program with status 1.
[[noreturn]] void graphics_failed(const char* message, int key_fd);

/// The window-close handler: true ends the program. Asks first when there is unsaved work,
/// and on Cancel puts back the screen, the drawing state and the mouse range.
bool confirm_close();
