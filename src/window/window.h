// The toolkit: widgets and widget lists, the world-to-screen canvas and rubber band, and the
// three program-wide pop-ups (warning, colour chooser, file chooser).
#pragma once

#include "window/global.h"

/// The byte that ends every text-field label: a light-shade block drawn after the text.
inline constexpr char FIELD_END = '\xB0';

// ---------------------------------------------------------------------------------------------
// Widgets

/// Base widget: a rectangle with a label, optionally bound to a model variable. Positions are
/// screen pixels with the whole screen as the viewport. Making or destroying any widget drops
/// the keyboard focus.
class GBox {
  public:
    /// What process_mouse and take_character report.
    enum Result { GBOX_MISSED = 0, GBOX_HIT = 1, GBOX_ENTERED = 2 };

    GBox();
    virtual ~GBox();
    GBox(const GBox&) = delete;
    GBox& operator=(const GBox&) = delete;

    /// Fills the rectangle with `back_color`; the focused field is drawn inverted in a light
    /// red frame.
    virtual void draw();
    /// Hands the widget one mouse reading (pointer at (xx, yy), button mask `mb`) and the
    /// polled key `c` (NO_KEY for none). GBOX_MISSED when the pointer is outside; else
    /// GBOX_HIT, or GBOX_ENTERED when the key completed the focused field with Enter (then
    /// `*redraw_flag` is 3).
    virtual int process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag);
    /// Passes the key on to the focused field, if there is one and it is not this widget;
    /// returns what that field returns, else 0.
    virtual int take_character(unsigned char c);
    /// Stores the widget's value in the bound variable (`datap`) and sets `data_valid`;
    /// 0 when it did, 1 when the text was not a value (numeric fields). Nothing here.
    virtual int convert();

    /// Copies the label, cut to 63 characters.
    void set_label(const char* s);
    void set_xywh(int xx, int yy, int ww, int hh);
    /// 1 when (xx, yy) lies in the rectangle (left and top edges in, right and bottom out).
    int try_click(int xx, int yy);

    GBox* next = nullptr;            ///< next widget of the list it is in
    int x = 0, y = 0, w = 0, h = 0;  ///< the rectangle, screen pixels
    int back_color = 7;
    char* label;            ///< own 64-byte buffer; a field's holds "%s" for its text
    char* datap = nullptr;  ///< bound model variable, not owned (int, text, or the number type)
    int data_valid = 0;     ///< 1 once convert stored a value; a field clears it on each poll
};

/// The text field that has the keyboard focus, or null.
extern GBox* GBox_has_keyboard;

/// A push button: raised, or sunk while a button is held over it.
class Button : public GBox {
  public:
    Button();
    /// The raised or sunk frame and the centred caption (grey when `state` is 2).
    void draw() override;
    /// Sinks the button while a mouse button is down over it and raises it otherwise; 1 when
    /// the pointer is over it, else 0 (its caller acts on the release).
    int process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) override;
    /// Stores `state` as an int in the bound variable.
    int convert() override;
    /// Sets `state` and redraws (storing it when bound); 1 when it changed, 0 when it was so.
    int set_state(int s);

    int state = 0;  ///< 0 up, 1 down (a check box: ticked), 2 greyed caption
    int text_color = 0;
};

/// A check box: a press that begins over it and is released over it toggles `state`.
class CheckBox : public Button {
  public:
    CheckBox();
    /// A thin frame, the box (crossed when ticked) and the caption right of it.
    void draw() override;
    /// Arms on a press that begins over the box, toggles on the release over it; 1 when the
    /// pointer is over it, else 0.
    int process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) override;
    /// Stores `state` as an int in the bound variable.
    int convert() override;

    int mdown = 0;  ///< 1 while armed: pressed over the box and not yet released

  private:
    /// Button mask of the previous reading, so only a press that begins over the box counts.
    int last_mb_ = 0;
};

/// A text field: the label with its "%s" replaced by the typed text. A click gives it the
/// keyboard focus; keys then edit the text (backspace deletes, Enter completes the entry).
class TextI : public GBox {
  public:
    TextI();
    ~TextI() override;
    /// The background (inverted while focused) and the expanded label.
    void draw() override;
    /// Takes the focus on a press over the field and clears `data_valid`; returns what
    /// take_character returns for `c`, 0 when the pointer is outside.
    int process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) override;
    /// Edits the text when this field has the focus (or no field has it), else passes the
    /// key on: 10 or 13 converts and returns GBOX_ENTERED, 8 deletes the last character, 0
    /// starts an extended key whose scan code is then skipped, NO_KEY does nothing, any
    /// other byte is appended (up to 79 characters). Else 0.
    int take_character(unsigned char c) override;
    /// Copies the text into the bound buffer.
    int convert() override;
    /// Replaces the text, cut to 79 characters.
    void set_data(const char* s);

    char* data;  ///< the text, own 80-byte buffer
    int text_color = 0;
    int esc_flag = 0;  ///< 1 after a 0 byte: the next key is an extended key's scan code
};

