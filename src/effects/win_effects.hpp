#pragma once
// The win celebrations both puzzle modes share: falling paper (efekmenang1)
// and rising balloons (efekmenang2), clip classes the layout places by name.

namespace popjoy {

class RootScene;

class WinEffects {
public:
    // Defines the two clip classes; before the layout is loaded.
    explicit WinEffects(RootScene& root);

private:
    RootScene& m_root;
};

}  // namespace popjoy
