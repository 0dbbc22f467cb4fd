// The desktop front end: an SDL2 window with an OpenGL 3.3 core context, the mouse as a finger,
// keys as keys, a gyroscope from mouse movement (gyro mode) or a game controller's sensor, sound
// mixed out through SDL audio, pause and mute on focus loss, and screenshots. Built as the front end
// module (desktop_module.hpp), which the program opens only when it wants a window.
#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop_module.hpp"
#include "app/frame_loop.hpp"
#include "app/gl_driver.hpp"
#include "app/gl_renderer.hpp"
#include "platform/input/key_names.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {

constexpr int kDefaultFrameRate = 60;          // frames per second when the game sets none
constexpr float kMaxFrameDelta = 0.1f;         // seconds; longer stalls are not simulated in one frame
constexpr float kGyroDegreesPerPixel = 0.15f;  // tilt of the emulated phone per pixel of mouse movement
constexpr float kGyroDriftBias = 0.002f;       // rad/s the emulated raw sensor adds to every axis
constexpr int kAudioRate = 44100;              // Hz
constexpr int kAudioFrames = 512;              // samples per callback (about 12 ms)

/// The engine's key name for an SDL key ("A", "Space", "LeftCtrl", "Escape", ...).
std::string key_name(SDL_Keycode k) {
  switch (k) {
    case SDLK_LCTRL:
      return "LeftCtrl";
    case SDLK_RCTRL:
      return "RightCtrl";
    case SDLK_LSHIFT:
      return "LeftShift";
    case SDLK_RSHIFT:
      return "RightShift";
    case SDLK_LALT:
      return "LeftAlt";
    case SDLK_RALT:
      return "RightAlt";
    case SDLK_AC_BACK:
      return kBackKey;  // a phone's back key
    default:
      break;
  }
  std::string n = SDL_GetKeyName(k);
  std::erase(n, ' ');
  return n;
}

void audio_callback(void* user, Uint8* stream, int len) {
  auto* audio = static_cast<AudioSystem*>(user);
  audio->mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)), kAudioRate);
}

/// Events of one frame, replayed into the input model at the frame's input point.
struct FrameInput {
  std::vector<SDL_Event> events;
  Vec2 gyro_degrees;  // emulated tilt this frame: x = pitch, y = yaw
  Vec3 pad_rate;      // a controller's gyroscope, rad/s
  bool pad_rate_set = false;
};

class Desktop {
 public:
  Desktop(Game& game, const DesktopOptions& o) : game_(game), opt_(o), gyro_mode_(o.gyro_mode) {}
  ~Desktop() { shutdown(); }

  int run();
  /// One frame of the loop: input, a step, drawing; false once the run is over.
  bool frame();

 private:
  bool open(std::string& error);
  void shutdown();
  void poll(bool& quit);
  void feed(Input& in);
  Vec2 to_screen(int x, int y) const;
  void apply_resolution();
  void read_density();

  Game& game_;
  DesktopOptions opt_;
  /// What the frame loop keeps from one frame to the next.
  struct LoopState {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last;
    int frames = 0;
    int rc = 0;
    bool quit = false;
    bool audio_paused = false;
  } loop_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  SDL_AudioDeviceID audio_dev_ = 0;
  SDL_GameController* pad_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  FrameInput pending_;
  bool gyro_mode_ = false;
  bool focused_ = true, had_focus_ = false;
  bool mouse_down_ = false;
  int win_w_ = 0, win_h_ = 0;
};

bool Desktop::open(std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return error = SDL_GetError(), false;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (opt_.hidden) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow("Sniper", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt_.width,
                             opt_.height, flags);
  if (!window_) return error = std::string("window: ") + SDL_GetError(), false;
  gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) {
    // No desktop OpenGL here (a browser's WebGL 2, a phone): OpenGL ES 3.0 runs the same drawing.
    std::string core_error = SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_)
      return error = "OpenGL 3.3 core context: " + core_error + "; OpenGL ES 3.0: " + SDL_GetError(), false;
  }
  keep_gl_driver_loaded();
  renderer_ = std::make_unique<GlRenderer>();
  if (!renderer_->init(error)) return false;
  SDL_GL_GetDrawableSize(window_, &win_w_, &win_h_);
  screen_of(game_).set_resolution(win_w_, win_h_, false);
  read_density();

  if (!opt_.mute && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kAudioFrames;
    want.callback = audio_callback;
    want.userdata = &audio_of(game_);
    audio_dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_dev_) {
      audio_of(game_).mixing = true;
      SDL_PauseAudioDevice(audio_dev_, 0);
    } else
      std::fprintf(stderr, "sound off: %s\n", SDL_GetError());
  }
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0) {
    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController* c = SDL_GameControllerOpen(i);
      if (c && SDL_GameControllerHasSensor(c, SDL_SENSOR_GYRO) &&
          SDL_GameControllerSetSensorEnabled(c, SDL_SENSOR_GYRO, SDL_TRUE) == 0)
        pad_ = c;
      else if (c)
        SDL_GameControllerClose(c);
    }
  }
  // The desktop always has a gyroscope: the controller's, or the one the mouse emulates.
  game_.input().set_has_gyroscope(true);
  if (gyro_mode_) SDL_SetRelativeMouseMode(SDL_TRUE);
  return true;
}

