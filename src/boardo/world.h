// The scene as the things on the board see it while they act: its size, its two lists, the
// wind and the eyes' resolution, and what a body may ask of the scene or leave in it. Board
// objects and beasts know the scene only through this; the scenario implements it.
#pragma once

class BoardO;
class Canvas;
class NearIndex;

class World {
  public:
    /// Head of the board objects' list (through `next`).
    virtual BoardO* boardo_list() const = 0;
    /// Head of the beasts' list (through `next`): every node of it is a beast.
    virtual BoardO* beast_list() const = 0;
    /// The board runs from (0, 0) to (board_xmax(), board_ymax()).
    virtual double board_xmax() const = 0;
    virtual double board_ymax() const = 0;
    /// Where the wind blows to, radians.
    virtual double wind_direction() const = 0;
    /// The angle between neighbouring sight rays of an eye, radians.
    virtual double optical_resolution() const = 0;
    /// While the objects act: which of them a body may touch.
    virtual const NearIndex& near_index() const = 0;

    /// 1 when `bo` may stand at (x, y): no overlap with a collidable object, inside the board.
    virtual int ok_move(float x, float y, BoardO* bo) = 0;
    /// Brightness seen from `bop` along the absolute direction `oa` in colour band `band`.
    virtual float solve_brightness(BoardO* bop, double oa, int band, Canvas& can) = 0;
    /// Eats the newest food strictly within `rr` of (xx, yy); its value, or 0.
    virtual float compute_fat(double xx, double yy, double rr) = 0;
    /// Scent strength within radius `rr` of (xx, yy) for a nose tuned to `targ`.
    virtual float compute_smell(double xx, double yy, double rr, float targ) = 0;
    /// Leaves a scent of `value` at (xx, yy).
    virtual void add_smell(double xx, double yy, float value) = 0;
    /// A beast about to cast the `rays` sight rays of its eyes asks whether the scene casts
    /// them for it later in the act pass (with every other beast's, at once). True: the scene
    /// has taken their `rays` draws out of the random sequence and will give the eyes their
    /// inputs before the pass ends, as the beast would have; false: the beast casts them now.
    virtual bool cast_rays_later(BoardO* looker, long long rays) { return false; }

  protected:
    World() = default;
    World(const World&) = default;
    World& operator=(const World&) = default;
    /// A world is never destroyed through this interface.
    ~World() = default;
};