/// An int field. A completed entry that is not a number warns "Must be a number." and keeps
/// the old value (convert returns 1).
class IntI : public TextI {
  public:
    IntI();
    /// Reads the text as a number into `i` and the bound int, and shows it again.
    int convert() override;
    /// Sets `i` and shows it as the text.
    void set_value(int v);
    int get_value() const { return i; }
    int i = 0;
};

/// A float field, shown with six decimals; infinities and NaN are refused as not numbers.
class FloatI : public TextI {
  public:
    FloatI();
    int convert() override;
    void set_value(float v);
    float get_value() const { return f; }
    float f = 0.0f;
};

/// A double field, as FloatI.
class DoubleI : public TextI {
  public:
    DoubleI();
    int convert() override;
    void set_value(double v);
    double get_value() const { return d; }
    double d = 0.0;
};

/// A dialog's widgets, newest first; does not own them unless deallocate_gboxes is called.
class GBoxList {
  public:
    /// Places `obj` at (x, y), w x h, with label `lab`, as the first widget of an empty list.
    void start(GBox* obj, int x, int y, int w, int h, const char* lab);
    /// Places `obj` and puts it at the head of the list.
    void add(GBox* obj, int x, int y, int w, int h, const char* lab);
    /// Adds `obj` `vgap` pixels below the head widget, at its x (`hgap` is not used).
    void under(GBox* obj, int w, int h, const char* lab, int hgap, int vgap);
    /// Adds `obj` `hgap` pixels right of the head widget, at its y (`vgap` is not used).
    void right_of(GBox* obj, int w, int h, const char* lab, int hgap, int vgap);
    /// Draws every widget, head first.
    void draw();
    /// Hands one mouse reading and key (NO_KEY for none) to every widget. Returns the widget
    /// under the pointer, or the focused field when Enter completed it anywhere (then
    /// `*redraw_flag` is 3); null when neither.
    GBox* process_mouse(int mx, int my, int mb, unsigned char c, int* redraw_flag);
    /// Ends typing: every field takes its text as if Enter had been pressed in it.
    void give_all_cr();
    /// Destroys (delete) and forgets every widget: for lists built from heap widgets.
    void deallocate_gboxes();

    GBox* list = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Canvas

/// A screen rectangle showing the world at a scale (pixels per world unit). The drawing area
/// lies 3 pixels inside the rectangle (inside the double frame); world point (wx, wy) is at
/// its top-left pixel and y grows downwards.
class Canvas {
  public:
    /// Sets the rectangle in screen pixels (and the drawing area inside it).
    void set(int x, int y, int w, int h);
    void setx(int v);
    void sety(int v);
    void setw(int v);
    void seth(int v);
    int getx() const { return x; }
    int gety() const { return y; }
    int getw() const { return w; }
    int geth() const { return h; }

    /// Moves the origin so that world point (cx, cy) lies at pixel (w / 2, h / 2).
    void center_at(float cx, float cy);
    /// Pixel relative to the drawing area <-> world point.
    void pix_to_world(int px, int py, float& wxx, float& wyy) const;
    void world_to_pix(float wxx, float wyy, int& pxx, int& pyy) const;
    /// Screen pixel of the mouse <-> world point.
    void mouse_to_world(int mxx, int myy, float& wxx, float& wyy) const;
    void world_to_mouse(float wxx, float wyy, int& mxx, int& myy) const;

    /// Viewport = the drawing area, clipped; drawing positions are then relative to it.
    void clip();
    /// The double frame in `color`, then clip().
    void trim(int color);
    /// The whole rectangle in `color`; leaves the rectangle as the viewport.
    void fill(int color);
    /// Fills inside the frame with `fc`, frames in `tc`, then clip().
    void filltrim(int fc, int tc);
    /// A dot at every multiple of `gridi` in view (nothing for a spacing that is not positive).
    void draw_grid(float gridi, int color);