void Desktop::shutdown() {
  if (audio_dev_) SDL_CloseAudioDevice(audio_dev_), audio_dev_ = 0;
  if (pad_) SDL_GameControllerClose(pad_), pad_ = nullptr;
  renderer_.reset();  // needs the context
  if (gl_) SDL_GL_DeleteContext(gl_), gl_ = nullptr;
  if (window_) SDL_DestroyWindow(window_), window_ = nullptr;
  SDL_Quit();
}

void Desktop::apply_resolution() {
  // The game asked for another resolution (or full screen): the window follows.
  Screen& s = screen_of(game_);
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (s.width == win_w_ && s.height == win_h_ && s.fullscreen == full) return;
  if (s.fullscreen != full) SDL_SetWindowFullscreen(window_, s.fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
  if (s.width > 0 && s.height > 0) SDL_SetWindowSize(window_, s.width, s.height);
  SDL_GL_GetDrawableSize(window_, &win_w_, &win_h_);
  // The screen is what the window really got (a window manager may refuse a size or full screen).
  s.set_resolution(win_w_, win_h_, (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

void Desktop::read_density() {
  // The display's density in window points, times the drawable's pixels per point; 0 when unknown.
  // A hidden window (the tests', a scripted screenshot's) lays out as the UI does, whatever display
  // it runs on, so its picture is the same on every machine.
  float ddpi = 0;
  int ww = 0, wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  const int display = SDL_GetWindowDisplayIndex(window_);
  const bool known =
      !opt_.hidden && display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0;
  screen_of(game_).dpi = known && ww > 0 ? ddpi * static_cast<float>(win_w_) / static_cast<float>(ww) : 0.0f;
}

Vec2 Desktop::to_screen(int x, int y) const {
  // Window coordinates (top left, in window points) to screen pixels from the bottom left.
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const Screen& s = screen_of(game_);
  float fx = static_cast<float>(x) * static_cast<float>(s.width) / static_cast<float>(std::max(1, ww));
  float fy = static_cast<float>(y) * static_cast<float>(s.height) / static_cast<float>(std::max(1, wh));
  return {fx, static_cast<float>(s.height) - fy};
}

void Desktop::poll(bool& quit) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true, had_focus_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && had_focus_) focused_ = false;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          SDL_GL_GetDrawableSize(window_, &win_w_, &win_h_);
          screen_of(game_).set_resolution(win_w_, win_h_, screen_of(game_).fullscreen);
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED)
          read_density();  // resized, or moved to another display
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_g && !e.key.repeat) {
          gyro_mode_ = !gyro_mode_;
          SDL_SetRelativeMouseMode(gyro_mode_ ? SDL_TRUE : SDL_FALSE);
          break;
        }
        pending_.events.push_back(e);
        break;
      case SDL_MOUSEMOTION:
        if (gyro_mode_) {
          // Mouse right turns the view right, mouse up tilts it up.
          pending_.gyro_degrees.y += static_cast<float>(e.motion.xrel) * kGyroDegreesPerPixel;
          pending_.gyro_degrees.x += static_cast<float>(e.motion.yrel) * kGyroDegreesPerPixel;
        } else {
          pending_.events.push_back(e);
        }
        break;
      case SDL_CONTROLLERSENSORUPDATE:
        if (e.csensor.sensor == SDL_SENSOR_GYRO) {
          pending_.pad_rate = {e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]};
          pending_.pad_rate_set = true;
        }
        break;
      case SDL_KEYUP:
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEWHEEL:
        pending_.events.push_back(e);
        break;
      default:
        break;
    }
  }
}

