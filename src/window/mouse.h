// Mouse, keyboard and blocking click waits used by every screen's poll loop.
// Positions are screen pixels; the button mask has 1 left, 2 right, 4 middle.
#pragma once

/// 1 while this layer has made the cursor visible, 0 while hidden.
extern int mouse_state;

int mouse_exists();
int get_mouse_state();
void mouse_on();
void mouse_off();
void mouse_pos(int* x, int* y, int* buts);
void restrict_mouse(int xmin, int xmax, int ymin, int ymax);
/// The rectangle of the last restrict_mouse (the whole screen before any), so a modal
/// interruption can put it back.
void get_mouse_range(int* xmin, int* xmax, int* ymin, int* ymax);

int wait_mouse_up(int* mx, int* my);
int wait_mouse_down(int* mx, int* my);
int wait_mouse_up_or_kb(int* mx, int* my, char* c);
int wait_mouse_down_or_kb(int* mx, int* my, char* c);
int get_mouse_hit(int* mx, int* my);
int get_mouse_hit_or_key(int* mx, int* my, char* c);

/// Console keyboard: non-blocking test and read without echo. Extended keys arrive as 0
/// followed by the scan-code character (F1 is 0 then ';').
int kbhit();
int getch();

/// Scan-code characters that follow a 0 byte.
inline constexpr char KEY_F1 = ';';
inline constexpr char KEY_HOME = 'G';
inline constexpr char KEY_UP = 'H';
inline constexpr char KEY_PGUP = 'I';
inline constexpr char KEY_LEFT = 'K';
inline constexpr char KEY_CENTER = 'L';
inline constexpr char KEY_RIGHT = 'M';
inline constexpr char KEY_END = 'O';
inline constexpr char KEY_DOWN = 'P';
inline constexpr char KEY_PGDN = 'Q';
inline constexpr char KEY_INS = 'R';
inline constexpr char KEY_DEL = 'S';
/// The character a poll loop uses when no key was waiting.
inline constexpr unsigned char NO_KEY = 255;
