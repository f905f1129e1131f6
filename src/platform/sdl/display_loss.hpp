#pragma once
// A game whose display goes away (the X server gone, or its window destroyed
// by another program) cannot go on. Xlib would end it with its own message
// and exit 1, the code of a failed expect; instead it ends with `code` and one
// line saying what was lost. Wins are saved as they are won, so none is lost.

struct SDL_Window;

namespace popjoy {

// From now on, for this window. Does nothing where the window is not on X11.
void end_when_the_display_is_lost(SDL_Window* window, int code);

}  // namespace popjoy
