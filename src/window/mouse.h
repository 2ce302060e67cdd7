// Mouse, keyboard and blocking click waits used by every screen's poll loop.
// Positions are screen pixels; the button mask has 1 left, 2 right, 4 middle.
#pragma once

/// 1 while this layer has made the cursor visible, 0 while hidden.
extern int mouse_state;

/// 1: a mouse is present (always, on this host).
int mouse_exists();
/// `mouse_state`: 1 while the cursor is shown.
int get_mouse_state();
/// Shows the cursor over the presented image; drawing routines hide it before they draw.
void mouse_on();
void mouse_off();
/// One mouse reading: position in screen pixels (confined to the restriction) and button mask.
/// Every poll loop passes through here; it also answers the window's close button.
void mouse_pos(int* x, int* y, int* buts);
/// Confines the reported position to [xmin, xmax] x [ymin, ymax] (inclusive, either order).
void restrict_mouse(int xmin, int xmax, int ymin, int ymax);
/// The rectangle of the last restrict_mouse (the whole screen before any), so a modal
/// interruption can put it back.
void get_mouse_range(int* xmin, int* xmax, int* ymin, int* ymax);

// Blocking waits. Each leaves the last reading's position in (mx, my).
/// Waits until no button is down; returns the button mask seen at entry (0: none was down).
int wait_mouse_up(int* mx, int* my);
/// Waits until a button is down; returns that button mask.
int wait_mouse_down(int* mx, int* my);
/// As wait_mouse_up, but a key waiting at entry is read into `c` instead and 0 is returned.
int wait_mouse_up_or_kb(int* mx, int* my, char* c);
/// Waits for a button or a key: returns the button mask, or 0 with the key in `c` (a key
/// waiting in the same reading wins over the button).
int wait_mouse_down_or_kb(int* mx, int* my, char* c);
/// A whole click: shows the cursor, lets go of any held button, waits for a press and its
/// release; returns the mask of the buttons that were pressed.
int get_mouse_hit(int* mx, int* my);
/// As get_mouse_hit, but keys typed ahead are discarded first and a key typed while waiting
/// for the press ends the wait: 0 with the key in `c`.
int get_mouse_hit_or_key(int* mx, int* my, char* c);

/// Console keyboard: non-blocking test and read without echo. Extended keys arrive as 0
/// followed by the scan-code character (F1 is 0 then ';').
int kbhit();
int getch();

/// Scan-code characters that follow a 0 byte.
inline constexpr char KEY_F1 = ';';
inline constexpr char KEY_F2 = '<';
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