void Desktop::feed(Input& in) {
  for (const SDL_Event& e : pending_.events) {
    switch (e.type) {
      case SDL_KEYDOWN:
        if (!e.key.repeat) in.press_key(key_name(e.key.keysym.sym));
        break;
      case SDL_KEYUP:
        in.release_key(key_name(e.key.keysym.sym));
        break;
      case SDL_MOUSEMOTION: {
        Vec2 p = to_screen(e.motion.x, e.motion.y);
        in.move_pointer(p);
        if (mouse_down_) in.touch_move(0, p);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = e.button.button == SDL_BUTTON_LEFT ? 0 : (e.button.button == SDL_BUTTON_RIGHT ? 1 : 2);
        Vec2 p = to_screen(e.button.x, e.button.y);
        in.move_pointer(p);
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (down)
          in.press_button(b);
        else
          in.release_button(b);
        if (b == 0) {  // the left button is also a finger
          if (down)
            in.touch_begin(0, p);
          else
            in.touch_end(0);
          mouse_down_ = down;
        }
        break;
      }
      case SDL_MOUSEWHEEL:
        in.scroll(static_cast<float>(e.wheel.y));
        break;
      default:
        break;
    }
  }
  // The gyroscope: rates from this frame's tilt (or the controller), attitude integrated from them.
  Gyroscope& g = in.gyro();
  float dt = std::max(1e-4f, game_.time().unscaled_delta_time);
  Vec3 rate;  // rad/s about the device's x (pitch), y (yaw) and z (roll)
  if (pending_.pad_rate_set)
    rate = pending_.pad_rate;
  else
    rate = Vec3{pending_.gyro_degrees.x, pending_.gyro_degrees.y, 0} * (kDeg2Rad / dt);
  // The aimers turn by minus the rate, so a rightward mouse gives a negative yaw rate.
  g.feed_rate({-rate.x, -rate.y, rate.z}, dt, Vec3{kGyroDriftBias, kGyroDriftBias, kGyroDriftBias});
  g.user_acceleration = {};
  pending_ = {};
}

int Desktop::run() {
  std::string error;
  if (!open(error)) {
    std::fprintf(stderr, "desktop: %s\n", error.c_str());
    return 2;
  }
  install_presentation(game_);
  auto previous_source = game_.input_source;
  game_.input_source = [this, previous_source](Game& g) {
    if (previous_source) previous_source(g);
    feed(g.input());
  };
  loop_.last = LoopState::Clock::now();
  run_frame_loop([this] { return frame(); });
  game_.input_source = previous_source;
  return loop_.rc;
}

bool Desktop::frame() {
  using Clock = LoopState::Clock;
  auto& [last, frames, rc, quit, audio_paused] = loop_;
  if (quit || game_.quit_requested()) return false;
  poll(quit);
  const Screen& s = screen_of(game_);
  int fps = s.target_frame_rate > 0 ? s.target_frame_rate : kDefaultFrameRate;
  bool unattended = opt_.frames > 0 || opt_.fixed_step;
  // Focus lost: no frames are stepped (time scale untouched) and the sound stops.
  bool pause = !focused_ && !unattended;
  if (audio_dev_ && pause != audio_paused)
    SDL_PauseAudioDevice(audio_dev_, pause ? 1 : 0), audio_paused = pause;
  if (pause) {
    if (!host_paces_frames()) SDL_Delay(50);
    last = Clock::now();
    return true;
  }
  SDL_GL_SetSwapInterval(s.vsync_count > 0 && !unattended ? 1 : 0);
  auto now = Clock::now();
  float dt = unattended ? 1.0f / static_cast<float>(fps)
                        : std::min(kMaxFrameDelta, std::chrono::duration<float>(now - last).count());
  last = now;
  game_.step(dt);
  bool go_on = !opt_.after_step || opt_.after_step();
  apply_resolution();
  renderer_->draw(game_, win_w_, win_h_);
  ++frames;
  if (!go_on || (opt_.frames > 0 && frames >= opt_.frames)) {
    if (!opt_.screenshot.empty() && !renderer_->save_png(opt_.screenshot)) {
      std::fprintf(stderr, "desktop: cannot write %s\n", opt_.screenshot.c_str());
      rc = 1;
    }
    quit = true;
  }
  renderer_->blit_to_window(win_w_, win_h_);
  SDL_GL_SwapWindow(window_);
  if (!unattended && !host_paces_frames() && (s.vsync_count <= 0 || SDL_GL_GetSwapInterval() == 0)) {
    // No vertical sync: pace frames to the target rate.
    auto budget = std::chrono::duration<float>(1.0f / static_cast<float>(fps));
    auto spent = Clock::now() - now;
    if (spent < budget) std::this_thread::sleep_for(budget - spent);
  }
  return !quit && !game_.quit_requested();
}

int run(Game& game, const DesktopOptions& options) {
  Desktop d(game, options);
  return d.run();
}

bool read_png(const char* file, int& width, int& height, std::vector<unsigned char>& rgb) {
  int channels = 0;
  unsigned char* px = stbi_load(file, &width, &height, &channels, 3);
  if (!px) return false;
  rgb.assign(px, px + static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  stbi_image_free(px);
  return true;
}

constexpr DesktopEntry kEntry{kDesktopEntryVersion, &run, &read_png};

}  // namespace

}  // namespace sg

extern "C" const sg::DesktopEntry* sg_desktop_entry() { return &sg::kEntry; }
