// The scene part of a run's frame, shared by the run loop and vorlan-sim's frames.
#include "scena/scene_frame.h"

#include "beast/beast.h"
#include "platform/graphics.h"
#include "scena/scena.h"
#include "window/window.h"

void draw_scene_frame(Scenario& sc, Canvas& can, int page, SceneFrame frame) {
    setactivepage(page);
    can.filltrim(sc.back_color, ~sc.back_color & 15);
    if (frame.ticked) {
        sc.draw(can);
    } else {
        sc.draw2(can, nullptr);
    }
    if (frame.sight_rays) sc.draw_sight_rays(can);
}

int count_alive(const Scenario& sc) {
    int alive = 0;
    for (const BoardO* o = sc.beasts; o != nullptr; o = o->next)
        if (static_cast<const Beast*>(o)->dammage > 0.0f) ++alive;
    return alive;
}