    int x = 0, y = 0, w = 0, h = 0;        ///< the rectangle on the screen
    int x3 = 3, y3 = 3, w6 = -6, h6 = -6;  ///< x + 3, y + 3, w - 6, h - 6: the drawing area
    float wx = 0.0f, wy = 0.0f;            ///< world point at the drawing area's top-left pixel
    float scale = 1.0f;                    ///< pixels per world unit

  private:
    static int pixel_from_float(float p);
};

/// Truncates a pixel coordinate to int. Points far off screen (or not numbers at all, from a
/// damaged drawing) are pinned to a bound that still lies far off screen, since converting an
/// out-of-range float to int is undefined.
inline int Canvas::pixel_from_float(float p) {
    constexpr float LIMIT = 1.0e9f;
    if (!(p >= -LIMIT)) return -static_cast<int>(LIMIT);
    if (p > LIMIT) return static_cast<int>(LIMIT);
    return static_cast<int>(p);
}

// Inline: drawing maps thousands of points a frame through it.
inline void Canvas::world_to_pix(float wxx, float wyy, int& pxx, int& pyy) const {
    pxx = pixel_from_float((wxx - wx) * scale);
    pyy = pixel_from_float((wyy - wy) * scale);
}

// The rubber band: a figure of up to three points drawn in exclusive-or white over the
// screen, so drawing it again takes it away.

/// The figure now on the screen: its points (pixels of the current viewport), and the index
/// of the point that carries a small square handle (-1 or beyond the points: none).
extern int rubber_npts;
extern int rubber_circ;
extern int rubber_x[3];
extern int rubber_y[3];

/// Takes the figure now shown away and shows `npts` points of (xx, yy) instead (at most 3;
/// 0 shows nothing), the point `circ` with a handle.
void rubber_band(int npts, int circ, const int* xx, const int* yy);
/// Draws a figure once in exclusive-or (showing it, or taking it away), leaving copy mode.
void rubber_private(int npts, int circ, const int* xx, const int* yy);

// ---------------------------------------------------------------------------------------------
// Pop-ups

/// Base of the program-wide pop-ups: each draws over the screen and waits for the user.
class Pop {};

class WarnPop : public Pop {
  public:
    /// Returns the argument number (1-3) of the button released on, or 0 when there are no
    /// buttons and the user clicked anywhere.
    int popup(const char* s1, const char* s2 = nullptr, const char* s3 = nullptr,
              const char* b1 = nullptr, const char* b2 = nullptr, const char* b3 = nullptr);
};

class ColorPop : public Pop {
  public:
    /// Returns 0-15, -1 (Clear) or -2 (Default).
    int choose_color(int old_color);
};

class DirPop : public Pop {
  public:
    /// The file chooser, starting in directory `ddir` (a program or host path), listing files
    /// whose extension matches `filter` (no case; the user may change it, so at least 4
    /// bytes), with an extra button labelled `special_label` (null: none). With `create` a
    /// typed name of a file that does not exist yet is accepted. Returns 0 a file was chosen
    /// (its host path in `results`, HOST_PATH_MAX bytes, emptied at the start), 1 Cancel, 2
    /// the extra button.
    int choose_file(const char* ddir, const char* special_label, char* filter, char* results,
                    int create);

    // The chooser's list of directory `direct`: "..", then the directories, then the files
    // whose extension matches `filter` (every entry for an empty filter), each by name.
    // Listing a directory makes it the working directory.

    /// Number of entries (0 when the directory cannot be read).
    int dir_size(const char* direct, const char* filter);
    /// Entry `n` into `result` (HOST_PATH_MAX bytes): 0, 1 the directory cannot be read,
    /// 2 no such entry.
    int dir_nth_ent(const char* direct, int n, const char* filter, char* result);
    /// Clears the box (x, y, w, h) and writes the entries from `offset` in columns into it;
    /// `num_drawn` gets how many, `more` 1 when some did not fit. Then waits until no mouse
    /// button is down. 0, 1 the directory cannot be read, 2 `offset` is past the end.
    int fill_with_dir_ents(int x, int y, int w, int h, const char* filter, const char* direct,
                           int offset, int* num_drawn, int* more);
    /// Which entry slot of the box the pixel (xx, yy) is on, counted from the box's first
    /// entry down each column; -1 outside the slots.
    int dir_xy_to_i(int x, int y, int w, int h, int xx, int yy);

    /// The directory the chooser shows (a host path).
    char load_dir_name[HOST_PATH_MAX] = {};
};

/// Name of the last entry clicked in the chooser's list.
extern char DirPop_hitstring[HOST_PATH_MAX];

extern WarnPop warnpop;
extern ColorPop colorpop;
extern DirPop dirpop;
