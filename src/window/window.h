// The toolkit: widgets and widget lists, the world-to-screen canvas and rubber band, and the
// three program-wide pop-ups (warning, colour chooser, file chooser).
#pragma once

#include "window/global.h"

/// The byte that ends every text-field label: a light-shade block drawn after the text.
inline constexpr char FIELD_END = '\xB0';

// ---------------------------------------------------------------------------------------------
// Widgets

/// Base widget: a rectangle with a label, optionally bound to a model variable.
class GBox {
  public:
    /// What process_mouse and take_character report.
    enum Result { GBOX_MISSED = 0, GBOX_HIT = 1, GBOX_ENTERED = 2 };

    GBox();
    virtual ~GBox();
    GBox(const GBox&) = delete;
    GBox& operator=(const GBox&) = delete;

    virtual void draw();
    /// GBOX_MISSED, GBOX_HIT, or GBOX_ENTERED when the focused field was completed with Enter.
    virtual int process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag);
    virtual int take_character(unsigned char c);
    virtual int convert();

    void set_label(const char* s);
    void set_xywh(int xx, int yy, int ww, int hh);
    int try_click(int xx, int yy);

    GBox* next = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    int back_color = 7;
    char* label;            // own 64-byte buffer
    char* datap = nullptr;  // bound model variable, not owned
    int data_valid = 0;
};

/// The text field that has the keyboard focus, or null.
extern GBox* GBox_has_keyboard;

class Button : public GBox {
  public:
    Button();
    void draw() override;
    int process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) override;
    int convert() override;
    int set_state(int s);

    int state = 0;  // 0 up, 1 down (ticked), 2 greyed caption
    int text_color = 0;
};

class CheckBox : public Button {
  public:
    CheckBox();
    void draw() override;
    int process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) override;
    int convert() override;

    int mdown = 0;

  private:
    /// Button mask of the previous reading, so only a press that begins over the box counts.
    int last_mb_ = 0;
};

class TextI : public GBox {
  public:
    TextI();
    ~TextI() override;
    void draw() override;
    int process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) override;
    int take_character(unsigned char c) override;
    int convert() override;
    void set_data(const char* s);

    char* data;  // own 80-byte buffer
    int text_color = 0;
    int esc_flag = 0;
};

class IntI : public TextI {
  public:
    IntI();
    int convert() override;
    void set_value(int v);
    int get_value() const { return i; }
    int i = 0;
};

class FloatI : public TextI {
  public:
    FloatI();
    int convert() override;
    void set_value(float v);
    float get_value() const { return f; }
    float f = 0.0f;
};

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

extern int rubber_npts;
extern int rubber_circ;
extern int rubber_x[3];
extern int rubber_y[3];

void rubber_band(int npts, int circ, const int* xx, const int* yy);
void rubber_private(int npts, int circ, const int* xx, const int* yy);

// ---------------------------------------------------------------------------------------------
// Pop-ups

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

    int dir_size(const char* direct, const char* filter);
    int dir_nth_ent(const char* direct, int n, const char* filter, char* result);
    int fill_with_dir_ents(int x, int y, int w, int h, const char* filter, const char* direct,
                           int offset, int* num_drawn, int* more);
    int dir_xy_to_i(int x, int y, int w, int h, int xx, int yy);

    /// The directory the chooser shows (a host path).
    char load_dir_name[HOST_PATH_MAX] = {};
};

/// Name of the last entry clicked in the chooser's list.
extern char DirPop_hitstring[HOST_PATH_MAX];

extern WarnPop warnpop;
extern ColorPop colorpop;
extern DirPop dirpop;
