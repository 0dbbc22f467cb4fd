// Registers the presentation's components by their scene-data names. They live in the engine
// library; this file sits in the game's object library so that no registration is dropped.
#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/camera.hpp"
#include "platform/render.hpp"
#include "platform/ui.hpp"

namespace sg {

SG_COMPONENT(Camera);
SG_COMPONENT(MeshRenderer);
SG_COMPONENT(SpriteRenderer);
SG_COMPONENT(Light);
SG_COMPONENT(ClipPlayer);
SG_COMPONENT(Animator);
SG_COMPONENT(AudioSource);
SG_COMPONENT(AudioListener);
SG_COMPONENT(Label);
SG_COMPONENT(Image);
SG_COMPONENT(Button);
SG_COMPONENT(Slider);

}  // namespace sg
