// Registers the presentation's components by their scene-data names. They live in the engine
// library; this file sits in the game's object library so that no registration is dropped.
#include "platform/presentation/animation.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"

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
